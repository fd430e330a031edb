// Walks of validated records that mirror how the runtime reads them.
#include "record_walk.h"

#include <string.h>

#include "format/byte_order.h"
#include "format/language_block.h"
#include "format/record_checks.h"
#include "format/records.h"

// Picks a walk by record type and follows the record's own counts and offsets down to single
// bytes. walkRecord wraps the record in a Span and hands it to one walk, and nearly all reads of
// fonts, controls, pixels and strings end in touch, which traps when a range leaves the span.
// Offsets, counts and sizes come from the record itself, so a walk expects a record that has
// already passed its check. The language block walk also compares the accessors' results with
// addresses it works out itself.
const uint16_t fuzzRecordTypes[] = {
    RECORD_APPEARANCE, RECORD_PANEL_IMAGES, RECORD_BACKGROUND_BITMAP, RECORD_TITLE,
    RECORD_ITEM_LIST,  RECORD_PREVIEW,      RECORD_TITLE_STYLE,       RECORD_LANGUAGE_BLOCK,
    RECORD_UNINSTALLER, RECORD_SCREEN_SIZES, RECORD_REGISTRY_LIST, RECORD_SOFTWARE_ENTRY,
    RECORD_PRODUCT_TARGET,
};
const size_t fuzzRecordTypeCount = sizeof fuzzRecordTypes / sizeof *fuzzRecordTypes;

