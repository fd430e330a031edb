// The smallest page procedures that walk the wizard from welcome to finish
// with the real installation; the full pages replace them.
#include <windows.h>
#include <commctrl.h>

#include "runtime/engine/engine.h"
#include "runtime/engine/install_loop_win.h"
#include "runtime/package/path_variables.h"
#include "runtime/package/language.h"
#include "runtime/text/markup_win.h"
#include "runtime/text/message_box.h"
#include "runtime/base/bounded_text.h"
#include "runtime/wizard/pages/pages.h"
#include "runtime/wizard/wizard.h"

namespace {

// Carries the wizard from welcome to finish with little more than the calls each page needs. The
// procedures set themselves up through initPage and leave other messages to defaultPageProc. They
// work on one shared state: the directory page fills and validates destinationDir, the progress
// page starts the installation, and the finish page reads installResult. The engine reports
// through PROGRESS_HOST, whose callbacks write to progressPage, so that handle must be set before
// beginInstallation.
HWND progressPage;

// FALSE keeps the dialog manager from moving the focus that focusButton has just set.
INT_PTR initPage(HWND page, WPARAM wParam, LPARAM lParam, uint32_t mask, uint32_t focus) {
    defaultPageProc(page, WM_INITDIALOG, wParam, lParam);
    setupPage(page, mask);
    focusButton(focus);
    return FALSE;
}

void showFile(const char* path) { SetDlgItemTextA(progressPage, 1008, path); }

void showPercent(unsigned percent) {
    // Clamped before both uses, so bar and text agree: a report of 130 shows 100 in each.
    if (percent > 100) percent = 100;
    char text[12];
    formatUnsigned(text, percent);
    SendDlgItemMessageA(progressPage, 1009, PBM_SETPOS, percent, 0);
    SetDlgItemTextA(progressPage, 1010, text);
}

// The engine gets this object's address, so it lives at namespace scope rather than on the stack
// of onProgressInit.
const InstallHost PROGRESS_HOST = {pumpWizardMessages, showFile, showPercent};

INT_PTR onProgressInit(HWND page, WPARAM wParam, LPARAM lParam) {
    initPage(page, wParam, lParam, BUTTON_EXIT, BUTTON_EXIT);
    progressPage = page;
    // The same 0 to 100 range that showPercent clamps to, so a position needs no scaling.
    SendDlgItemMessageA(page, 1009, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    setButtonCaption(BUTTON_EXIT, 5);
    if (state.previewMode) return FALSE;
    // When the installation cannot begin, the wizard moves on by itself instead of waiting on a
    // page where nothing runs.
    if (!beginInstallation(&PROGRESS_HOST)) pressButton(BUTTON_NEXT);
    return FALSE;
}

INT_PTR onFinishInit(HWND page, WPARAM wParam, LPARAM lParam) {
    initPage(page, wParam, lParam, BUTTON_EXIT | EXIT_UNCONFIRMED, BUTTON_EXIT);
    SetDlgItemTextA(page, 1003, "");
    ShowWindow(GetDlgItem(page, 1014), SW_HIDE);
    ShowWindow(GetDlgItem(page, 1015), SW_HIDE);
    // Zero leaves the page's own text standing; any other result replaces it with the formatted
    // reason.
    if (state.installResult != 0) {
        char reason[ERROR_MESSAGE_CAPACITY];
        formatErrorMessage(reason, sizeof reason, state.installResult);
        renderMarkup(GetDlgItem(page, 1000), reason);
        state.installAborted = true;
    }
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK welcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return initPage(page, wParam, lParam, 6, BUTTON_NEXT);
    return defaultPageProc(page, message, wParam, lParam);
}

INT_PTR CALLBACK informationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return initPage(page, wParam, lParam, 7, BUTTON_NEXT);
    return defaultPageProc(page, message, wParam, lParam);
}

INT_PTR CALLBACK licencePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        initPage(page, wParam, lParam, 5, BUTTON_EXIT);
        // Starts with 1003 chosen, which matches the mask 5 set just above; the two must agree.
        CheckRadioButton(page, 1002, 1003, 1003);
        return FALSE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == 1002 || LOWORD(wParam) == 1003)) {
        // Choosing 1002 switches to mask 7, and going back to 1003 restores the initial 5.
        enableButtons(LOWORD(wParam) == 1002 ? 7 : 5);
        return FALSE;
    }
    return defaultPageProc(page, message, wParam, lParam);
}

INT_PTR CALLBACK directoryPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        initPage(page, wParam, lParam, 7, BUTTON_NEXT);
        // The field shows the folder without its final backslash; the append puts it back in
        // destinationDir once the text is copied.
        stripBackslash(state.destinationDir);
        SetDlgItemTextA(page, 1004, state.destinationDir);
        appendBackslash(state.destinationDir, PATH_CAPACITY);
        // Every visit starts unvalidated, since the folder may be edited again.
        state.destinationValidated = false;
        return FALSE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && !state.previewMode) {
        GetDlgItemTextA(page, 1004, state.destinationDir, PATH_CAPACITY);
        int code = validateDestination();
        if (code == 0) return FALSE;
        // A positive code is also the number of its message; a negative one stays on the page
        // without a box.
        if (code > 0) showMessage(getText(GROUP_MESSAGES, unsigned(code)), MB_ICONINFORMATION);
        return markHandled(page);
    }
    return defaultPageProc(page, message, wParam, lParam);
}

INT_PTR CALLBACK confirmationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        initPage(page, wParam, lParam, 7, BUTTON_NEXT);
        setButtonCaption(BUTTON_NEXT, 3);
        return FALSE;
    }
    return defaultPageProc(page, message, wParam, lParam);
}

INT_PTR CALLBACK progressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return onProgressInit(page, wParam, lParam);
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && !state.previewMode) {
        // Either answer is handled here, so defaultPageProc never sees this Cancel.
        if (askYesNo(MSG_CANCEL_INSTALL, MSG_NOT_COMPLETED)) cancelInstallation();
        return markHandled(page);
    }
    return defaultPageProc(page, message, wParam, lParam);
}

INT_PTR CALLBACK finishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return onFinishInit(page, wParam, lParam);
    // Enter and Escape both end the wizard through the exit button.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        pressButton(BUTTON_EXIT);
        return markHandled(page);
    }
    return defaultPageProc(page, message, wParam, lParam);
}

INT_PTR CALLBACK blankPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
