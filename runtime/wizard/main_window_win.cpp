// The installer's main window: its class, windowed and full-screen creation,
// the background (colour or gradient, bitmap, shadowed title) drawn off
// screen, and the palettes of 8-bit displays.
#include "runtime/wizard/main_window_win.h"

#include <windows.h>

#include "format/record_checks.h"
#include "runtime/package/language.h"
#include "runtime/package/loader_win.h"
#include "runtime/resources/resource_ids.h"
#include "runtime/text/markup_win.h"
#include "runtime/wizard/controls_win.h"
#include "runtime/wizard/frame_win.h"
#include "runtime/wizard/wizard_state_win.h"
#include "runtime/wizard/own_state.h"

namespace {

// The DIB header and colour table as GDI reads them, with biSize forced to
// 40: the runtime takes the header to be 40 bytes whatever the package says,
// and GDI must not read a longer one past the image.
struct DibInfo {
    BITMAPINFOHEADER header;
    // Room for the full table of an 8-bit image; drawDib relies on dibColourCount never exceeding
    // 256.
    RGBQUAD colours[256];
};

// Fills in one of three ways: one colour, a gradient row by row, or a dithered gradient in bands.
// Gradient colours depend on the client height and not on the paint rectangle, so a partial
// repaint matches what is already on screen.
void fillBackground(HDC dc, const RECT& client, const RECT& paint) {
    uint32_t flags = lookU32(appearance::FLAGS), top = lookU32(appearance::COLOUR1);
    uint32_t bottom = lookU32(appearance::COLOUR2);
    if (!(flags & appearance::FLAG_GRADIENT)) {
        fillSolidRect(dc, paint.left, paint.top, paint.right - paint.left, paint.bottom - paint.top, top);
        return;
    }
    int32_t h = client.bottom;
    if (startupState().isWindowsNT4 || paletteDisplay(dc)) {
        // A solid brush dithers on a palette display; a new one only when the row's colour changes.
        HBRUSH brush = nullptr;
        uint32_t last = 0;
        for (int32_t y = paint.top; y <= paint.bottom; ++y) {
            uint32_t colour = gradientColour(top, bottom, y, h);
            // Neighbouring rows often share a colour. If rows 0 to 3 have one colour and row 4
            // another, two brushes are made instead of five.
            if (!brush || colour != last) {
                if (brush) DeleteObject(brush);
                brush = CreateSolidBrush(colour);
                last = colour;
            }
            RECT row = {paint.left, y, paint.right, y + 1};
            FillRect(dc, &row, brush);
        }
        if (brush) DeleteObject(brush);
        return;
    }
    // A packed DIB, with the pixels directly after the header as CreateDIBPatternBrushPt expects.
    // A row of 8 pixels at 3 bytes is 24 bytes, already a multiple of 4, so 8 rows need 192 bytes
    // without padding.
    struct {
        BITMAPINFOHEADER header;
        uint8_t pixels[192];
    } pattern = {};
    pattern.header.biSize = sizeof pattern.header;
    pattern.header.biWidth = pattern.header.biHeight = 8;
    pattern.header.biPlanes = 1;
    pattern.header.biBitCount = 24;
    pattern.header.biSizeImage = sizeof pattern.pixels;
    // Bands start at multiples of 8, so the 8-pixel pattern lines up with the brush origin at the
    // top. A height of 1050 takes 132 bands; the last starts at 1048 and its excess is clipped.
    for (int32_t y0 = 0; y0 < h; y0 += 8) {
        ditherBand(pattern.pixels, top, bottom, y0, h);
        HBRUSH brush = CreateDIBPatternBrushPt(&pattern, DIB_RGB_COLORS);
        RECT band = {0, y0, client.right, y0 + 8};
        FillRect(dc, &band, brush);
        DeleteObject(brush);
    }
}

void drawBackgroundBitmap(HDC dc, const RECT& client) {
    // The stored bitmap begins with its file header, while the DIB helpers expect a pointer to the
    // info header behind it.
    const uint8_t* dib = packageState().backgroundBitmapData + dib::FILE_HEADER_SIZE;
    uint32_t flags = lookU32(appearance::FLAGS);
    int32_t w = dibWidth(dib), h = dibHeight(dib);
    // Tiling wins when the stretch flag is set too. The image sizes are the loop steps and must be
    // above zero; an 800 x 600 area with 300 x 300 tiles takes three columns and two rows, the
    // overhang being clipped.
    if (flags & appearance::FLAG_TILE) {
        for (int32_t y = client.top; y < client.bottom; y += h)
            for (int32_t x = client.left; x < client.right; x += w) drawDib(dc, dib, x, y, w, h);
        return;
    }
    if (flags & appearance::FLAG_STRETCH) {
        int32_t cw = client.right - client.left, ch = client.bottom - client.top;
        bool scaled = cw != w || ch != h;
        int previous = 0;
        // Wine 8 halftones in software, about half a second for a full
        // screen, so there the first paint of a stretched background comes
        // late (the screen stays black meanwhile); the pixels are right.
        if (scaled) {
            previous = SetStretchBltMode(dc, HALFTONE);
            // HALFTONE stretching requires the brush origin to be set after the mode is chosen, or
            // the pattern may be misaligned. An image already of the right size skips both.
            SetBrushOrgEx(dc, 0, 0, nullptr);
        }
        drawDib(dc, dib, client.left, client.top, cw, ch);
        if (scaled) {
            if (previous) SetStretchBltMode(dc, previous);
            SetBrushOrgEx(dc, 0, 0, nullptr);
        }
        return;
    }
    int32_t x, y;
    placeBackground(flags, Rect{client.left, client.top, client.right, client.bottom}, w, h, &x, &y);
    drawDib(dc, dib, x, y, w, h);
}

void drawTitle(HDC dc) {
    const uint8_t* style = packageState().titleStyleData;
    if (!style || !packageState().titleText || !packageState().titleText[0]) return;
    HFONT font = CreateFontIndirectA(reinterpret_cast<const LOGFONTA*>(style + title_style::TITLE_FONT));
    // If the font cannot be made, the title is still drawn in the font the context already has.
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    UINT format = DT_NOPREFIX | DT_NOCLIP | (getU32(style + title_style::RIGHT_ALIGNED) ? DT_RIGHT : 0);
    // The shadow is drawn first so that the title covers it. Left-aligned, the shadow starts at
    // (14, 14) and the title at (10, 10), so it shows 4 pixels to the right and below.
    RECT r = {14, 14, startupState().screenWidth - 14, startupState().screenHeight - 14};
    SetTextColor(dc, getU32(style + title_style::SHADOW_COLOUR));
    DrawTextA(dc, packageState().titleText, -1, &r, format);
    r.left = r.top = 10;
    SetTextColor(dc, getU32(style + title_style::TITLE_COLOUR));
    DrawTextA(dc, packageState().titleText, -1, &r, format);
    if (font) {
        // A font must be out of the context before it is deleted.
        SelectObject(dc, previous);
        DeleteObject(font);
    }
}

// Layers go from back to front: colour, bitmap, title. Changing the order would hide one of them.
void drawScene(HDC dc, const RECT& client, const RECT& paint) {
    fillBackground(dc, client, paint);
    if (packageState().backgroundBitmapData) drawBackgroundBitmap(dc, client);
    drawTitle(dc);
}

const uint8_t* backgroundDib() {
    return packageState().backgroundBitmapData ? packageState().backgroundBitmapData + dib::FILE_HEADER_SIZE : nullptr;
}

// Off screen first, then only the paint rectangle: the background never flickers.
LRESULT paintBackground(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HPALETTE previous = nullptr, palette = nullptr;
    // On a palette display the palette must be selected and realised before drawing, or colours
    // are matched to whatever the system palette holds. A background that is not 8-bit, or no
    // background, gets the halftone palette.
    if (paletteDisplay(dc)) {
        const uint8_t* dib = backgroundDib();
        if (dib) palette = createDibPalette(dc, dib);
        if (!palette) palette = CreateHalftonePalette(dc);
        if (palette) {
            previous = SelectPalette(dc, palette, FALSE);
            RealizePalette(dc);
        }
    }
    HDC memory = CreateCompatibleDC(dc);
    // The bitmap has the size of the whole client area, so the scene uses the same coordinates off
    // screen as on it.
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        drawScene(memory, client, paint.rcPaint);
        const RECT& r = paint.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, r.left, r.top, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
    } else {
        // When memory for the bitmap runs out, the scene is drawn directly; it may flicker, but
        // the window is not left blank.
        drawScene(dc, client, paint.rcPaint);
    }
    if (memory) DeleteDC(memory);
    // This has to come before EndPaint, which releases the context. It does nothing when no
    // palette was selected.
    restorePalette(dc, palette, previous);
    EndPaint(window, &paint);
    if (ownWizard().frameDialog) RedrawWindow(ownWizard().frameDialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE);
    return 0;
}

