// The directory page, and what it offers beside its procedure.
#pragma once
#include <windows.h>

INT_PTR CALLBACK directoryPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The available and the needed figures of the directory page for destinationDir.
void showDiskSpace(HWND page);
// The system's folder browser from the folder in path (260 bytes), which
// receives the chosen folder: 1 when one with a path was chosen, else 0.
int browseForFolder(HWND owner, char* path);
