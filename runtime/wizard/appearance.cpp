// The wizard's look as arithmetic over the checked appearance records.
#include "runtime/wizard/appearance.h"

#include "format/byte_order.h"
#include "format/records.h"
#include "format/record_checks.h"

namespace {

// Stored rows of the 8 x 8 dither matrix, two 4-bit indexes a byte.
const uint8_t DITHER[8][4] = {
    {0x03, 0x14, 0x25, 0x36}, {0x74, 0x63, 0x52, 0x41}, {0x25, 0x36, 0x47, 0x50}, {0x16, 0x05, 0x74, 0x63},
    {0x47, 0x50, 0x61, 0x72}, {0x30, 0x27, 0x16, 0x05}, {0x61, 0x72, 0x03, 0x14}, {0x52, 0x41, 0x30, 0x27},
};

}  // namespace

const uint8_t* layoutIn(const uint8_t* block, int pageType) {
    if (!block || pageType < 0 || pageType >= appearance::LAYOUT_COUNT) return nullptr;
    uint32_t at = getU32(block + appearance::LAYOUT_OFFSETS + 4 * size_t(pageType));
    return at ? block + at : nullptr;
}

const uint8_t* imageIn(const uint8_t* list, int32_t n) {
    if (!list || n <= 0 || uint32_t(n) > getU32(list)) return nullptr;
    uint32_t at = getU32(list + 4 * size_t(n));
    return at ? list + at : nullptr;
}

int32_t dibWidth(const uint8_t* dib) { return getI32(dib + dib::WIDTH); }
int32_t dibHeight(const uint8_t* dib) {
    int32_t h = getI32(dib + dib::HEIGHT);
    return h < 0 ? -h : h;
}
unsigned dibBits(const uint8_t* dib) { return getU16(dib + dib::BIT_COUNT); }

// In doubles: 255 * y^2 leaves 32 bits from a height of 2,900 rows on, and a
// 64-bit division would pull in libgcc. Every product is exact in a double and
// the quotient lies too far from the next integer to round onto it, so the
// truncation gives what integer division gives.
uint32_t gradientColour(uint32_t top, uint32_t bottom, int32_t y, int32_t h) {
    if (h <= 0) return top;
    double y2 = double(y) * y, h2 = double(h) * h;
    uint32_t c = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int32_t a = int32_t(top >> shift & 0xFF), b = int32_t(bottom >> shift & 0xFF);
        c |= uint32_t((a + int32_t((b - a) * y2 / h2)) & 0xFF) << shift;
    }
    return c;
}

uint8_t ditherIndex(int r, int x) {
    uint8_t pair = DITHER[r][x >> 1];
    return x & 1 ? pair & 0xF : pair >> 4;
}

void ditherBand(uint8_t pixels[192], uint32_t top, uint32_t bottom, int32_t y0, int32_t h) {
    uint32_t colours[8];
    for (int k = 0; k < 8; ++k) colours[k] = gradientColour(top, bottom, y0 + 8 * k < h ? y0 + 8 * k : h, h);
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) {
            uint32_t c = colours[ditherIndex(r, x)];
            uint8_t* p = pixels + (r * 8 + x) * 3;
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
}

void placeBackground(uint32_t flags, const Rect& client, int32_t w, int32_t h, int32_t* x, int32_t* y) {
    *x = client.left;
    *y = client.top;
    if (flags & appearance::FLAG_CENTRE_X) *x = (client.right - w - client.left) / 2;
    if (flags & appearance::FLAG_RIGHT) *x = client.right - w;
    if (flags & appearance::FLAG_CENTRE_Y) *y = (client.bottom - client.top - h) / 2;
    if (flags & appearance::FLAG_BOTTOM) *y = client.bottom - h;
}

Rect headerImageRect(uint32_t layoutFlags, int32_t cw, int32_t ch, int32_t w, int32_t h) {
    int32_t top = 0, x = 0;
    if (layoutFlags & 0x200) {
        top = (ch - h) / 2;
        x = top > 0 ? top : 0;
    }
    if (layoutFlags & 0x800) x = cw - w - x;
    return Rect{x, top, x + w, top + h};
}

Rect sideImageRect(uint32_t layoutFlags, int32_t cw, int32_t ch, int32_t w, int32_t h) {
    if (layoutFlags & 0x20) {
        int32_t l = (cw - w) / 2, t = (ch - h) / 2;
        return Rect{l, t, l + w, t + h};
    }
    return Rect{0, 0, w < cw ? w : cw, h < ch ? h : ch};
}

uint32_t shadowOf(uint32_t panelColour) { return panelColour >> 1 & 0x7F7F7F; }

int32_t centredStart(int32_t centre, int32_t size, int32_t outer) {
    int32_t start = centre - size / 2;
    if (start > outer - size) start = outer - size;
    return start < 0 ? 0 : start;
}
