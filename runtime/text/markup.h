// Package texts into controls: the markup of bold, italic, colours, sizes and
// links, the shared fallback of the wizard's dialog procedures, and the table
// of link targets.
#pragma once
#include <windows.h>

// Sets the control's text; a rich-text control also gets the formatting.
void renderMarkup(HWND control, const char* text);
// Handles the rich-text notifications (links, selections); returns 0 always.
LRESULT commonNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Drops every recorded link target.
void clearLinks();
