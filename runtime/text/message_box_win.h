// Message boxes with the installer's title, yes/no questions, error texts and
// the restart prompt.
#pragma once
#include <windows.h>
#include <stddef.h>

constexpr size_t ERROR_MESSAGE_CAPACITY = 1024;

// MessageBoxA owned by the frame, else the main window, else nothing, with
// text (7, 0) as its caption; returns the answer.
int showMessage(const char* text, UINT type);
// Text (7, question) as a yes/no question (an empty one counts as yes), then
// text (7, information) as a note when given; 1 for yes, 0 for no.
int askYesNo(int question, int information);
// Text (7, index) with errorFileName in place of its first "%s"; the text is
// never used as a format string.
void formatErrorMessage(char* destination, size_t capacity, int index);
// WM_SETFONT without redraw to every child; nothing when either is missing.
void setChildFonts(HWND window, HFONT font);
// Dialog 131: ends with 1 for Restart, 2 for Exit or the close box.
INT_PTR CALLBACK restartPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
