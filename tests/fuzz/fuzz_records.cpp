// Fuzz target: record validation. The first two bytes choose the record type;
// a record that passes its check is then read everywhere the runtime can reach,
// by the oracle's walk and by the engine's and the wizard's own readers of
// checked records.
#include <string.h>

#include <memory>

#include "format/byte_order.h"
#include "format/record_checks.h"
#include "record_walk.h"
#include "runtime/engine/item_list.h"
#include "runtime/package/package_scan.h"
#include "runtime/wizard/appearance.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// The engine's walk: every entry, every string inside its entry, the stamps.
void readItems(const uint8_t* list, size_t size) {
    uint32_t count = getU32(list);
    const uint8_t* end = list + size;
    const uint8_t* entry = list + 4;
    uint32_t seen = 0;
    for (; seen < count && entry < end; ++seen) {
        uint16_t entrySize = getU16(entry + item::ENTRY_SIZE);
        for (int i = -1; i <= ITEM_CUSTOM_FOLDER + 1; ++i) {
            const char* text = itemString(entry, i);
            const uint8_t* at = reinterpret_cast<const uint8_t*>(text);
            if (*text) check(at >= entry && at < entry + entrySize && memchr(at, 0, size_t(entry + entrySize - at)));
        }
        itemVersion(entry);
        uint32_t times[6];
        itemFileTimes(entry, times);
        const uint8_t* next = nextItem(entry, end);
        check(next == entry + entrySize);
        entry = next;
    }
    check(seen == count);
}

// The wizard's readers: every layout of an appearance block, every image of a
// panel list, and where a DIB of the sizes given goes on a few screens.
void place(const uint8_t* dib) {
    int32_t w = dibWidth(dib), h = dibHeight(dib);
    check(w > 0 && h > 0 && dibBits(dib) <= 32);
    const Rect screens[] = {{0, 0, 640, 480}, {0, 0, 1, 1}, {-100, -50, 1920, 1080}};
    for (const Rect& r : screens)
        for (uint32_t bits = 0; bits < 16; ++bits) {
            uint32_t flags = (bits & 1 ? appearance::FLAG_CENTRE_X : 0) | (bits & 2 ? appearance::FLAG_RIGHT : 0) |
                             (bits & 4 ? appearance::FLAG_CENTRE_Y : 0) | (bits & 8 ? appearance::FLAG_BOTTOM : 0);
            uint32_t layoutFlags = (bits & 1 ? 0x200 : 0) | (bits & 2 ? 0x800 : 0) | (bits & 4 ? 0x20 : 0);
            int32_t x, y;
            placeBackground(flags, r, w, h, &x, &y);
            headerImageRect(layoutFlags, r.right, r.bottom, w, h);
            sideImageRect(layoutFlags, r.right, r.bottom, w, h);
            centredStart(r.right / 2, w, r.right);
        }
}

void readLook(uint16_t type, const uint8_t* record, size_t size) {
    if (type == RECORD_APPEARANCE) {
        for (int page = -1; page <= appearance::LAYOUT_COUNT; ++page) {
            const uint8_t* layout = layoutIn(record, page);
            if (layout) check(layout > record && size_t(layout - record) + layout::HEAD_SIZE <= size);
        }
    }
    if (type == RECORD_PANEL_IMAGES) {
        uint32_t count = getU32(record);
        for (int32_t n = -1; n <= int32_t(count > 64 ? 64 : count) + 1; ++n) {
            const uint8_t* image = imageIn(record, n);
            if (!image) continue;
            check(n >= 1 && uint32_t(n) <= count && image > record && size_t(image - record) + dib::INFO_HEADER_SIZE <= size);
            place(image);
        }
    }
    if (type == RECORD_BACKGROUND_BITMAP) place(record + dib::FILE_HEADER_SIZE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint16_t type = fuzzRecordTypes[getU16(data) % fuzzRecordTypeCount];
    // A copy of exactly the record's size, so any read past it is caught.
    size_t n = size - 2;
    std::unique_ptr<uint8_t[]> record(new uint8_t[n ? n : 1]);
    memcpy(record.get(), data + 2, n);
    if (checkAnyRecord(type, record.get(), n) != RECORD_OK) return 0;
    walkRecord(type, record.get(), n);
    if (type == RECORD_ITEM_LIST) readItems(record.get(), n);
    readLook(type, record.get(), n);
    if (type == RECORD_SCREEN_SIZES) {
        const uint32_t screens[][2] = {{640, 480}, {1024, 768}, {0, 0}, {0xFFFFFFFF, 1}};
        for (const auto& s : screens) {
            int chosen = chooseScreenBitmap(record.get(), n, s[0], s[1]);
            check(chosen >= -1 && (chosen == -1 || uint32_t(chosen) < getU32(record.get())));
            check(chosen >= 0 || getU32(record.get()) == 0);
        }
    }
    return 0;
}
