// Size checks for every decoded record, run before any offset becomes a pointer.
#include "format/record_checks.h"

#include <string.h>

#include "format/byte_order.h"
#include "format/protected_keys.h"
#include "format/records.h"

namespace {

// Offset of the face name inside a LOGFONTA, and its capacity.
constexpr size_t LOGFONT_FACE = 28;
constexpr size_t LOGFONT_FACE_SIZE = 32;
constexpr uint32_t MAX_DIB_COLOURS = 256;
// The least an entry can take: its fixed fields and one terminator for each base string. It bounds
// a count before the entries are walked.
constexpr size_t MIN_ITEM_ENTRY = item::FIXED_SIZE + item::BASE_STRING_COUNT;

// CreateFontIndirectA reads the face name as a string, so it must end inside its field.
bool faceNameTerminated(const uint8_t* logFont) {
    // Nothing is bounded here: the caller must first know that the 60 bytes from logFont lie in
    // the record.
    return memchr(logFont + LOGFONT_FACE, 0, LOGFONT_FACE_SIZE) != nullptr;
}

// A string field: 0 means absent; otherwise the text must start and end inside.
int checkStringField(const uint8_t* record, size_t size, uint32_t offset) {
    if (offset == 0) return RECORD_OK;
    // Leaves at least one byte for the search below.
    if (offset >= size) return RECORD_BAD_OFFSET;
    return memchr(record + offset, 0, size - offset) ? RECORD_OK : RECORD_BAD_STRING;
}

// A list of `count` 32-byte control descriptors at `offset` from `base`, where
// `left` bytes of the record follow `base`. An empty list may point anywhere:
// nobody reads it.
int checkControlList(size_t left, uint32_t offset, uint32_t count) {
    if (count == 0) return RECORD_OK;
    if (offset >= left) return RECORD_BAD_OFFSET;
    // Divided rather than multiplied, as count * 32 could wrap where size_t has 32 bits. With 100
    // bytes left and offset 40, 60 / 32 allows one descriptor.
    if (count > (left - offset) / control::SIZE) return RECORD_BAD_COUNT;
    return RECORD_OK;
}

// Number of 4-byte colour table entries, or -1 when the header asks for an
// absurd table. biClrUsed beyond what the bit count can index is rejected for
// palette images; above 8 bits a palette is only a display hint, bounded the same.
long dibColourEntries(uint16_t bitCount, uint32_t clrUsed) {
    if (clrUsed != 0) {
        if (clrUsed > MAX_DIB_COLOURS) return -1;
        // A 4-bit image can index 16 colours, so 17 is refused.
        if (bitCount <= 8 && clrUsed > (1u << bitCount)) return -1;
        return long(clrUsed);
    }
    // A zero clrUsed stands for the full palette: 2, 16 or 256 entries at 1, 4 or 8 bits, and none
    // above.
    return bitCount <= 8 ? long(1u << bitCount) : 0;
}

}  // namespace

// Unlike checkStringField, offset 0 is not "absent" here but a text at the record's first byte.
bool stringInside(const uint8_t* record, size_t size, uint32_t offset) {
    return offset < size && memchr(record + offset, 0, size - offset) != nullptr;
}

