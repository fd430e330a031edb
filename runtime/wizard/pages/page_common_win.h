// What the page procedures share: the common start of WM_INITDIALOG and
// small control helpers that tolerate a control the layout does not have.
#pragma once
#include <windows.h>
#include <stdint.h>

// Control ids the pages use beyond the body texts.
enum PageControl {
    ID_BODY_SECOND = 1001, ID_BODY_THIRD = 1002, ID_BODY_FOURTH = 1003,
    ID_AGREE = 1002, ID_DISAGREE = 1003,
    ID_DESTINATION = 1004, ID_BROWSE = 1005,
    ID_CURRENT_FILE = 1008, ID_PROGRESS_BAR = 1009, ID_PERCENT = 1010,
    ID_VIEW = 1014, ID_LAUNCH = 1015,
    ID_NEEDED = 1016, ID_NEEDED_LABEL = 1017, ID_AVAILABLE_LABEL = 1018, ID_AVAILABLE = 1019,
};

// defaultPageProc's initialisation, setupPage with mask, the focus on one
// button; FALSE, the answer of a page that set the focus itself.
INT_PTR initPage(HWND page, WPARAM wParam, LPARAM lParam, uint32_t mask, uint32_t focus);
// renderMarkup into the page's control id; nothing when there is none.
void renderInto(HWND page, int id, const char* text);
void showControl(HWND page, int id, bool shown);
// A control's rectangle in its page's client coordinates; false when the
// page has no such control.
bool controlRect(HWND page, int id, RECT* rect);
