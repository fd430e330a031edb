// The progress page: starting it starts the installation.
#pragma once
#include <windows.h>

INT_PTR CALLBACK progressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