bool onMainSysCommand(WPARAM command) {
    switch (command & 0xFFF0) {
    case SC_MAXIMIZE:
    case SC_RESTORE:
        // The frame is shown again along with the main window; returning false leaves the actual
        // restoring to DefWindowProc.
        if (ownWizard().frameDialog) ShowWindow(ownWizard().frameDialog, SW_SHOWNORMAL);
        return false;
    case SC_CLOSE:
        // The close box asks what Exit asks; the window is not closed here.
        if (wizard.buttonBar) PostMessageA(wizard.buttonBar, WM_COMMAND, IDCANCEL, 0);
        else ownWizard().pageResult = PAGE_RESULT_EXIT;
        return true;
    }
    return false;
}

// In windowed mode the frame is a child: the focus it had goes back to it when
// the window is activated again (after a message box, say), or keys go nowhere.
bool onMainActivate(HWND window, WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Only a focus inside this window is remembered; anything else clears the memory, so no
        // old control is focused later.
        wizard.lastFocus = IsChild(window, focus) ? focus : nullptr;
        return false;
    }
    // The remembered control may have been destroyed in the meantime, for example with its page.
    if (!wizard.lastFocus || !IsWindow(wizard.lastFocus)) return false;
    SetFocus(wizard.lastFocus);
    // True keeps the message from DefWindowProc, which would move the focus to the main window
    // itself.
    return true;
}

