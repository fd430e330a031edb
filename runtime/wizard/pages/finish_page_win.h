// The finish page, and the blank page of the empty slots.
#pragma once
#include <windows.h>

INT_PTR CALLBACK finishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Page type 10 and the empty slots: handles no message.
INT_PTR CALLBACK blankPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The command line's answer to launching at the end, which the finish page's
// box shows and the user may change.
void offerLaunchAtEnd(bool launch);
