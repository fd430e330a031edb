// Bounded walking of item-list entries.
#include "runtime/engine/item_list.h"

#include <string.h>

// Steps through the variable-length entries of an item list and decodes what follows their fixed
// part. A walk with nextItem finishes at `end` whatever the size fields say: a size below
// FIXED_SIZE, zero included, or beyond the rest of the list ends it instead of stalling it. The
// other readers take the entry's flags as the map of which optional blocks stand before the
// strings.
const uint8_t* nextItem(const uint8_t* entry, const uint8_t* end) {
    if (!entry || entry >= end) return end;
    size_t left = size_t(end - entry);
    if (left < item::FIXED_SIZE) return end;
    size_t size = getU16(entry + item::ENTRY_SIZE);
    if (size < item::FIXED_SIZE || size > left) return end;
    return entry + size;
}

const char* itemString(const uint8_t* entry, int index) {
    size_t size = getU16(entry + item::ENTRY_SIZE);
    size_t at = itemStringsStart(itemFlags(entry));
    // Only a DEST_CUSTOM entry holds the extra last string; for other kinds its index gives "".
    int count = item::BASE_STRING_COUNT + (itemKind(entry) == DEST_CUSTOM ? 1 : 0);
    if (index < 0 || index >= count) return "";
    for (int i = 0;; ++i) {
        if (at >= size) return "";
        const void* nul = memchr(entry + at, 0, size - at);
        if (!nul) return "";
        if (i == index) return reinterpret_cast<const char*>(entry + at);
        at = size_t(static_cast<const uint8_t*>(nul) - entry) + 1;
    }
}

ItemVersion itemVersion(const uint8_t* entry) {
    ItemVersion v = {0, 0, 0};
    if (!(itemFlags(entry) & (ITEM_CHECK_VERSION | ITEM_CHECK_LANGUAGE))) return v;
    const uint8_t* stamp = entry + item::FIXED_SIZE;
    v.ms = getU32(stamp);
    v.ls = getU32(stamp + 4);
    v.language = uint16_t(getU32(stamp + 16));
    return v;
}

bool itemFileTimes(const uint8_t* entry, uint32_t times[6]) {
    uint32_t flags = itemFlags(entry);
    if (!(flags & ITEM_SET_TIMES)) return false;
    size_t at = item::FIXED_SIZE;
    // The times come after the version stamp, which is there when either check flag is set.
    if (flags & (ITEM_CHECK_VERSION | ITEM_CHECK_LANGUAGE)) at += item::VERSION_STAMP_SIZE;
    for (int i = 0; i < 6; ++i) times[i] = getU32(entry + at + 4 * i);
    return true;
}
