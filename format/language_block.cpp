// Accessors of a LanguageBlock that passed checkLanguageBlock.
#include "format/language_block.h"

#include <string.h>

#include "format/byte_order.h"
#include "format/records.h"

const char emptyText[1] = {0};

namespace {

uint32_t groupOffset(const uint8_t* block, unsigned group) {
    return getU32(block + lang::TEXT_GROUP_OFFSETS + 4 * size_t(group));
}

}  // namespace

const char* blockString(const uint8_t* block, size_t field) {
    uint32_t at = getU32(block + field);
    return at == 0 ? nullptr : reinterpret_cast<const char*>(block + at);
}

// The check guarantees that all `count` strings end inside the block, so
// skipping with strlen stays inside it for any index below the count.
const char* getBlockText(const uint8_t* block, unsigned group, unsigned index) {
    if (group >= unsigned(lang::TEXT_GROUP_COUNT)) return emptyText;
    uint32_t at = groupOffset(block, group);
    if (at == 0) return emptyText;
    uint16_t wanted = uint16_t(index);
    if (wanted >= getU16(block + at)) return emptyText;
    const char* text = reinterpret_cast<const char*>(block + at + 2);
    for (uint16_t i = 0; i < wanted; ++i) text += strlen(text) + 1;
    return text;
}

unsigned textGroupCount(const uint8_t* block, unsigned group) {
    if (group >= unsigned(lang::TEXT_GROUP_COUNT)) return 0;
    uint32_t at = groupOffset(block, group);
    return at == 0 ? 0 : getU16(block + at);
}