int checkAppearanceBlock(const uint8_t* record, size_t size) {
    if (size < appearance::FIXED_SIZE) return RECORD_TOO_SHORT;
    if (!faceNameTerminated(record + appearance::WIZARD_FONT)) return RECORD_BAD_STRING;

    int32_t buttonCount = getI32(record + appearance::BUTTON_COUNT);
    // Refused while still signed, since the conversion below would turn -1 into 4294967295.
    if (buttonCount < 0) return RECORD_BAD_COUNT;
    // Button offsets count from the start of the record; those of a layout's controls, further
    // down, count from that layout's head.
    int rc = checkControlList(size, getU32(record + appearance::BUTTONS_OFFSET), uint32_t(buttonCount));
    if (rc != RECORD_OK) return rc;

    for (int i = 0; i < appearance::LAYOUT_COUNT; ++i) {
        uint32_t at = getU32(record + appearance::LAYOUT_OFFSETS + 4 * size_t(i));
        // A zero offset is a layout the record does not have, which is no fault.
        if (at == 0) continue;
        // The order matters: at > size keeps the subtraction from wrapping, and the whole head
        // must fit before its fields are read.
        if (at > size || size - at < layout::HEAD_SIZE) return RECORD_BAD_OFFSET;
        const uint8_t* head = record + at;
        size_t left = size - at;
        rc = checkControlList(left, getU32(head + layout::PAGE_CONTROLS_OFFSET),
                              getU16(head + layout::PAGE_CONTROL_COUNT));
        if (rc != RECORD_OK) return rc;
        rc = checkControlList(left, getU32(head + layout::HEADER_CONTROLS_OFFSET),
                              getU16(head + layout::HEADER_CONTROL_COUNT));
        if (rc != RECORD_OK) return rc;
    }
    return RECORD_OK;
}

// The size is what remains of the record from the header on, so bytes after the last row are
// accepted. dibPixelOffset and dibColourCount rest on this check.
int checkPackedDib(const uint8_t* dib, size_t size) {
    if (size < dib::INFO_HEADER_SIZE) return RECORD_BAD_DIB;
    int32_t width = getI32(dib + dib::WIDTH);
    int32_t height = getI32(dib + dib::HEIGHT);
    uint16_t planes = getU16(dib + dib::PLANE_COUNT);
    uint16_t bitCount = getU16(dib + dib::BIT_COUNT);
    // A negative height is a top-down image and allowed, except INT32_MIN, which has no positive
    // int32_t counterpart. A positive width also makes words at least 1, so the division below has
    // a divisor.
    if (width <= 0 || height == 0 || height == INT32_MIN) return RECORD_BAD_DIB;
    // Only uncompressed pixels have a size that follows from width, height and bit count.
    if (planes != 1 || getU32(dib + dib::COMPRESSION) != 0) return RECORD_BAD_DIB;
    switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return RECORD_BAD_DIB;
    }
    long colours = dibColourEntries(bitCount, getU32(dib + dib::CLR_USED));
    if (colours < 0) return RECORD_BAD_DIB;
    size_t pixels = dib::INFO_HEADER_SIZE + size_t(colours) * 4;
    // Must come before size - pixels is formed. An 8-bit image with clrUsed 0 needs its header and
    // 1024 bytes of palette.
    if (pixels > size) return RECORD_BAD_DIB;

    // Row length in 32-bit words, split so that nothing exceeds 32 bits
    // (width < 2^31, bitCount <= 32): 64-bit division would pull in libgcc.
    // The row total is compared by division: a / 4 / words == a / (4 * words).
    uint32_t words = uint32_t(width >> 5) * bitCount + (uint32_t(width & 31) * bitCount + 31) / 32;
    // Unsigned negation gives the number of rows of a top-down image: -2 becomes 2. For the row
    // length, width 33 at 24 bits gives 1 * 24 + (24 + 31) / 32 = 25 words, the 99 bytes rounded
    // up to 100.
    uint32_t rows = height < 0 ? 0u - uint32_t(height) : uint32_t(height);
    // With 1000 bytes after the palette and 25 words a row, 1000 / 4 / 25 allows 10 rows.
    if (rows > (size - pixels) / 4 / words) return RECORD_BAD_DIB;
    return RECORD_OK;
}

// Gives the same position checkPackedDib calls pixels, so for a bitmap that passed it the rows
// found here lie inside the record.
size_t dibPixelOffset(const uint8_t* dib) {
    return dib::INFO_HEADER_SIZE + dibColourCount(dib) * 4;
}

unsigned dibColourCount(const uint8_t* dib) {
    long colours = dibColourEntries(getU16(dib + dib::BIT_COUNT), getU32(dib + dib::CLR_USED));
    // A refused table counts as empty, so the -1 does not turn into a huge unsigned number.
    return colours < 0 ? 0 : unsigned(colours);
}

