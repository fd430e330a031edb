// The stored 96-DPI layout scaled to the display's DPI: every position, size
// and font height once, a layout shared by page types included.
#include <gtest/gtest.h>

#include "format/byte_order.h"
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "runtime/package/appearance_scale.h"

namespace {

ControlSpec rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    ControlSpec c;
    c.left = left, c.top = top, c.right = right, c.bottom = bottom;
    return c;
}

// Halves round away from zero, alike for both signs: 11 at 144 DPI is 16.5 and becomes 17, -11
// becomes -17. Plain integer division would give 16 and -16.
TEST(AppearanceScale, Rounding) {
    struct Case { int32_t v; unsigned dpi; int32_t expected; } cases[] = {
        {490, 144, 735}, {348, 120, 435}, {11, 144, 17}, {-11, 144, -17}, {1, 120, 1}, {23, 192, 46},
        {-3, 120, -4}, {0, 288, 0}, {490, 96, 490},
    };
    for (const Case& c : cases) EXPECT_EQ(scaleToDpi(c.v, c.dpi), c.expected) << c.v << " at " << c.dpi;
}

TEST(AppearanceScale, EveryGeometryFieldOnceNothingElse) {
    AppearanceSpec look;
    look.wizardFont = buildLogFont("Arial", -12, 700);
    look.buttons = {rect(10, 12, 85, 35)};
    PageLayoutSpec welcome;
    welcome.sideWidth = 164;
    welcome.headerHeight = 58;
    welcome.sideImage = 3;
    welcome.pageControls = {rect(176, 16, 476, 60), rect(-10, 0, 20, 40)};
    welcome.headerControls = {rect(8, 8, 300, 24)};
    look.layouts = {{0, welcome}, {3, welcome}};
    Bytes block = buildAppearanceBlock(look);
    // Page type 5 shares page type 0's stored layout.
    putU32(block.data() + appearance::LAYOUT_OFFSETS + 4 * 5, getU32(block.data() + appearance::LAYOUT_OFFSETS));
    // Scaling works in place, so this copy keeps the 96-DPI bytes for the style comparison and for
    // the last run.
    Bytes before = block;
    scaleAppearanceBlock(block.data(), 144);
    const uint8_t* b = block.data();
    // The test sets none of these three sizes, so the results rest on defaults of 490, 348 and 48,
    // each times 1.5.
    EXPECT_EQ(getI32(b + appearance::WIZARD_WIDTH), 735);
    EXPECT_EQ(getI32(b + appearance::WIZARD_HEIGHT), 522);
    EXPECT_EQ(getI32(b + appearance::BUTTON_BAR_HEIGHT), 72);
    // The height is the first field of a LOGFONT, so reading at the font's own offset gets it: -12
    // becomes -18, sign kept.
    EXPECT_EQ(getI32(b + appearance::WIZARD_FONT), -18);
    const uint8_t* button = b + getU32(b + appearance::BUTTONS_OFFSET);
    EXPECT_EQ(getI32(button + control::LEFT), 15);
    // 35 * 1.5 = 52.5, rounded up to 53.
    EXPECT_EQ(getI32(button + control::BOTTOM), 53);
    // Types 0 and 5 reach the same bytes. Scaling once per page type instead of once per layout
    // would turn their side width of 164 into 369, not 246.
    for (int type : {0, 3, 5}) {
        SCOPED_TRACE(type);
        const uint8_t* l = b + getU32(b + appearance::LAYOUT_OFFSETS + 4 * size_t(type));
        EXPECT_EQ(getI32(l + layout::SIDE_WIDTH), 246);
        EXPECT_EQ(getI32(l + layout::HEADER_HEIGHT), 87);
        EXPECT_EQ(getI32(l + layout::SIDE_IMAGE), 3) << "an image number stays";
        // Control offsets count from the start of their layout, while layout and button offsets
        // count from the start of the block.
        const uint8_t* c = l + getU32(l + layout::PAGE_CONTROLS_OFFSET);
        EXPECT_EQ(getI32(c + control::LEFT), 264);
        EXPECT_EQ(getI32(c + control::RIGHT), 714);
        // One record further on is the second control, whose left edge of -10 lies outside the
        // page and still scales.
        EXPECT_EQ(getI32(c + control::SIZE + control::LEFT), -15);
        const uint8_t* h = l + getU32(l + layout::HEADER_CONTROLS_OFFSET);
        EXPECT_EQ(getI32(h + control::RIGHT), 450);
        // c - b is the control's position in the block, which finds the same control in the
        // unscaled copy.
        EXPECT_EQ(getU32(c + control::STYLE), getU32(before.data() + (c - b) + control::STYLE)) << "ids and styles stay";
    }
    Bytes unchanged = before;
    scaleAppearanceBlock(unchanged.data(), 96);
    EXPECT_EQ(unchanged, before) << "96 DPI leaves the package as it is";
}

}  // namespace
