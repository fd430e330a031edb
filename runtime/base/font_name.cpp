// TrueType naming-table walk over a reader, big-endian fields.
#include "runtime/base/font_name.h"

#include <string.h>

namespace {

// Finds the 'name' table in the font's directory, then walks its records, with each read going
// through the caller's callback. A later matching record overwrites an earlier one in the same
// buffer. fontValueName then builds the suffixed form from the result.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

}  // namespace

void readFontNameWith(FontReader read, void* context, char* name) {
    name[0] = 0;
    uint8_t head[12];
    if (read(context, 0, head, sizeof head) != 0) return;
    unsigned tables = be16(head + 4);
    if (tables > FONT_DIRECTORY_LIMIT) tables = FONT_DIRECTORY_LIMIT;
    uint32_t nameTable = 0;
    bool found = false;
    for (unsigned i = 0; i < tables && !found; ++i) {
        uint8_t entry[16];
        // Entries of 16 bytes follow the 12-byte head: entry 2 starts at 12 + 32 = 44.
        if (read(context, 12 + 16 * i, entry, sizeof entry) != 0) return;
        if (memcmp(entry, "name", 4) == 0) {
            nameTable = be32(entry + 8);
            found = true;
        }
    }
    if (!found) return;
    uint8_t header[6];
    if (read(context, nameTable, header, sizeof header) != 0) return;
    unsigned count = be16(header + 2);
    uint32_t storage = nameTable + be16(header + 4);
    for (unsigned i = 0; i < count; ++i) {
        uint8_t record[12];
        // Computed in 64 bits so that a large table offset cannot wrap round to the start of the
        // file.
        uint64_t at = uint64_t(nameTable) + 6 + 12 * uint64_t(i);
        if (at > 0xFFFFFFF0u || read(context, uint32_t(at), record, sizeof record) != 0) return;
        if (be16(record) != 1 || be16(record + 6) != 4) continue;
        uint32_t length = be16(record + 8);
        if (length > FONT_NAME_CAPACITY - 1) length = FONT_NAME_CAPACITY - 1;
        uint64_t from = uint64_t(storage) + be16(record + 10);
        if (from > 0xFFFFFFFFu) continue;
        if (read(context, uint32_t(from), reinterpret_cast<uint8_t*>(name), length) != 0) {
            // The failed read may have overwritten part of an earlier match, so nothing of it is
            // kept; a later record can still fill the name.
            name[0] = 0;
            continue;
        }
        name[length] = 0;
    }
}

bool fontValueName(char* valueName, size_t capacity, const char* fontName) {
    static const char suffix[] = " (TrueType)";
    if (!fontName[0] || capacity < sizeof suffix) return false;
    size_t n = strlen(fontName);
    // The suffix takes 12 bytes with its terminator: a capacity of 20 leaves 8, and "Arial Black"
    // becomes "Arial Bl (TrueType)".
    size_t room = capacity - sizeof suffix;
    if (n > room) n = room;
    memcpy(valueName, fontName, n);
    memcpy(valueName + n, suffix, sizeof suffix);
    return true;
}
