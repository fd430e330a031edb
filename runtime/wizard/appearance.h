// Portable reading of the wizard's look: layouts, panel images, the gradient,
// its dither pattern and where bitmaps and panel images go. No Win32 here, so
// the arithmetic is unit-tested natively.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr uint32_t COLOUR_UNSET = 0xFFFFFFFF;

// The layout of a page type in a checked AppearanceBlock; null for a type
// outside 0 to 9 or without a layout.
const uint8_t* layoutIn(const uint8_t* block, int pageType);
// Image n (from 1) of a checked PanelImageList; null for no list, n outside
// 1..count or an absent entry.
const uint8_t* imageIn(const uint8_t* list, int32_t n);
int32_t dibWidth(const uint8_t* dib);
// Rows of a bottom-up or top-down DIB.
int32_t dibHeight(const uint8_t* dib);
unsigned dibBits(const uint8_t* dib);

// Row y's colour of the quadratic gradient from top (y = 0) to bottom (y = h):
// per channel c1 + (c2 - c1) * y^2 / h^2. A height of 0 or less gives top.
uint32_t gradientColour(uint32_t top, uint32_t bottom, int32_t y, int32_t h);
// The 8 x 8 24-bit pattern (stored rows, bottom-up, blue green red) of the
// band starting at row y0: colour k samples row min(y0 + 8k, h).
void ditherBand(uint8_t pixels[192], uint32_t top, uint32_t bottom, int32_t y0, int32_t h);
// The colour index of the dither matrix at stored row r, column x.
uint8_t ditherIndex(int r, int x);

struct Rect { int32_t left, top, right, bottom; };

// Where an unscaled background bitmap of w x h goes in the client rectangle
// under the placement bits of the appearance flags.
void placeBackground(uint32_t flags, const Rect& client, int32_t w, int32_t h, int32_t* x, int32_t* y);
// The header image's rectangle in a header of cw x ch for layoutFlags.
Rect headerImageRect(uint32_t layoutFlags, int32_t cw, int32_t ch, int32_t w, int32_t h);
// The side image's rectangle in a side panel of cw x ch for layoutFlags.
Rect sideImageRect(uint32_t layoutFlags, int32_t cw, int32_t ch, int32_t w, int32_t h);
// The shadow line of an etched line or image frame on a panel colour.
uint32_t shadowOf(uint32_t panelColour);
// Start of an extent of size inside an outer extent of size outer, centred on
// centre and kept inside (0 wins when it does not fit).
int32_t centredStart(int32_t centre, int32_t size, int32_t outer);
