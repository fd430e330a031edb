// The wizard's painting on the pixels of the screen: the quadratic gradient in
// both of its ways, the title's shadow, where the background bitmap goes, and
// the header image's margin. Expectations follow the screen size, so the same
// cases run at 1024 x 768 and 800 x 600.
#include <gtest/gtest.h>
#include "tests/e2e/wizard/wizard_package.h"

using namespace wizard_test;

namespace {

const uint32_t GREY = 0x808080;   // the same as COLORREF and as screen RGB

// COLORREF 0x00BBGGRR as the screenshot's 0x00RRGGBB.
uint32_t rgb(uint32_t colour) {
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// A solid 24-bit DIB; marker (a COLORREF, or none) at its top-left pixel.
Bytes solidDib(int w, int h, uint32_t colour, uint32_t marker = 0xFFFFFFFF) {
    int stride = (w * 3 + 3) & ~3;
    Bytes pixels(size_t(stride * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = marker != 0xFFFFFFFF && x == 0 && y == h - 1 ? marker : colour;   // rows bottom-up
            uint8_t* p = &pixels[size_t(y * stride + x * 3)];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    return buildPackedDib(w, h, 24, {}, pixels);
}

// The background bitmap with the screen-size table that selects it.
Bytes background(const Bytes& dib) {
    Bytes records = encodeRecord(RECORD_SCREEN_SIZES, buildScreenSizeTable({{1024, 768}}));
    appendBytes(records, encodeRecord(RECORD_BACKGROUND_BITMAP, buildBitmapFile(dib), STREAM_ZLIB));
    return records;
}

// A full-screen preview of the welcome page over the given background, with a
// small wizard so that most of the background shows.
WizardPackage fullScreen(uint32_t flags, uint32_t colour1, uint32_t colour2 = 0) {
    WizardPackage p;
    p.look.flags = appearance::FLAG_FULL_SCREEN | flags;
    p.look.colour1 = colour1;
    p.look.colour2 = colour2;
    p.look.wizardWidth = 260;
    p.look.wizardHeight = 120;
    p.look.buttonBarHeight = 40;
    p.look.buttons = buttons(p.look.wizardWidth, p.look.buttonBarHeight);
    p.preview = true;
    return p;
}

class Painting : public ::testing::Test {
protected:
    Installer setup;
    std::string dir;
    // The sizes run at once, in sessions of their own, so each has its folders.
    void SetUp() override {
        std::string root = std::string(WIZARD_WORK_DIR) + "/" + std::to_string(GetSystemMetrics(SM_CXSCREEN));
        dir = caseFolder(root.c_str());
    }
    void TearDown() override {
        setup.kill();
        setup.finish("installer");
    }
    // Shows the package and returns the still screen.
    Screenshot show(WizardPackage& p, const char* exeName = "setup.exe") {
        p.destination = dir + "\\App";
        std::string exe = dir + "\\" + exeName;
        writeFile(exe, buildWizardInstaller(p));
        HWND main = setup.start(exe) ? waitFor([&] { return setup.mainWindow(); }, 10000) : nullptr;
        if (!main || !waitForPaint(main, 10000)) return Screenshot();
        return stillScreenshot();
    }
};

int channelAt(uint32_t top, uint32_t bottom, int shift, int64_t y, int64_t h) {
    int64_t a = top >> shift & 0xFF, b = bottom >> shift & 0xFF;
    return int(a + (b - a) * y * y / h / h);   // C++ division truncates toward zero
}

uint32_t gradientAt(uint32_t top, uint32_t bottom, int y, int h) {
    return uint32_t(channelAt(top, bottom, 0, y, h)) | uint32_t(channelAt(top, bottom, 8, y, h)) << 8 |
           uint32_t(channelAt(top, bottom, 16, y, h)) << 16;
}

// Line by line on Windows NT 4 (and on palette displays): every row one colour.
TEST_F(Painting, TheGradientIsQuadraticRowByRowOnWindowsNt4) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\pavo-nt4.exe", 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("nt40"), 5);
    RegCloseKey(key);
    WizardPackage p = fullScreen(appearance::FLAG_GRADIENT, 0x00FF0000, 0);
    Screenshot shot = show(p, "pavo-nt4.exe");
    ASSERT_GT(shot.width, 0);
    std::printf("screen %d x %d\n", shot.width, shot.height);
    int h = shot.height;
    // Blue 255 at the top, 192 half way down (255 - 255 / 4), 1 in the last row.
    for (int y : {0, h / 4, h / 2, 3 * h / 4, h - 1}) {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(shot.at(2, y), rgb(gradientAt(0x00FF0000, 0, y, h)));
        EXPECT_EQ(shot.at(shot.width - 3, y), shot.at(2, y));
    }
    EXPECT_EQ(shot.at(2, h / 2), 0x0000C0u);
}

// True colour: 8-row bands of an 8 x 8 dithered pattern whose colours sample
// the gradient every 8 rows over the next 64.
TEST_F(Painting, TheGradientIsADitheredPatternOnTrueColour) {
    static const int DITHER[8][8] = {
        {0, 3, 1, 4, 2, 5, 3, 6}, {7, 4, 6, 3, 5, 2, 4, 1}, {2, 5, 3, 6, 4, 7, 5, 0}, {1, 6, 0, 5, 7, 4, 6, 3},
        {4, 7, 5, 0, 6, 1, 7, 2}, {3, 0, 2, 7, 1, 6, 0, 5}, {6, 1, 7, 2, 0, 3, 1, 4}, {5, 2, 4, 1, 3, 0, 2, 7},
    };
    const uint32_t top = 0x00FF0000, bottom = 0x000040FF;
    WizardPackage p = fullScreen(appearance::FLAG_GRADIENT, top, bottom);
    Screenshot shot = show(p);
    ASSERT_GT(shot.width, 0);
    int h = shot.height;
    for (int y : {0, 5, h / 2 + 3, h - 1})
        for (int x : {0, 3, 6}) {
            int y0 = y / 8 * 8, k = DITHER[7 - (y - y0)][x % 8];
            int sample = y0 + 8 * k < h ? y0 + 8 * k : h;
            EXPECT_EQ(shot.at(x, y), rgb(gradientAt(top, bottom, sample, h))) << "pixel " << x << "," << y;
        }
}

TEST_F(Painting, TheTitleShadowLiesFourPixelsRightAndBelowOrOnlyBelowWhenRightAligned) {
    for (uint32_t right : {0u, 1u}) {
        SCOPED_TRACE(right ? "right-aligned" : "left-aligned");
        WizardPackage p = fullScreen(0, GREY);
        TitleStyleSpec style;
        style.shadowColour = 0x000000FF;   // red
        style.titleColour = 0x0000FF00;    // green
        style.rightAligned = right;
        style.titleFont = buildLogFont("Arial", 50, 900);
        p.extraRecords = encodeRecord(RECORD_TITLE, Bytes{'T', 'i', 't', 'l', 'e', ' ', 'H', 'H', 0});
        appendBytes(p.extraRecords, encodeRecord(RECORD_TITLE_STYLE, buildTitleStyle(style)));
        Screenshot shot = show(p, right ? "right.exe" : "left.exe");
        ASSERT_GT(shot.width, 0);
        RECT band = {0, 0, shot.width, 120};
        RECT title = shot.boxOf(0x00FF00, band), shadow = shot.boxOf(0xFF0000, band);
        ASSERT_GT(title.right, title.left);
        ASSERT_GT(shadow.right, shadow.left);
        EXPECT_EQ(shadow.bottom, title.bottom + 4);
        if (right) {
            // The glyph's side bearing keeps it a little inside the rectangle's edge.
            EXPECT_LE(title.right, shot.width - 14);
            EXPECT_GT(title.right, shot.width - 30);
            EXPECT_NEAR(shadow.right, title.right, 1);
        } else {
            EXPECT_EQ(shadow.right, title.right + 4);
            EXPECT_GE(title.left, 10);
            EXPECT_LT(title.left, 20);
        }
        setup.kill();
        setup.finish("installer");
    }
}

struct Placement { uint32_t flags; int x, y; };   // x, y: 0 start, 1 centre, 2 end

TEST_F(Painting, TheBackgroundBitmapIsPlacedByItsFlags) {
    const Placement cases[] = {
        {0, 0, 0},
        {appearance::FLAG_CENTRE_X, 1, 0},
        {appearance::FLAG_RIGHT, 2, 0},
        {appearance::FLAG_CENTRE_X | appearance::FLAG_RIGHT, 2, 0},
        {appearance::FLAG_CENTRE_Y, 0, 1},
        {appearance::FLAG_BOTTOM | appearance::FLAG_CENTRE_Y, 0, 2},
        {appearance::FLAG_CENTRE_X | appearance::FLAG_CENTRE_Y, 1, 1},
        {appearance::FLAG_RIGHT | appearance::FLAG_BOTTOM, 2, 2},
    };
    const int w = 360, h = 240;
    int n = 0;
    for (const Placement& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        WizardPackage p = fullScreen(c.flags, GREY);
        p.extraRecords = background(solidDib(w, h, 0x0000FF00));
        Screenshot shot = show(p, ("place" + std::to_string(n++) + ".exe").c_str());
        ASSERT_GT(shot.width, 0);
        int x = c.x == 0 ? 0 : c.x == 1 ? (shot.width - w) / 2 : shot.width - w;
        int y = c.y == 0 ? 0 : c.y == 1 ? (shot.height - h) / 2 : shot.height - h;
        RECT box = shot.boxOf(0x00FF00, shot.whole());
        EXPECT_EQ(box.left, x);
        EXPECT_EQ(box.top, y);
        EXPECT_EQ(box.right, x + w);
        EXPECT_EQ(box.bottom, y + h);
        setup.kill();
        setup.finish("installer");
    }
}

TEST_F(Painting, TilingRepeatsTheBitmapAndStretchingCoversTheScreen) {
    const int w = 64, h = 48;
    WizardPackage tiled = fullScreen(appearance::FLAG_TILE | appearance::FLAG_STRETCH | appearance::FLAG_RIGHT, GREY);
    tiled.extraRecords = background(solidDib(w, h, 0x0000FF00, 0x000000FF));
    Screenshot shot = show(tiled, "tile.exe");
    ASSERT_GT(shot.width, 0);
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            EXPECT_EQ(shot.at(tx * w, ty * h), 0xFF0000u) << "tile " << tx << "," << ty;
            EXPECT_EQ(shot.at(tx * w + 1, ty * h + 1), 0x00FF00u);
        }
    setup.kill();
    setup.finish("installer");

    WizardPackage stretched = fullScreen(appearance::FLAG_STRETCH | appearance::FLAG_RIGHT, GREY);
    stretched.extraRecords = background(solidDib(4, 4, 0x0000FF00, 0x000000FF));
    shot = show(stretched, "stretch.exe");
    ASSERT_GT(shot.width, 0);
    // Halftone stretching blends: the red corner pixel only dominates its corner.
    uint32_t corner = shot.at(1, 1), rest = shot.at(shot.width - 2, shot.height - 2);
    EXPECT_GT(corner >> 16 & 0xFF, corner >> 8 & 0xFF) << std::hex << corner;
    EXPECT_EQ(rest, 0x00FF00u);
    EXPECT_EQ(shot.boxOf(GREY, shot.whole()).right, 0) << "grey left uncovered";
}

// A 57 x 57 image centred vertically and aligned right in a 60-pixel header:
// one pixel from the top and one from the right edge.
TEST_F(Painting, TheHeaderImageKeepsItsMarginAtTheRight) {
    WizardPackage p;
    p.look.flags = 0;
    PageLayoutSpec l = pageLayout(3);
    l.headerHeight = 60;
    l.headerImage = 2;
    l.layoutFlags = 0x200 | 0x800;
    p.look.layouts = {{3, l}};
    p.extraRecords = encodeRecord(RECORD_PANEL_IMAGES, buildPanelImageList({solidDib(8, 8, 0), solidDib(57, 57, 0x00FF0000)}));
    p.preview = true;
    p.previewPage = 3;
    Screenshot shot = show(p);
    ASSERT_GT(shot.width, 0);
    HWND title = setup.control(1046);
    ASSERT_TRUE(title);
    RECT header;
    GetWindowRect(GetParent(title), &header);
    EXPECT_EQ(header.bottom - header.top, 60);
    RECT image = shot.boxOf(0x0000FF, header);
    EXPECT_EQ(image.top, header.top + 1);
    EXPECT_EQ(image.right, header.right - 1);
    EXPECT_EQ(image.right - image.left, 57);
    EXPECT_EQ(image.bottom - image.top, 57);
}

}  // namespace
