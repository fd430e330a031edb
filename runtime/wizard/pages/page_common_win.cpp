// What the page procedures share.
#include "runtime/wizard/pages/page_common_win.h"

#include "runtime/text/markup_win.h"
#include "runtime/wizard/controls_win.h"
#include "runtime/wizard/sequence_win.h"

// Gives pages one common start and control helpers that tolerate missing controls; initPage runs
// the default initialisation before the button mask and the focus.
INT_PTR initPage(HWND page, WPARAM wParam, LPARAM lParam, uint32_t mask, uint32_t focus) {
    defaultPageProc(page, WM_INITDIALOG, wParam, lParam);
    setupPage(page, mask);
    focusButton(focus);
    return FALSE;
}

void renderInto(HWND page, int id, const char* text) {
    if (HWND control = GetDlgItem(page, id)) renderMarkup(control, text);
}

void showControl(HWND page, int id, bool shown) {
    if (HWND control = GetDlgItem(page, id)) ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

bool controlRect(HWND page, int id, RECT* rect) {
    HWND control = GetDlgItem(page, id);
    if (!control || !GetWindowRect(control, rect)) return false;
    // Two points convert both corners from screen to page coordinates, which SetWindowPos expects
    // for a child.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(rect), 2);
    return true;
}
