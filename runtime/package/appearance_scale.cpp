// Scaling the checked appearance records in place.
#include "runtime/package/appearance_scale.h"

#include "format/byte_order.h"
#include "format/records.h"

namespace {

void scaleField(uint8_t* at, unsigned dpi, unsigned from) { putU32(at, uint32_t(scaleToDpi(getI32(at), dpi, from))); }

void scaleControls(uint8_t* list, uint32_t count, unsigned dpi, unsigned from) {
    for (uint32_t i = 0; i < count; ++i, list += control::SIZE)
        for (size_t field = control::LEFT; field <= control::BOTTOM; field += 4) scaleField(list + field, dpi, from);
}

}  // namespace

int32_t scaleToDpi(int32_t v, unsigned dpi, unsigned from) {
    // In 32 bits (a 64-bit division would pull in libgcc): stored layouts are
    // far below the 7 million pixels where this wraps, and a hostile one only
    // lays its own wizard out wrongly.
    int32_t scaled = int32_t(uint32_t(v) * dpi);
    int32_t half = int32_t(from / 2);
    return (scaled + (scaled < 0 ? -half : half)) / int32_t(from);
}

void scaleAppearanceBlock(uint8_t* block, unsigned dpi, unsigned from) {
    if (!block || dpi == from || !dpi || !from) return;
    static const size_t FIELDS[] = {appearance::WIZARD_WIDTH, appearance::WIZARD_HEIGHT, appearance::BUTTON_BAR_HEIGHT,
                                    appearance::WIZARD_FONT, appearance::WIZARD_FONT + 4};
    for (size_t field : FIELDS) scaleField(block + field, dpi, from);
    scaleControls(block + getU32(block + appearance::BUTTONS_OFFSET), getU32(block + appearance::BUTTON_COUNT), dpi, from);
    // Layouts and control lists may be stored once for several page types.
    uint32_t done[3 * appearance::LAYOUT_COUNT];
    int doneCount = 0;
    auto first = [&](uint32_t at) {
        for (int i = 0; i < doneCount; ++i)
            if (done[i] == at) return false;
        done[doneCount++] = at;
        return true;
    };
    for (int type = 0; type < appearance::LAYOUT_COUNT; ++type) {
        uint32_t at = getU32(block + appearance::LAYOUT_OFFSETS + 4 * size_t(type));
        if (!at || !first(at)) continue;
        uint8_t* l = block + at;
        scaleField(l + layout::SIDE_WIDTH, dpi, from);
        scaleField(l + layout::HEADER_HEIGHT, dpi, from);
        uint32_t page = at + getU32(l + layout::PAGE_CONTROLS_OFFSET);
        uint32_t header = at + getU32(l + layout::HEADER_CONTROLS_OFFSET);
        if (first(page)) scaleControls(block + page, getU16(l + layout::PAGE_CONTROL_COUNT), dpi, from);
        if (first(header)) scaleControls(block + header, getU16(l + layout::HEADER_CONTROL_COUNT), dpi, from);
    }
}
