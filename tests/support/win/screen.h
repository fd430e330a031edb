// The screen as a user sees it, for checks on pixels: a capture of the whole
// screen, and one taken once the screen stands still.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <vector>

// The screen as 0x00RRGGBB pixels, rows from the top.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The smallest rectangle holding every pixel of this colour inside
    // `within`; empty (right <= left) when there is none.
    RECT boxOf(uint32_t rgb, RECT within) const;
    RECT whole() const { return RECT{0, 0, width, height}; }
};

// Copies the screen, as any process of the session may (PrintWindow across
// processes gives black under Wine).
Screenshot takeScreenshot();
// The screen once two captures a tenth of a second apart are the same; empty
// (width 0) when it still changes at the deadline.
Screenshot stillScreenshot(DWORD ms = 10000);