int checkPanelImageList(const uint8_t* record, size_t size) {
    if (size < 4) return RECORD_TOO_SHORT;
    uint32_t count = getU32(record);
    // Makes the whole offset table readable in the loop: 12 bytes hold the count and at most two
    // offsets.
    if (count > (size - 4) / 4) return RECORD_BAD_COUNT;
    // Starts at 1 because word 0 is the count, so image n has its offset at 4 * n.
    for (uint32_t n = 1; n <= count; ++n) {
        uint32_t at = getU32(record + 4 * size_t(n));
        if (at == 0) continue;
        if (at >= size) return RECORD_BAD_OFFSET;
        // An image is bounded by the end of the record, not by the next image, so two offsets may
        // share one bitmap.
        int rc = checkPackedDib(record + at, size - at);
        if (rc != RECORD_OK) return rc;
    }
    return RECORD_OK;
}

int checkBackgroundBitmap(const uint8_t* record, size_t size) {
    if (size < dib::FILE_HEADER_SIZE) return RECORD_TOO_SHORT;
    // The file header is stepped over unread: whatever it says about sizes or the pixel position
    // has not been checked.
    return checkPackedDib(record + dib::FILE_HEADER_SIZE, size - dib::FILE_HEADER_SIZE);
}

int checkTitle(const uint8_t* record, size_t size) {
    // Without this an empty record would be reported as an unterminated string. Bytes after the
    // first NUL are accepted.
    if (size == 0) return RECORD_TOO_SHORT;
    return memchr(record, 0, size) ? RECORD_OK : RECORD_BAD_STRING;
}

int checkTitleStyle(const uint8_t* record, size_t size) {
    if (size < title_style::SIZE) return RECORD_TOO_SHORT;
    return faceNameTerminated(record + title_style::TITLE_FONT) ? RECORD_OK : RECORD_BAD_STRING;
}

// Establishes what the accessors in language_block.cpp take for granted: offsets inside the block,
// and groups whose counted strings all end in it. getBlockText walks them with strlen and no bound
// of its own.
int checkLanguageBlock(const uint8_t* record, size_t size) {
    if (size < lang::HEADER_SIZE) return RECORD_TOO_SHORT;
    for (size_t field : lang::STRING_FIELDS) {
        // field is where the offset is stored, not where the text starts; a zero offset passes as
        // an absent text.
        int rc = checkStringField(record, size, getU32(record + field));
        if (rc != RECORD_OK) return rc;
    }

    // The end marker must lie inside the 12 bytes; that also caps the pages at 11.
    const uint8_t* order = record + lang::PAGE_ORDER;
    size_t pages = 0;
    // The bound is tested first, so order is not read beyond its last byte.
    while (pages < lang::PAGE_ORDER_SIZE && order[pages] != lang::PAGE_ORDER_END) {
        // Pages are numbered 0 to 10. Repeated numbers are not refused.
        if (order[pages] > 10) return RECORD_BAD_VALUE;
        ++pages;
    }
    if (pages == lang::PAGE_ORDER_SIZE) return RECORD_BAD_VALUE;

    for (int g = 0; g < lang::TEXT_GROUP_COUNT; ++g) {
        uint32_t at = getU32(record + lang::TEXT_GROUP_OFFSETS + 4 * size_t(g));
        if (at == 0) continue;
        // Room for the u16 count has to be certain before it is read.
        if (at > size || size - at < 2) return RECORD_BAD_OFFSET;
        uint16_t count = getU16(record + at);
        size_t pos = size_t(at) + 2;
        // Every string takes at least its terminator.
        if (count > size - pos) return RECORD_BAD_COUNT;
        // pos ends up one past a NUL and so is at most size. When strings are still due at pos ==
        // size, the search covers zero bytes, finds nothing and the block is refused.
        for (uint16_t i = 0; i < count; ++i) {
            const void* end = memchr(record + pos, 0, size - pos);
            if (!end) return RECORD_BAD_STRING;
            pos = size_t(static_cast<const uint8_t*>(end) - record) + 1;
        }
    }
    return RECORD_OK;
}

