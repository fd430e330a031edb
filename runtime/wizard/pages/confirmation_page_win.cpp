// The confirmation page: names the destination, turns Next into Start, and
// asks before overwriting write-protected files.
#include "runtime/wizard/pages/confirmation_page_win.h"

#include <windows.h>

#include "runtime/base/bounded_text.h"
#include "runtime/base/buffers.h"
#include "runtime/package/language.h"
#include "runtime/package/path_variables.h"
#include "runtime/text/message_box_win.h"
#include "runtime/wizard/pages/page_common_win.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/wizard/controls_win.h"
#include "runtime/wizard/sequence_win.h"
#include "runtime/wizard/wizard_win.h"

namespace {

// Shows the destination on a confirmation page and lets Start through unless the user refuses to
// overwrite write-protected files. The page procedure gives WM_INITDIALOG to onInit and IDOK to
// onStart; a nonzero answer from onStart ends the message there, while zero passes it on to
// defaultPageProc. Both steps read shared state: the destination folder from the startup state,
// the read-only finding from the engine state.
constexpr size_t CONFIRMATION_CAPACITY = 1024;

INT_PTR onInit(HWND page, WPARAM wParam, LPARAM lParam) {
    initPage(page, wParam, lParam, BUTTON_BACK | BUTTON_NEXT | BUTTON_EXIT, BUTTON_NEXT);
    // Formatted anew on every visit: Back may have changed the folder.
    char* text = nullptr;
    if (allocateZeroed(CONFIRMATION_CAPACITY, &text)) {
        // The final backslash goes only for the display; the append below must wait until the text
        // is formatted, since both use destinationDir itself.
        stripBackslash(startupState().destinationDir);
        substitutePlaceholder(text, CONFIRMATION_CAPACITY, getText(GROUP_CONFIRMATION, CONFIRMATION_DESTINATION),
                              "%s", startupState().destinationDir);
        appendBackslash(startupState().destinationDir, PATH_CAPACITY);
        renderInto(page, ID_BODY_SECOND, text);
        releaseBuffer(&text);
    }
    setButtonCaption(BUTTON_NEXT, CAPTION_START);
    return FALSE;
}

INT_PTR onStart(HWND page) {
    const char* question = getText(GROUP_MESSAGES, MSG_OVERWRITE_PROTECTED);
    // An empty question text counts as consent: no box appears and the start goes on.
    if (engineState().readOnlyTargetFound && question[0] && showMessage(question, MB_YESNO | MB_ICONQUESTION) == IDNO)
        return markHandled(page);
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK confirmationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return onInit(page, wParam, lParam);
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        if (INT_PTR handled = onStart(page)) return handled;
    }
    return defaultPageProc(page, message, wParam, lParam);
}
