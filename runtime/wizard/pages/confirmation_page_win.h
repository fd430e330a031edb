// The confirmation page.
#pragma once
#include <windows.h>

INT_PTR CALLBACK confirmationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
