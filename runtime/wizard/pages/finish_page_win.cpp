// The finish page: success with the view button and the launch check box, or
// the failure with its reason; every button ends the wizard. Also the blank
// page of page type 10.
#include "runtime/wizard/pages/finish_page_win.h"

#include <windows.h>

#include "runtime/base/bounded_text.h"
#include "runtime/base/buffers.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/launcher_win.h"
#include "runtime/engine/install_loop_win.h"
#include "runtime/engine/item_list.h"
#include "runtime/package/language.h"
#include "runtime/text/message_box_win.h"
#include "runtime/wizard/pages/page_common_win.h"
#include "runtime/wizard/pages/page_logic.h"
#include "runtime/wizard/controls_win.h"
#include "runtime/wizard/sequence_win.h"
#include "runtime/wizard/wizard_state_win.h"
#include "runtime/wizard/wizard_win.h"
#include "runtime/wizard/own_state.h"

namespace {

// Both halves of the failure text: the message and, behind it, the reason.
constexpr size_t FAILURE_HALF = ERROR_MESSAGE_CAPACITY;

// The item count, a null entry and the list's end each stop the walk, so a list shorter than its
// count ends before a status is read beyond it. An empty list gives false.
bool itemWasDenied() {
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end))
        if (itemStatus(entry) == STATUS_ACCESS_DENIED) return true;
    return false;
}