namespace {

// Half-open range: end is one past the last readable byte, so an empty range at end is still
// inside.
struct Span {
    const uint8_t* begin;
    const uint8_t* end;
};

// A volatile store counts as a visible effect, so the compiler can't drop the reads that lead up
// to it.
volatile uint8_t sink;

// n bytes at p must lie inside the span; each is read so that a sanitizer sees it too.
void touch(const Span& s, const void* at, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(at);
    // Compares n with the bytes left instead of forming p + n, which could overflow for a huge n.
    // In a 10-byte span with p at offset 8, n = 2 passes and n = 3 traps.
    if (p < s.begin || p > s.end || size_t(s.end - p) < n) __builtin_trap();
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= p[i];
    sink = x;
}

// A string that must end inside the span; returns the byte after its NUL.
const uint8_t* touchString(const Span& s, const void* at) {
    const uint8_t* p = static_cast<const uint8_t*>(at);
    // The bound is tested before each byte is read, so a string without a NUL traps at the span's
    // end.
    for (;;) {
        touch(s, p, 1);
        if (*p++ == 0) return p;
    }
}

// An empty list's offset is never used, so no pointer is formed from it.
void walkControls(const Span& s, const uint8_t* base, uint32_t offset, size_t count) {
    for (size_t i = 0; i < count; ++i) touch(s, base + offset + i * control::SIZE, control::SIZE);
}

void walkAppearance(const Span& s) {
    const uint8_t* b = s.begin;
    touch(s, b, appearance::FIXED_SIZE);
    touchString(s, b + appearance::WIZARD_FONT + 28);
    // The cast to uint32_t turns a negative count into a huge one, such as -1 into 4294967295, so
    // the walk runs out of the span and traps instead of skipping the list.
    walkControls(s, b, getU32(b + appearance::BUTTONS_OFFSET), uint32_t(getI32(b + appearance::BUTTON_COUNT)));
    for (int t = 0; t < appearance::LAYOUT_COUNT; ++t) {
        uint32_t at = getU32(b + appearance::LAYOUT_OFFSETS + 4 * t);
        if (at == 0) continue;
        // Control offsets inside a layout count from the layout's start, not the record's, hence l
        // as the base below.
        const uint8_t* l = b + at;
        touch(s, l, layout::HEAD_SIZE);
        walkControls(s, l, getU32(l + layout::PAGE_CONTROLS_OFFSET), getU16(l + layout::PAGE_CONTROL_COUNT));
        walkControls(s, l, getU32(l + layout::HEADER_CONTROLS_OFFSET), getU16(l + layout::HEADER_CONTROL_COUNT));
    }
}

void walkDib(const Span& s, const uint8_t* d) {
    touch(s, d, dib::INFO_HEADER_SIZE);
    touch(s, d + dib::INFO_HEADER_SIZE, size_t(dibColourCount(d)) * 4);
    int32_t width = getI32(d + dib::WIDTH), height = getI32(d + dib::HEIGHT);
    // Rows are padded to whole 4-byte units: width 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    uint64_t stride = (uint64_t(width) * getU16(d + dib::BIT_COUNT) + 31) / 32 * 4;
    // A negative height still gives a positive row count. Widening before the negation keeps the
    // lowest int32_t from overflowing.
    uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    const uint8_t* px = d + dibPixelOffset(d);
    // The first and the last row are enough to prove the whole area fits.
    touch(s, px, size_t(stride));
    touch(s, px + size_t(stride * (rows - 1)), size_t(stride));
}

void walkPanelImages(const Span& s) {
    uint32_t count = getU32(s.begin);
    // Slot 0 holds the count itself, so the offsets start at n = 1. A zero offset marks an image
    // that is absent.
    for (uint32_t n = 1; n <= count; ++n) {
        touch(s, s.begin + 4 * n, 4);
        uint32_t at = getU32(s.begin + 4 * n);
        if (at != 0) walkDib(s, s.begin + at);
    }
}

void walkItems(const Span& s) {
    uint32_t count = getU32(s.begin);
    const uint8_t* entry = s.begin + 4;
    for (uint32_t i = 0; i < count; ++i) {
        touch(s, entry, item::FIXED_SIZE);
        uint16_t entrySize = getU16(entry + item::ENTRY_SIZE);
        // Strings are held to their own entry, so one that runs on into the next entry traps even
        // though it is still inside the record.
        Span e{entry, entry + entrySize};
        touch(s, entry, entrySize);
        int strings = item::BASE_STRING_COUNT + (getU32(entry + item::DESTINATION_KIND) == DEST_CUSTOM);
        const uint8_t* p = entry + itemStringsStart(getU32(entry + item::FLAGS));
        for (int n = 0; n < strings; ++n) p = touchString(e, p);
        entry += entrySize;
    }
}

void walkRegistry(const Span& s) {
    const uint8_t* p = s.begin;
    // There is no count: the headers and lengths must add up to exactly the record's end. A tail
    // shorter than a header traps.
    while (p < s.end) {
        touch(s, p, RECORD_HEADER_SIZE);
        uint32_t length = getU32(p + 4);
        touch(s, p + RECORD_HEADER_SIZE, length);
        p += RECORD_HEADER_SIZE + length;
    }
}

void walkSoftwareEntry(const Span& s) {
    touch(s, s.begin, software::ENTRIES);
    uint32_t count = getU32(s.begin + software::COUNT);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = s.begin + software::ENTRIES + software::ENTRY_SIZE * size_t(i);
        touch(s, e, software::ENTRY_SIZE);
        // Name and data offsets count from the record's start, not from the entry.
        touchString(s, s.begin + getU32(e + software::NAME));
        if (softwareValueHasText(getU32(e + software::KIND))) touchString(s, s.begin + getU32(e + software::DATA));
    }
}

