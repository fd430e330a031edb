// The controls of the pages and panels, built from their descriptors.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "format/byte_order.h"

// The fallback of every page procedure; builds, colours and places the page
// on WM_INITDIALOG.
INT_PTR CALLBACK defaultPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Creates count controls from descriptors (32 bytes each) with the colours
// (COLOUR_UNSET allowed) their rich text takes.
void buildControls(HWND parent, unsigned count, const uint8_t* first, uint32_t background, uint32_t box);
// The layout the current page is shown with (an empty one when the package has
// none for its type); never null while a page is hosted.
const uint8_t* currentLayout();
inline uint32_t layoutU32(size_t field) { return getU32(currentLayout() + field); }

// The text colour of the rich text in a panel or page (the markup's hook).
COLORREF panelTextColour(HWND parent);
