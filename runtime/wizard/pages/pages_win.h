// The page procedures, one per page type, and what the directory page offers
// beside its procedure.
#pragma once
#include <windows.h>

INT_PTR CALLBACK welcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK informationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK licencePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK directoryPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK confirmationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK progressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK finishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Page type 10 and the empty slots: handles no message.
INT_PTR CALLBACK blankPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The available and the needed figures of the directory page for destinationDir.
void showDiskSpace(HWND page);
// The system's folder browser from the folder in path (260 bytes), which
// receives the chosen folder: 1 when one with a path was chosen, else 0.
int browseForFolder(HWND owner, char* path);
// The command line's answer to launching at the end, which the finish page's
// box shows and the user may change.
void offerLaunchAtEnd(bool launch);
