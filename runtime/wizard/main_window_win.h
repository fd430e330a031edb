// The installer's main window, created before the wizard runs in it, and
// the palette and DIB drawing it shares with the panels.
#pragma once
#include <windows.h>
#include <stdint.h>

// Also how a second start finds the running installer.
inline constexpr const char MAIN_WINDOW_CLASS[] = "PavoClass";   // one copy for every file

// Registers the main window's class; false when that fails.
bool registerMainClass();
// The main window and the wizard frame in or over it, shown; false (nothing
// left behind) when either cannot be created.
bool createMainWindow();
// Destroys the main window and answers its last messages.
void closeMainWindow();

// Whether the display shows palettes (8 bits or fewer per pixel).
bool paletteDisplay(HDC dc);
// A palette from an 8-bit DIB's colours, the static colours kept; null otherwise.
HPALETTE createDibPalette(HDC dc, const uint8_t* dib);
// The palette an image needs on a palette display, selected and realised; null
// when none is needed or none could be made.
HPALETTE selectImagePalette(HDC dc, const uint8_t* dib, HPALETTE* previous);
void restorePalette(HDC dc, HPALETTE palette, HPALETTE previous);
// The whole DIB scaled to width x height at (x, y).
void drawDib(HDC dc, const uint8_t* dib, int x, int y, int width, int height);