// Entries vary in length, so they are walked by the size each one states, and that size is held
// against its own strings and the rest of the record before it is used to step on.
int checkItemList(const uint8_t* record, size_t size) {
    if (size < 4) return RECORD_TOO_SHORT;
    uint32_t count = getU32(record);
    // A first bound that stops absurd counts early; the true sizes are tested entry by entry
    // below.
    if (count > (size - 4) / MIN_ITEM_ENTRY) return RECORD_BAD_COUNT;
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        size_t left = size - at;
        // The fixed fields are read next, the entry's size among them, so they must be present.
        if (left < item::FIXED_SIZE) return RECORD_BAD_COUNT;
        const uint8_t* entry = record + at;
        size_t entrySize = getU16(entry + item::ENTRY_SIZE);
        int strings = item::BASE_STRING_COUNT;
        // A custom destination adds one string to the entry.
        if (getU32(entry + item::DESTINATION_KIND) == DEST_CUSTOM) ++strings;
        // Where the strings begin depends on the entry's flags, so it cannot be a constant here.
        size_t pos = itemStringsStart(getU32(entry + item::FLAGS));
        // A string takes at least its terminator. This also keeps entrySize - pos from wrapping
        // and, as pos and strings count into the size, keeps a zero size from stalling the walk.
        if (entrySize < pos + size_t(strings)) return RECORD_BAD_VALUE;
        // Before this line only the fixed fields were read; the search for the strings may go as
        // far as entrySize.
        if (entrySize > left) return RECORD_BAD_COUNT;
        for (int s = 0; s < strings; ++s) {
            const void* end = memchr(entry + pos, 0, entrySize - pos);
            if (!end) return RECORD_BAD_STRING;
            pos = size_t(static_cast<const uint8_t*>(end) - entry) + 1;
        }
        // entrySize is at most left, so at does not pass size. Bytes after the last entry are
        // ignored.
        at += entrySize;
    }
    return RECORD_OK;
}

int checkScreenSizeTable(const uint8_t* record, size_t size) {
    if (size < 4) return RECORD_TOO_SHORT;
    // Only the room for the entries is checked, not their values; surplus bytes pass.
    return getU32(record) > (size - 4) / SCREEN_SIZE_ENTRY ? RECORD_BAD_COUNT : RECORD_OK;
}

int checkRegistryList(const uint8_t* record, size_t size) {
    size_t at = 0;
    // An empty list is valid. A round moves on by at least the header, so a zero length cannot
    // stall the loop.
    while (at < size) {
        size_t left = size - at;
        if (left < RECORD_HEADER_SIZE) return RECORD_TOO_SHORT;
        // The length sits at byte 4, where encodeLogHeader puts it too. The type, flags and
        // contents of the inner records are not looked at.
        uint32_t length = getU32(record + at + 4);
        // Compared with the rest after the header, since header plus length could wrap for a
        // length near 2^32.
        if (length > left - RECORD_HEADER_SIZE) return RECORD_BAD_OFFSET;
        at += RECORD_HEADER_SIZE + length;
    }
    return RECORD_OK;
}

int checkUninstallerImage(const uint8_t*, size_t size) {
    return size == 0 ? RECORD_TOO_SHORT : RECORD_OK;
}

// Tells a missing head check from a spoilt one, so that a single flipped bit in the type does not
// pass as a package without the check.
int classifyHeadCheck(uint16_t type, uint16_t flags, uint32_t size) {
    bool frame = flags == 0 && size == head_check::SIZE;
    if (type == RECORD_HEAD_CHECK) return frame ? HEAD_CHECK_PRESENT : HEAD_CHECK_DAMAGED;
    // Not zero here, as the equal type has already returned.
    unsigned differing = unsigned(type ^ RECORD_HEAD_CHECK);
    // x & (x - 1) clears the lowest set bit, so zero means one bit differs: 0100 & 0011 is 0, but
    // 0110 & 0101 is 0100. Without the exact flags and size, a near type is taken for another
    // record.
    return frame && (differing & (differing - 1)) == 0 ? HEAD_CHECK_DAMAGED : HEAD_CHECK_ABSENT;
}

