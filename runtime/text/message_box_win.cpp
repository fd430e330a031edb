// The message boxes and the restart prompt; every text comes from the package.
#include "runtime/text/message_box_win.h"

#include "format/records.h"
#include "runtime/text/text_lookup.h"
#include "runtime/resources/resource_ids.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/base/bounded_text.h"
#include "runtime/text/markup_win.h"

// Its 0 for an unattended run is unequal to IDYES and every other button id, so callers must
// compare with the answer they need.
int showMessage(const char* text, UINT type) {
    // An unattended run shows nothing; 0 is MessageBoxA's own "not shown".
    if (startupState().unattended) return 0;
    HWND owner = wizardState().frameDialog ? wizardState().frameDialog : wizardState().mainWindow;
    return MessageBoxA(owner, text, getText(GROUP_MESSAGES, MSG_TITLE), type);
}

int askYesNo(int question, int information) {
    const char* text = getText(GROUP_MESSAGES, unsigned(question));
    // An empty question skips the box and goes on as yes. In an unattended run a non-empty one
    // gets 0 from showMessage, so the result is 0 and the note is not reached.
    if (text[0] && showMessage(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    // Index 0 means no note, so message 0 cannot be used as one.
    if (information) {
        const char* note = getText(GROUP_MESSAGES, unsigned(information));
        if (note[0]) showMessage(note, MB_OK | MB_ICONINFORMATION);
    }
    return 1;
}

void formatErrorMessage(char* destination, size_t capacity, int index) {
    // A null errorFileName becomes an empty string, so the placeholder is replaced by nothing.
    const char* file = startupState().errorFileName ? startupState().errorFileName : "";
    substitutePlaceholder(destination, capacity, getText(GROUP_MESSAGES, unsigned(index)), "%s", file);
}

static BOOL CALLBACK setFontOnChild(HWND child, LPARAM font) {
    SendMessageA(child, WM_SETFONT, WPARAM(font), FALSE);
    // Returning FALSE would end the enumeration after the first child.
    return TRUE;
}

void setChildFonts(HWND window, HFONT font) {
    // EnumChildWindows also reaches children of children. The controls do not own the font, so it
    // must outlive them.
    if (window && font) EnumChildWindows(window, setFontOnChild, LPARAM(font));
}

static INT_PTR onInitRestartPrompt(HWND dialog) {
    // The font is set before the texts, so the formatting from renderMarkup is applied last.
    setChildFonts(dialog, wizardState().wizardFont);
    SetWindowTextA(dialog, getText(GROUP_MESSAGES, MSG_TITLE));
    SetDlgItemTextA(dialog, IDOK, getText(GROUP_BUTTONS, CAPTION_RESTART));
    SetDlgItemTextA(dialog, IDCANCEL, getText(GROUP_BUTTONS, CAPTION_EXIT));
    renderMarkup(GetDlgItem(dialog, IDC_RESTART_TEXT), getText(GROUP_FINISH, FINISH_RESTART));
    return TRUE;
}

INT_PTR CALLBACK restartPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return onInitRestartPrompt(dialog);
    case WM_COMMAND:
        // Escape and the close box reach a dialog as IDCANCEL too, so they end it the same way as
        // the Exit button.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    // Needed for links in the restart text: their notifications come to this dialog as the
    // control's parent.
    return commonNotify(dialog, message, wParam, lParam);
}