struct Rescale {
    int to, from;
    HFONT oldFont;
};

// A window of the wizard from the old DPI to the new, its position relative to its parent.
BOOL CALLBACK rescaleWindow(HWND child, LPARAM data) {
    const Rescale& s = *reinterpret_cast<const Rescale*>(data);
    RECT r;
    GetWindowRect(child, &r);
    // GetWindowRect gives screen positions, while SetWindowPos wants them relative to the parent.
    // From 96 to 144 DPI, a child at (40, 20) sized 100 x 30 moves to (60, 30) and becomes 150 x
    // 45.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(child, nullptr, MulDiv(r.left, s.to, s.from), MulDiv(r.top, s.to, s.from),
                 MulDiv(r.right - r.left, s.to, s.from), MulDiv(r.bottom - r.top, s.to, s.from),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Only the wizard's own font: rich text keeps the formats its markup gave it.
    if (HFONT(SendMessageA(child, WM_GETFONT, 0, 0)) == s.oldFont)
        SendMessageA(child, WM_SETFONT, WPARAM(wizardState().wizardFont), TRUE);
    return TRUE;
}

// Moved to a monitor of another DPI: the layout is scaled anew (the pages
// shown later are built from it) and the windows standing now follow it.
// The window keeps its place; its size is computed, not taken from the message.
void onDpiChanged(HWND window, unsigned dpi) {
    // The old DPI and font are taken before scaleAppearance runs, since the layout's DPI may be
    // different afterwards.
    Rescale s = {0, int(packageState().layoutDpi ? packageState().layoutDpi : 96), wizardState().wizardFont};
    scaleAppearance(dpi);
    // Read back from the package state and not taken from the message, so the windows are scaled
    // by what the layout really uses.
    s.to = int(packageState().layoutDpi ? packageState().layoutDpi : 96);
    HWND frame = wizardState().frameDialog;
    if (s.to == s.from || !frame) return;
    // The new font must exist before the windows are walked, and the old one is deleted only
    // afterwards, because controls hold it until they receive the new one.
    ownWizard().wizardFont = CreateFontIndirectA(reinterpret_cast<const LOGFONTA*>(packageState().appearanceBlockData +
                                                                             appearance::WIZARD_FONT));
    int32_t w = int32_t(lookU32(appearance::WIZARD_WIDTH)), h = int32_t(lookU32(appearance::WIZARD_HEIGHT));
    // In windowed mode the main window is resized so that its client area fits the wizard; a
    // full-screen window keeps its size.
    if (!fullScreen()) {
        RECT r = {0, 0, w, h};
        AdjustWindowRectEx(&r, DWORD(GetWindowLongA(window, GWL_STYLE)), FALSE, 0);
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(frame, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The enumeration reaches nested windows too, so panels, pages and their controls are each
    // scaled within their own parent.
    EnumChildWindows(frame, rescaleWindow, LPARAM(&s));
    if (s.oldFont) DeleteObject(s.oldFont);
    InvalidateRect(window, nullptr, TRUE);
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        if (onMainActivate(window, wParam)) return 0;
        break;
    case WM_PAINT:
        // Only the full-screen window has a background to paint. Otherwise DefWindowProc handles
        // the message and validates the window.
        if (fullScreen() && !IsIconic(window)) return paintBackground(window);
        break;
    case WM_ACTIVATEAPP:
        // The frame's caption follows the whole application, so it looks active or inactive
        // together with the program.
        if (ownWizard().frameDialog) PostMessageA(ownWizard().frameDialog, WM_NCACTIVATE, wParam, 0);
        break;
    case WM_SYSCOMMAND:
        if (onMainSysCommand(wParam)) return 0;
        break;
    // The quit message posted here is what ends the loop in closeMainWindow.
    case WM_NCDESTROY: PostQuitMessage(0); break;
    case 0x02E0:   // WM_DPICHANGED, from Windows 8.1 on
        onDpiChanged(window, HIWORD(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool registerMainClass() {
    WNDCLASSA c = {};
    // A resize repaints the whole window, since the gradient and the placing of the bitmap depend
    // on its size.
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = mainWindowProc;
    c.hInstance = startupState().appInstance;
    c.hIcon = LoadIconA(startupState().appInstance, MAKEINTRESOURCEA(IDI_SETUP));
    c.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));   // IDC_ARROW
    // The null brush keeps Windows from erasing the window before WM_PAINT, which would bring back
    // the flicker the off-screen drawing avoids.
    c.hbrBackground = HBRUSH(GetStockObject(NULL_BRUSH));
    c.lpszClassName = MAIN_WINDOW_CLASS;
    return RegisterClassA(&c) != 0;
}

void closeMainWindow() {
    if (!ownWizard().mainWindow) return;
    DestroyWindow(ownWizard().mainWindow);
    MSG message;
    // Runs until the quit message from WM_NCDESTROY is taken out of the queue; left there, it
    // would end the next message loop of this thread at once.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    ownWizard().mainWindow = nullptr;
    ownWizard().frameDialog = nullptr;
}

bool createMainWindow() {
    uint32_t flags = lookU32(appearance::FLAGS);
    DWORD style;
    // These starting values describe the full-screen case; the windowed branch replaces position,
    // size and template.
    int x = 0, y = 0, w = startupState().screenWidth, h = startupState().screenHeight, frameTemplate = IDD_FRAME_FULL_SCREEN;
    if (flags & appearance::FLAG_FULL_SCREEN) {
        // WS_CLIPCHILDREN keeps the background from being painted over child windows.
        style = (flags & appearance::FLAG_OVERLAPPED ? WS_OVERLAPPEDWINDOW : WS_POPUP) | WS_CLIPCHILDREN |
                (flags & appearance::FLAG_MAXIMISED ? WS_MAXIMIZE : 0);
    } else {
        style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT r = {0, 0, int32_t(lookU32(appearance::WIZARD_WIDTH)), int32_t(lookU32(appearance::WIZARD_HEIGHT))};
        // Grows the wizard's size by caption and borders, so that the client area holds the frame
        // exactly.
        AdjustWindowRectEx(&r, style, FALSE, 0);
        w = r.right - r.left;
        h = r.bottom - r.top;
        // Centred; a window larger than the screen keeps its caption on it.
        x = centredStart(startupState().screenWidth / 2, w, startupState().screenWidth);
        y = centredStart(startupState().screenHeight / 2, h, startupState().screenHeight);
        frameTemplate = IDD_FRAME_WINDOWED;
    }
    ownWizard().mainWindow = CreateWindowExA(0, MAIN_WINDOW_CLASS, getText(GROUP_MESSAGES, MSG_TITLE), style, x, y, w, h,
                                       nullptr, nullptr, startupState().appInstance, nullptr);
    if (!ownWizard().mainWindow) return false;
    markupHooks.panelTextColour = panelTextColour;
    // Must be set before the frame is created, because onFrameInit centres the frame on this point
    // during that call.
    wizard.screenCentre = POINT{startupState().screenWidth / 2, startupState().screenHeight / 2};
    if (!CreateDialogParamA(startupState().appInstance, MAKEINTRESOURCEA(frameTemplate), ownWizard().mainWindow, frameProc, 0)) {
        DestroyWindow(ownWizard().mainWindow);
        ownWizard().mainWindow = nullptr;
        // onFrameInit may have stored the handle before creation failed, so it is cleared as well.
        ownWizard().frameDialog = nullptr;
        return false;
    }
    ShowWindow(ownWizard().mainWindow, SW_SHOWNORMAL);
    // Paints at once instead of waiting for a message loop to deliver WM_PAINT.
    UpdateWindow(ownWizard().mainWindow);
    return true;
}

// Colour depth is planes times bits per plane: 4 planes of 1 bit make 4 and count as a palette
// display, 1 plane of 32 does not.
bool paletteDisplay(HDC dc) { return GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL) <= 8; }

HPALETTE createDibPalette(HDC dc, const uint8_t* dib) {
    if (dibBits(dib) != 8) return nullptr;
    struct {
        WORD version, count;
        PALETTEENTRY entries[256];
    } palette = {0x300, 256, {}};
    // An image with a shorter colour table leaves the rest black.
    unsigned colours = dibColourCount(dib);
    for (unsigned i = 0; i < 256; ++i) {
        PALETTEENTRY& e = palette.entries[i];
        if (i < colours) {
            // Colour table entries are stored blue, green, red, so the bytes are taken in reverse.
            const uint8_t* quad = dib + dib::INFO_HEADER_SIZE + 4 * i;
            e.peRed = quad[2];
            e.peGreen = quad[1];
            e.peBlue = quad[0];
        }
        // The first ten and last ten entries are the places of the system's static colours,
        // leaving 236 for the image.
        e.peFlags = i < 10 || i > 245 ? PC_NOCOLLAPSE : 0;
    }
    // On a true 8-bit palette device the static colours replace the image's at both ends. This
    // follows the loop, which would otherwise overwrite them.
    if (GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL) == 8 && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
        GetSystemPaletteEntries(dc, 0, 10, palette.entries);
        GetSystemPaletteEntries(dc, 246, 10, palette.entries + 246);
    }
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&palette));
}

