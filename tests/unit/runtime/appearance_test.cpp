// The wizard's look as arithmetic: the gradient and its dither pattern, where
// bitmaps and panel images go, the 3-D line colours, and the lookups of
// layouts and panel images with their safe answers for what a package lacks.
#include <gtest/gtest.h>
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "runtime/wizard/appearance.h"

namespace {

TEST(Gradient, IsQuadraticFromTopToBottom) {
    struct Case { uint32_t top, bottom; int y, h; uint32_t colour; };
    const Case cases[] = {
        {0x00FF0000, 0, 50, 100, 0x00C00000},     // blue 255 - 255 * 2500 / 10000 = 192
        {0x00FF0000, 0, 0, 100, 0x00FF0000},
        {0x00FF0000, 0, 100, 100, 0},
        {0x00FF0000, 0, 99, 100, 0x00060000},     // 255 - 249.9 truncates to 255 - 249
        {0x000000FF, 0x0000FF00, 50, 100, 0x00003FC0},   // rising and falling channels
        {0x00102030, 0x00102030, 37, 80, 0x00102030},
        {0x00FF0000, 0, 2100, 4320, 0x00C30000},  // a screen whose 255 * y^2 leaves 32 bits
        {0x00FF0000, 0, 5, 0, 0x00FF0000},        // no height: the top colour, no division
        {0x00FF0000, 0, 5, -3, 0x00FF0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gradientColour(c.top, c.bottom, c.y, c.h), c.colour) << c.y << " of " << c.h;
}

TEST(Gradient, BandPatternSamplesEveryEighthRowAndDithers) {
    uint8_t pixels[192];
    ditherBand(pixels, 0x00FF0000, 0, 40, 100);
    // Stored row 0, column 1 takes colour 3: row min(40 + 24, 100) = 64.
    uint32_t expected = gradientColour(0x00FF0000, 0, 64, 100);
    EXPECT_EQ(ditherIndex(0, 1), 3);
    EXPECT_EQ(pixels[3], uint8_t(expected >> 16));   // blue first
    EXPECT_EQ(pixels[5], uint8_t(expected));
    // Colour 7 of the band at 40 would be row 96; of the band at 96, row 100.
    ditherBand(pixels, 0x00FF0000, 0, 96, 100);
    EXPECT_EQ(ditherIndex(1, 0), 7);
    EXPECT_EQ(pixels[8 * 3], 0);
    EXPECT_EQ(ditherIndex(3, 2), 0);
    EXPECT_EQ(ditherIndex(7, 7), 7);
}

TEST(Placement, FlagsPlaceTheBackgroundBitmap) {
    struct Case { uint32_t flags; int32_t w, h, x, y; };
    const Rect client = {0, 0, 800, 600};
    const Case cases[] = {
        {0, 100, 50, 0, 0},
        {appearance::FLAG_CENTRE_X, 100, 50, 350, 0},
        {appearance::FLAG_RIGHT, 100, 50, 700, 0},
        {appearance::FLAG_CENTRE_X | appearance::FLAG_RIGHT, 100, 50, 700, 0},
        {appearance::FLAG_CENTRE_Y, 100, 50, 0, 275},
        {appearance::FLAG_CENTRE_Y | appearance::FLAG_BOTTOM, 100, 50, 0, 550},
        {appearance::FLAG_CENTRE_X | appearance::FLAG_CENTRE_Y, 1001, 801, -100, -100},  // larger: cut on both sides
    };
    for (const Case& c : cases) {
        int32_t x, y;
        placeBackground(c.flags, client, c.w, c.h, &x, &y);
        EXPECT_EQ(x, c.x) << c.flags;
        EXPECT_EQ(y, c.y) << c.flags;
    }
}

TEST(Placement, PanelImagesAndTheirMargins) {
    // 57 x 57 in a 60-pixel header, centred vertically and aligned right: 1 from the top and the right.
    Rect r = headerImageRect(0x200 | 0x800, 490, 60, 57, 57);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.left, 490 - 57 - 1);
    EXPECT_EQ(r.right, 490 - 1);
    r = headerImageRect(0x200, 490, 40, 57, 57);   // taller than the header: no margin, cut
    EXPECT_EQ(r.top, -8);
    EXPECT_EQ(r.left, 0);
    r = headerImageRect(0, 490, 60, 57, 57);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    // A side image larger than its panel, not centred, is cut to the panel.
    r = sideImageRect(0, 139, 300, 140, 316);
    EXPECT_EQ(r.right, 139);
    EXPECT_EQ(r.bottom, 300);
    r = sideImageRect(0x20, 164, 300, 140, 316);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, -8);
    EXPECT_EQ(r.right, 152);
}

TEST(Placement, LineColoursAndTheFrameOnTheScreen) {
    EXPECT_EQ(shadowOf(0x00C08040), 0x00604020u);
    EXPECT_EQ(shadowOf(0x00FFFFFF), 0x007F7F7Fu);
    EXPECT_EQ(centredStart(512, 500, 1024), 262);
    EXPECT_EQ(centredStart(512, 1100, 1024), 0);    // larger than the screen: at 0
    EXPECT_EQ(centredStart(100, 300, 1024), 0);
    EXPECT_EQ(centredStart(1000, 300, 1024), 724);  // kept on the screen
}

TEST(Lookups, LayoutsAndImagesWithTheirSafeAnswers) {
    AppearanceSpec look;
    PageLayoutSpec l;
    l.headerHeight = 60;
    look.layouts = {{0, l}, {6, l}};
    Bytes block = buildAppearanceBlock(look);
    EXPECT_NE(layoutIn(block.data(), 0), nullptr);
    EXPECT_NE(layoutIn(block.data(), 6), nullptr);
    EXPECT_EQ(layoutIn(block.data(), 3), nullptr);
    EXPECT_EQ(layoutIn(block.data(), 10), nullptr);   // no slot
    EXPECT_EQ(layoutIn(block.data(), -1), nullptr);
    EXPECT_EQ(layoutIn(nullptr, 0), nullptr);

    Bytes dib = buildPackedDib(2, 2, 24, {}, Bytes(16, 0));
    Bytes list = buildPanelImageList({dib, Bytes(), dib});
    EXPECT_NE(imageIn(list.data(), 1), nullptr);
    EXPECT_EQ(imageIn(list.data(), 2), nullptr);      // absent entry
    EXPECT_NE(imageIn(list.data(), 3), nullptr);
    EXPECT_EQ(imageIn(list.data(), 4), nullptr);      // beyond the count: never read past the table
    EXPECT_EQ(imageIn(list.data(), 0), nullptr);
    EXPECT_EQ(imageIn(list.data(), -2), nullptr);
    EXPECT_EQ(imageIn(nullptr, 1), nullptr);          // no PanelImageList
    EXPECT_EQ(dibWidth(imageIn(list.data(), 1)), 2);
}

}  // namespace