int checkSoftwareEntry(const uint8_t* record, size_t size) {
    if (size < software::ENTRIES) return RECORD_TOO_SHORT;
    uint32_t count = getU32(record + software::COUNT);
    if (count > (size - software::ENTRIES) / software::ENTRY_SIZE) return RECORD_BAD_COUNT;
    for (uint32_t i = 0; i < count; ++i) {
        // The count check above keeps this product inside the record.
        const uint8_t* e = record + software::ENTRIES + software::ENTRY_SIZE * i;
        uint32_t kind = getU32(e + software::KIND);
        if (kind < SOFTWARE_TEXT || kind > SOFTWARE_NUMBER) return RECORD_BAD_VALUE;
        uint32_t name = getU32(e + software::NAME);
        // A name is required, but checkStringField would let 0 pass as absent; the text below is
        // treated the same way.
        if (name == 0) return RECORD_BAD_OFFSET;
        int rc = checkStringField(record, size, name);
        // For the other kinds DATA is not followed as an offset, so nothing about it needs
        // checking.
        if (rc == RECORD_OK && softwareValueHasText(kind)) {
            uint32_t text = getU32(e + software::DATA);
            rc = text ? checkStringField(record, size, text) : RECORD_BAD_OFFSET;
        }
        if (rc != RECORD_OK) return rc;
    }
    return RECORD_OK;
}

namespace {

// A registry value's data: inside the record, and of its type's shape.
int checkValueData(const uint8_t* record, size_t size, uint32_t type, uint32_t offset, uint32_t length) {
    if (length > target::MAX_DATA) return RECORD_BAD_VALUE;
    // Offset equal to size passes only with length 0, which then reads nothing.
    if (offset > size || length > size - offset) return RECORD_BAD_OFFSET;
    const uint8_t* d = record + offset;
    switch (type) {
    case VALUE_STRING:
    case VALUE_EXPANDABLE:
        // One string: its only NUL is its last byte.
        return length && memchr(d, 0, length) == d + length - 1 ? RECORD_OK : RECORD_BAD_STRING;
    case VALUE_MULTI_STRING:
        // Non-empty strings each with its NUL, then the list's NUL; no strings is one NUL.
        if (length == 0 || d[length - 1] != 0) return RECORD_BAD_STRING;
        // The final byte is left out, being the list's own NUL. A NUL at the start or straight
        // after another would be an empty string, which ends such a list early for its readers.
        for (uint32_t i = 0; i + 1 < length; ++i)
            if (d[i] == 0 && (i == 0 || d[i - 1] == 0)) return RECORD_BAD_STRING;
        // The byte before the list's NUL must end the last string: "ab", NUL, NUL passes, while
        // "ab", NUL does not. Testing length 1 first keeps length - 2 from wrapping.
        return length == 1 || d[length - 2] == 0 ? RECORD_OK : RECORD_BAD_STRING;
    case VALUE_NUMBER: return length == 4 ? RECORD_OK : RECORD_BAD_VALUE;
    // Any bytes will do, none at all included.
    case VALUE_BINARY: return RECORD_OK;
    default: return RECORD_BAD_VALUE;
    }
}

}  // namespace

