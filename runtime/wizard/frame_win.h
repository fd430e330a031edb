// The wizard frame, its panels and button bar, and their drawing helpers.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/wizard/wizard_state_win.h"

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
INT_PTR CALLBACK frameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
