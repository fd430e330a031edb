// The wizard's own windows, brushes and positions, shared by its files.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "format/byte_order.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/wizard/wizard_win.h"

struct WizardState {
    HWND headerPanel, sidePanel, buttonBar, pageDialog, keyboardPage;
    HWND lastFocus;   // the focus inside the windowed frame when the window was deactivated
    HBRUSH headerBrush, sideBrush, barBrush, pageBrush, boxBrush;
    POINT screenCentre;
    uint32_t buttonMask;
};
extern WizardState wizard;

inline uint32_t lookU32(size_t field) { return getU32(packageState().appearanceBlockData + field); }
inline bool fullScreen() { return lookU32(appearance::FLAGS) & appearance::FLAG_FULL_SCREEN; }
inline uint32_t layoutU32(size_t field) { return getU32(currentLayout() + field); }

// Deletes a brush and clears the reference.
void releaseBrush(HBRUSH* brush);
// A solid brush of colour, or of the system colour index when it is unset.
HBRUSH makeBrush(uint32_t colour, int systemColour);
// The colours of a WM_CTLCOLOR message: text and background where set, and the
// brush; 0 (default handling) when neither is set.
INT_PTR answerColours(WPARAM dc, uint32_t text, uint32_t background, HBRUSH brush);
// Fills a rectangle with one colour.
void fillSolidRect(HDC dc, int x, int y, int width, int height, uint32_t colour);
// Destroys a window's children one by one.
void destroyChildren(HWND window);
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
INT_PTR CALLBACK frameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
// The text colour of the rich text in a panel or page (the markup's hook).
COLORREF panelTextColour(HWND parent);