int checkProductTarget(const uint8_t* record, size_t size) {
    if (size < target::FIXED_SIZE) return RECORD_TOO_SHORT;
    uint32_t scope = getU32(record + target::SCOPE), arch = getU32(record + target::ARCHITECTURE);
    if (scope > SCOPE_EITHER || arch > ARCH_X64) return RECORD_BAD_VALUE;
    uint32_t count = getU32(record + target::VALUE_COUNT), first = getU32(record + target::VALUES_OFFSET);
    uint32_t entrySize = getU32(record + target::VALUE_ENTRY_SIZE);
    // The record states its own entry size, so longer entries are walked with their extra bytes
    // ignored. The lower bound keeps the fields read below inside the entry and the divisor above
    // zero.
    if (entrySize < target::ENTRY_SIZE || entrySize > 0x10000) return RECORD_BAD_VALUE;
    // Without values the offset is not used, so it may hold anything.
    if (count == 0) return RECORD_OK;
    // The entries may not overlap the fixed part.
    if (first < target::FIXED_SIZE || first > size) return RECORD_BAD_OFFSET;
    if (count > (size - first) / entrySize) return RECORD_BAD_COUNT;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = record + first + size_t(entrySize) * i;
        uint32_t root = getU32(e + target::ROOT), key = getU32(e + target::KEY), name = getU32(e + target::NAME);
        if (root < 0x80000000u || root > 0x80000003u) return RECORD_BAD_VALUE;
        // Both texts must be present; an empty one is given by an offset to a NUL, not by 0.
        if (key == 0 || name == 0) return RECORD_BAD_OFFSET;
        int rc = checkStringField(record, size, key);
        if (rc == RECORD_OK) rc = checkStringField(record, size, name);
        if (rc == RECORD_OK)
            rc = checkValueData(record, size, getU32(e + target::TYPE), getU32(e + target::DATA),
                                getU32(e + target::DATA_SIZE));
        // Has to return before the key is used as a C string: strlen below relies on the
        // terminator found above.
        if (rc != RECORD_OK) return rc;
        const char* k = reinterpret_cast<const char*>(record + key);
        if (getU32(e + target::UNINSTALL) > VALUE_IF_ABSENT) return RECORD_BAD_VALUE;
        // The same keys as the uninstaller's: a value is written only where one may be removed.
        if (classifyRegistryKey(root, k, strlen(k)) != KEY_OWN) return RECORD_BAD_VALUE;
        // A per-user installation writes nothing the machine shares.
        if (scope != SCOPE_MACHINE && (root == 0x80000000u || root == 0x80000002u)) return RECORD_BAD_VALUE;
    }
    return RECORD_OK;
}

// RECORD_OK for a type not listed means only that nothing was checked. RECORD_PRODUCT_TARGET is
// such a type here.
int checkRecord(uint16_t type, const uint8_t* record, size_t size) {
    switch (type) {
    case RECORD_APPEARANCE: return checkAppearanceBlock(record, size);
    case RECORD_PANEL_IMAGES: return checkPanelImageList(record, size);
    case RECORD_BACKGROUND_BITMAP: return checkBackgroundBitmap(record, size);
    case RECORD_TITLE: return checkTitle(record, size);
    case RECORD_ITEM_LIST: return checkItemList(record, size);
    case RECORD_PREVIEW: return size < PREVIEW_RECORD_SIZE ? RECORD_TOO_SHORT : RECORD_OK;
    case RECORD_TITLE_STYLE: return checkTitleStyle(record, size);
    case RECORD_LANGUAGE_BLOCK: return checkLanguageBlock(record, size);
    case RECORD_UNINSTALLER: return checkUninstallerImage(record, size);
    case RECORD_SCREEN_SIZES: return checkScreenSizeTable(record, size);
    case RECORD_REGISTRY_LIST: return checkRegistryList(record, size);
    case RECORD_SOFTWARE_ENTRY: return checkSoftwareEntry(record, size);
    default: return RECORD_OK;
    }
}

// Adds the product target to checkRecord's types; a caller that reads that record needs this
// function or checkProductTarget itself.
int checkAnyRecord(uint16_t type, const uint8_t* record, size_t size) {
    return type == RECORD_PRODUCT_TARGET ? checkProductTarget(record, size) : checkRecord(type, record, size);
}