// As the runtime will read it: each entry by the stated entry size, its
// strings, and its data as its size says.
void walkProductTarget(const Span& s) {
    touch(s, s.begin, target::FIXED_SIZE);
    uint32_t count = getU32(s.begin + target::VALUE_COUNT), first = getU32(s.begin + target::VALUES_OFFSET);
    uint32_t entrySize = getU32(s.begin + target::VALUE_ENTRY_SIZE);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = s.begin + first + size_t(entrySize) * i;
        touch(s, e, target::ENTRY_SIZE);
        touchString(s, s.begin + getU32(e + target::KEY));
        touchString(s, s.begin + getU32(e + target::NAME));
        const uint8_t* data = s.begin + getU32(e + target::DATA);
        uint32_t size = getU32(e + target::DATA_SIZE);
        touch(s, data, size);
        uint32_t type = getU32(e + target::TYPE);
        if (type == VALUE_STRING || type == VALUE_EXPANDABLE) {
            // The size includes the NUL and the first NUL must be the last byte: "abc" needs size
            // 4.
            if (touchString(s, data) != data + size) __builtin_trap();
        } else if (type == VALUE_MULTI_STRING) {
            const uint8_t* at = data;
            while (*at) at = touchString(s, at);
            // An empty string ends the list and its NUL counts too: "a", "b" and the final NUL
            // make 5 bytes, and an empty list is 1.
            if (at + 1 != data + size) __builtin_trap();
        }
    }
}

}  // namespace

void walkLanguageBlock(const uint8_t* block, size_t size) {
    Span s{block, block + size};
    touch(s, block, lang::HEADER_SIZE);
    for (size_t field : lang::STRING_FIELDS) {
        const char* text = blockString(block, field);
        if (text) touchString(s, text);
    }
    // The end marker may sit at index MAX_PAGES at the latest, after a full list of pages.
    for (int i = 0; block[lang::PAGE_ORDER + i] != lang::PAGE_ORDER_END; ++i)
        if (i >= lang::MAX_PAGES) __builtin_trap();

    // Every text against an independent walk of the group; indexes past the
    // count, and groups past 9, must give the empty text.
    for (unsigned g = 0; g < 12; ++g) {
        unsigned count = textGroupCount(block, g);
        uint32_t at = g < 10 ? getU32(block + lang::TEXT_GROUP_OFFSETS + 4 * g) : 0;
        const uint8_t* expected = at ? block + at + 2 : nullptr;
        for (unsigned i = 0; i < count; ++i) {
            const char* text = getBlockText(block, g, i);
            // Addresses are compared, not contents, so an accessor that returns an equal text from
            // another place still traps.
            if (reinterpret_cast<const uint8_t*>(text) != expected) __builtin_trap();
            expected = touchString(s, text);
        }
        const unsigned beyond[] = {count, count + 1, 0xFFFF};
        // The guard skips a probe that is really a valid index, as 0xFFFF would be in a group with
        // more texts than that.
        for (unsigned i : beyond)
            if (i >= count && getBlockText(block, g, i) != emptyText) __builtin_trap();
    }
}

// A type without a case returns without reading anything.
void walkRecord(uint16_t type, const uint8_t* record, size_t size) {
    Span s{record, record + size};
    switch (type) {
    case RECORD_APPEARANCE: walkAppearance(s); break;
    case RECORD_PANEL_IMAGES: walkPanelImages(s); break;
    // The bitmap starts after its file header, while the span still covers the whole record.
    case RECORD_BACKGROUND_BITMAP: walkDib(s, record + dib::FILE_HEADER_SIZE); break;
    case RECORD_TITLE: touchString(s, record); break;
    case RECORD_ITEM_LIST: walkItems(s); break;
    case RECORD_PREVIEW: touch(s, record, PREVIEW_RECORD_SIZE); break;
    case RECORD_TITLE_STYLE:
        touch(s, record, title_style::SIZE);
        touchString(s, record + title_style::TITLE_FONT + 28);
        break;
    case RECORD_LANGUAGE_BLOCK: walkLanguageBlock(record, size); break;
    case RECORD_UNINSTALLER: touch(s, record, size); break;
    case RECORD_SCREEN_SIZES: touch(s, record, 4 + size_t(getU32(record)) * SCREEN_SIZE_ENTRY); break;
    case RECORD_REGISTRY_LIST: walkRegistry(s); break;
    case RECORD_SOFTWARE_ENTRY: walkSoftwareEntry(s); break;
    case RECORD_PRODUCT_TARGET: walkProductTarget(s); break;
    }
}
