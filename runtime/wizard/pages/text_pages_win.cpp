// The pages that only show text: welcome, information, and the licence with
// its agree / disagree gate on Next.
#include "runtime/wizard/pages/text_pages_win.h"

#include <windows.h>

#include "runtime/package/language.h"
#include "runtime/wizard/pages/page_common_win.h"
#include "runtime/wizard/controls_win.h"
#include "runtime/wizard/sequence_win.h"
#include "runtime/wizard/wizard_state_win.h"
#include "runtime/wizard/wizard_win.h"

INT_PTR CALLBACK welcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return initPage(page, wParam, lParam, BUTTON_NEXT | BUTTON_EXIT, BUTTON_NEXT);
    return defaultPageProc(page, message, wParam, lParam);
}

INT_PTR CALLBACK informationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        initPage(page, wParam, lParam, BUTTON_BACK | BUTTON_NEXT | BUTTON_EXIT, BUTTON_NEXT);
        // Plain text: a button caption carries no markup.
        const char* caption = getText(GROUP_INFORMATION, INFORMATION_NEXT_CAPTION);
        if (caption[0]) SetDlgItemTextA(wizard.buttonBar, IDOK, caption);
        return FALSE;
    }
    return defaultPageProc(page, message, wParam, lParam);
}

// The choice lives only in the radio buttons: a new visit starts at disagree.
INT_PTR CALLBACK licencePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        initPage(page, wParam, lParam, BUTTON_BACK | BUTTON_EXIT, BUTTON_EXIT);
        CheckRadioButton(page, ID_AGREE, ID_DISAGREE, ID_DISAGREE);
        return FALSE;
    }
    if (message == WM_COMMAND) {
        int id = LOWORD(wParam);
        if (id == ID_AGREE) enableButtons(wizard.buttonMask | BUTTON_NEXT);
        if (id == ID_DISAGREE) enableButtons(wizard.buttonMask & ~uint32_t(BUTTON_NEXT));
    }
    return defaultPageProc(page, message, wParam, lParam);
}