// Relies on onInit having hidden both controls: only what finishOffer grants is shown again. The
// launch group comes last, when the page's texts and controls are settled.
void showSuccess(HWND page) {
    uint8_t options = packageState().currentLanguageBlock[lang::OPTIONS];
    const char* view = getText(GROUP_FINISH, FINISH_VIEW);
    const char* launch = getText(GROUP_FINISH, FINISH_LAUNCH);
    FinishOffer offer = finishOffer(options, runOutcome().restartRequired, view[0], launch[0],
                                    getText(GROUP_FINISH, FINISH_VIEW_INTRO)[0]);
    if (offer.view) {
        SetDlgItemTextA(page, ID_VIEW, view);
        showControl(page, ID_VIEW, true);
    }
    if (offer.launch) {
        SetDlgItemTextA(page, ID_LAUNCH, launch);
        showControl(page, ID_LAUNCH, true);
    }
    RECT button, box;
    // The box takes the button's top but keeps its own left edge and size: with the button at 120
    // and the box at 150, the box moves to 120. Without either control the layout stays as it is.
    if (offer.moveUp && controlRect(page, ID_VIEW, &button) && controlRect(page, ID_LAUNCH, &box)) {
        SetWindowPos(GetDlgItem(page, ID_LAUNCH), nullptr, box.left, button.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        renderInto(page, ID_BODY_SECOND, getText(GROUP_FINISH, FINISH_LAUNCH_INTRO));
        renderInto(page, ID_BODY_THIRD, "");
    }
    renderInto(page, ID_BODY_FOURTH, "");
    runLaunchGroup(RUN_AT_FINISH_PAGE, LAUNCH_ALL, LAUNCH_INSTALLING);
}

// The message control grows over the second and third texts, which are hidden so that they don't
// show through a long reason.
void showFailure(HWND page) {
    RECT message, below;
    // The new height runs from the message's top to the third text's bottom: 40 and 160 give 120.
    // The width stays.
    if (controlRect(page, ID_BODY_TEXT, &message) && controlRect(page, ID_BODY_THIRD, &below))
        SetWindowPos(GetDlgItem(page, ID_BODY_TEXT), nullptr, 0, 0, message.right - message.left,
                     below.bottom - message.top, SWP_NOMOVE | SWP_NOZORDER);
    showControl(page, ID_BODY_SECOND, false);
    showControl(page, ID_BODY_THIRD, false);
    char* text = nullptr;
    if (runOutcome().installResult == MSG_NOT_COMPLETED) {
        renderInto(page, ID_BODY_TEXT, getText(GROUP_MESSAGES, MSG_NOT_COMPLETED));
    } else if (allocateZeroed(2 * FAILURE_HALF, &text)) {
        // One buffer serves both halves, so the single release frees both. The reason is formatted
        // first, as the sentence built in the first half takes it in.
        char* reason = text + FAILURE_HALF;
        formatErrorMessage(reason, FAILURE_HALF, runOutcome().installResult);
        substitutePlaceholder(text, FAILURE_HALF, getText(GROUP_FINISH, FINISH_FAILURE), "%s", reason);
        renderInto(page, ID_BODY_TEXT, text);
        releaseBuffer(&text);
    }
    // A failed run: nothing due at exit runs.
    cancelInstallation();
}

// The order matters: the restart demand and the denied items are settled first, because
// showSuccess reads restartRequired and the choice at the end reads installResult. The optional
// controls are hidden before that choice, so a failure offers neither.
INT_PTR onInit(HWND page, WPARAM wParam, LPARAM lParam) {
    // No restart after a failure, whichever way it was found (the engine's rule).
    if (getText(GROUP_FINISH, FINISH_ALWAYS_RESTART)[0]) requireRestart();
    // Only a result of 0 is replaced; an earlier failure keeps its own code and reason.
    if (runOutcome().installResult == 0 && itemWasDenied()) failInstallation(MSG_ACCESS_DENIED, nullptr);
    initPage(page, wParam, lParam, BUTTON_EXIT | EXIT_UNCONFIRMED, BUTTON_EXIT);
    // A package that names the last button Finish has no way back to offer.
    if (getText(GROUP_BUTTONS, CAPTION_FINISH)[0]) {
        setButtonCaption(BUTTON_EXIT, CAPTION_FINISH);
        ShowWindow(GetDlgItem(wizard.buttonBar, ID_BACK), SW_HIDE);
    }
    renderInto(page, ID_BODY_FOURTH, "");
    showControl(page, ID_VIEW, false);
    // The box takes the stored answer even while hidden, so it is already right if showSuccess
    // reveals it.
    CheckDlgButton(page, ID_LAUNCH, ownWizard().launchAtEnd ? BST_CHECKED : BST_UNCHECKED);
    showControl(page, ID_LAUNCH, false);
    if (runOutcome().installResult == 0) showSuccess(page);
    else showFailure(page);
    return FALSE;
}

// Enter and Escape both press the exit button. A FALSE answer leaves the command to
// defaultPageProc.
INT_PTR onCommand(HWND page, int id, int code) {
    switch (id) {
    case IDOK:
    case IDCANCEL: pressButton(BUTTON_EXIT); break;
    // Buttons with BS_NOTIFY also report their focus: only a click acts.
    case ID_VIEW:
        if (code != BN_CLICKED) return FALSE;
        runLaunchGroup(RUN_ON_REQUEST, LAUNCH_DOCUMENTS, LAUNCH_INSTALLING);
        break;
    case ID_LAUNCH:
        if (code != BN_CLICKED) return FALSE;
        // Stored at every click, so the answer doesn't depend on the dialog still existing when it
        // is read.
        ownWizard().launchAtEnd = IsDlgButtonChecked(page, ID_LAUNCH) == BST_CHECKED;
        break;
    default: return FALSE;
    }
    return markHandled(page);
}

}  // namespace

INT_PTR CALLBACK finishPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return onInit(page, wParam, lParam);
    if (message == WM_COMMAND) {
        if (INT_PTR handled = onCommand(page, LOWORD(wParam), HIWORD(wParam))) return handled;
    }
    return defaultPageProc(page, message, wParam, lParam);
}

// FALSE tells the dialog manager that the message was not processed, which leaves its default
// handling in place.
INT_PTR CALLBACK blankPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Takes effect on the box only if called before the page's WM_INITDIALOG, where onInit copies the
// value into it.
void offerLaunchAtEnd(bool launch) { ownWizard().launchAtEnd = launch; }
