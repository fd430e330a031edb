// The uninstaller's question dialog, notes and progress window. Quiet mode
// shows none of them and answers every question with Yes.
#include "uninstaller/dialogs_win.h"

#include <windows.h>
#include <commctrl.h>

#include "runtime/base/bounded_text.h"
#include "runtime/base/message_pump_win.h"
#include "uninstaller/resources/resource_ids.h"
#include "uninstaller/uninstaller_win.h"

namespace {

// Handed to questionProc as the dialog's creation parameter. It lives on the stack of ask, which
// is enough because the modal call returns only after the dialog has closed.
struct Question {
    const char* text;
    bool allButtons;
};

INT_PTR onInitQuestion(HWND dialog, const Question* q) {
    const char* const* t = uninstaller.texts;
    SetWindowTextA(dialog, t[LOG_TEXT_CAPTION]);
    SetDlgItemTextA(dialog, IDC_QUESTION_TEXT, q->text);
    SetDlgItemTextA(dialog, IDYES, t[LOG_TEXT_YES]);
    SetDlgItemTextA(dialog, IDC_YES_TO_ALL, t[LOG_TEXT_YES_TO_ALL]);
    SetDlgItemTextA(dialog, IDNO, t[LOG_TEXT_NO]);
    SetDlgItemTextA(dialog, IDC_NO_TO_ALL, t[LOG_TEXT_NO_TO_ALL]);
    SendDlgItemMessageA(dialog, IDC_QUESTION_ICON, STM_SETICON, WPARAM(LoadIconA(nullptr, IDI_QUESTION)), 0);
    if (!q->allButtons) {
        // Yes and No alone stand in the middle.
        RECT place;
        GetWindowRect(GetDlgItem(dialog, IDC_YES_TO_ALL), &place);
        // GetWindowRect gives screen coordinates, while a child window is placed in its parent's
        // client coordinates. The rectangle counts as two points.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        // Yes takes the place of the hidden "Yes to all" button; No stays where it is.
        SetWindowPos(GetDlgItem(dialog, IDYES), nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(GetDlgItem(dialog, IDC_YES_TO_ALL), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDC_NO_TO_ALL), SW_HIDE);
    }
    // TRUE leaves it to the dialog manager to set the keyboard focus.
    return TRUE;
}

INT_PTR CALLBACK questionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return onInitQuestion(dialog, reinterpret_cast<const Question*>(lParam));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // The button's own identifier becomes the result that ask returns.
        case IDYES:
        case IDNO:
        case IDC_YES_TO_ALL:
        case IDC_NO_TO_ALL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
        // Escape and the close button count as No, so dismissing the question does not remove
        // anything.
        case IDCANCEL: EndDialog(dialog, IDNO); return TRUE;
        }
    }
    return FALSE;
}

// The progress window is the owner once it exists; before that the handle is null and the dialog
// has none. If the dialog cannot be created the result is 0 or -1, which both callers treat as No.
INT_PTR ask(const char* text, bool allButtons) {
    Question q{text, allButtons};
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_QUESTION), uninstaller.progress,
                           questionProc, LPARAM(&q));
}

INT_PTR CALLBACK progressProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

}  // namespace

bool askToRemove() {
    if (uninstaller.arguments.quiet) return true;
    return ask(uninstaller.texts[LOG_TEXT_QUESTION], false) == IDYES;
}

bool askAboutFile(int textIndex, const char* path, Answer* remembered) {
    // The caller supplies one Answer for each kind of question, so "Yes to all" for shared files
    // does not also answer for write-protected ones.
    if (uninstaller.arguments.quiet || *remembered == ANSWER_YES_TO_ALL) return true;
    if (*remembered == ANSWER_NO_TO_ALL) return false;
    char text[1024];
    substitutePlaceholder(text, sizeof text, uninstaller.texts[textIndex], "%s", path);
    switch (ask(text, true)) {
    case IDYES: return true;
    case IDC_YES_TO_ALL: *remembered = ANSWER_YES_TO_ALL; return true;
    case IDC_NO_TO_ALL: *remembered = ANSWER_NO_TO_ALL; return false;
    }
    // Reached by a plain No and by a dialog that failed to open; neither is remembered, so the
    // next file is asked about again.
    return false;
}

void showNote(int textIndex, UINT icon) {
    if (uninstaller.arguments.quiet) return;
    MessageBoxA(uninstaller.progress, uninstaller.texts[textIndex], uninstaller.texts[LOG_TEXT_CAPTION],
                MB_OK | MB_SETFOREGROUND | icon);
}

void openProgress() {
    Uninstaller& u = uninstaller;
    if (u.arguments.quiet) return;
    // The window is modeless, so the removal goes on while it is shown. progressTotal must be set
    // before this call, as the bar's range is set only here.
    u.progress = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), nullptr, progressProc, 0);
    // A missing window does not stop the removal: the handle stays null, and showProgress and
    // stepProgress then draw nothing.
    if (!u.progress) return;
    SetWindowTextA(u.progress, u.texts[LOG_TEXT_CAPTION]);
    SendDlgItemMessageA(u.progress, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, LPARAM(u.progressTotal));
    // The removal runs on this same thread, so the window can repaint only when waiting messages
    // are dispatched; the other progress functions do the same after each change.
    dispatchDialogMessages(uninstaller.progress);
}

void showProgress(int textIndex, const char* path) {
    HWND p = uninstaller.progress;
    if (!p) return;
    SetDlgItemTextA(p, IDC_PROGRESS_TEXT, uninstaller.texts[textIndex]);
    SetDlgItemTextA(p, IDC_PROGRESS_FILE, path);
    dispatchDialogMessages(uninstaller.progress);
}

void stepProgress() {
    Uninstaller& u = uninstaller;
    // The count advances even when there is no window, as in quiet mode.
    ++u.progressDone;
    if (!u.progress) return;
    SendDlgItemMessageA(u.progress, IDC_PROGRESS_BAR, PBM_SETPOS, WPARAM(u.progressDone), 0);
    dispatchDialogMessages(uninstaller.progress);
}

void closeProgress() {
    if (uninstaller.progress) DestroyWindow(uninstaller.progress);
    // Clearing the handle makes a second call harmless and lets a later note open without a
    // destroyed window as its owner.
    uninstaller.progress = nullptr;
}