HPALETTE selectImagePalette(HDC dc, const uint8_t* dib, HPALETTE* previous) {
    *previous = nullptr;
    // Images above 8 bits get no palette here, even on a palette display. The caller passes the
    // result and the previous palette to restorePalette after drawing.
    if (dibBits(dib) > 8 || !paletteDisplay(dc)) return nullptr;
    HPALETTE palette = createDibPalette(dc, dib);
    if (!palette) palette = CreateHalftonePalette(dc);
    if (palette) {
        *previous = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    return palette;
}

void restorePalette(HDC dc, HPALETTE palette, HPALETTE previous) {
    if (!palette) return;
    // The old palette goes back first, since a palette still selected in a context must not be
    // deleted.
    SelectPalette(dc, previous, TRUE);
    DeleteObject(palette);
}

void drawDib(HDC dc, const uint8_t* dib, int x, int y, int width, int height) {
    DibInfo info;
    // Header and colours are copied because biSize has to be changed and the package data is
    // read-only. The pixels are still read from the original, at the offset dibPixelOffset gives.
    memcpy(&info, dib, dib::INFO_HEADER_SIZE + 4 * dibColourCount(dib));
    info.header.biSize = dib::INFO_HEADER_SIZE;
    StretchDIBits(dc, x, y, width, height, 0, 0, dibWidth(dib), dibHeight(dib), dib + dibPixelOffset(dib),
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}
