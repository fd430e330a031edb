// Screen captures through GDI.
#include "tests/support/win/screen.h"

#include "tests/support/win/ui_driver.h"

// Captures copy the screen through a GDI memory bitmap into plain pixels, which boxOf can then
// search without any GDI object being held. stillScreenshot repeats the capture until two in a row
// are equal.
RECT Screenshot::boxOf(uint32_t rgb, RECT within) const {
    // Starts inside out, so the first match sets all four sides. Within 0,0,10,10 the box begins
    // as 10,10,0,0, and a single pixel at (3,4) makes it 3,4,4,5. The area must lie inside the
    // capture, as at() checks no bounds.
    RECT box = {within.right, within.bottom, within.left, within.top};
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (at(x, y) == rgb) {
                if (x < box.left) box.left = x;
                if (y < box.top) box.top = y;
                if (x + 1 > box.right) box.right = x + 1;
                if (y + 1 > box.bottom) box.bottom = y + 1;
            }
    return box;
}

Screenshot takeScreenshot() {
    Screenshot s;
    HDC screen = GetDC(nullptr);
    s.width = GetSystemMetrics(SM_CXSCREEN);
    s.height = GetSystemMetrics(SM_CYSCREEN);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = s.width;
    // A negative height asks for rows from the top; a positive one would store the picture upside
    // down.
    info.bmiHeader.biHeight = -s.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, s.width, s.height, screen, 0, 0, SRCCOPY);
    // GDI may batch its drawing, so the copy must be finished before the bits are read directly.
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    if (p) s.pixels.assign(p, p + size_t(s.width) * size_t(s.height));
    else s.width = s.height = 0;
    // The top byte of a 32-bit pixel carries no colour and would upset comparisons.
    for (uint32_t& px : s.pixels) px &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return s;
}

Screenshot stillScreenshot(DWORD ms) {
    Screenshot shot = takeScreenshot();
    bool still = waitUntil([&] {
        Sleep(100);
        Screenshot next = takeScreenshot();
        bool same = next.pixels == shot.pixels;
        // Each capture is compared with the one just before it, not with the first.
        shot = std::move(next);
        return same;
    }, ms);
    return still ? shot : Screenshot();
}
