// The progress page: starting it starts the installation, which the host's
// loop advances one item per turn; the page shows the engine's reports and
// owns Cancel while it runs.
#include "runtime/wizard/pages/progress_page_win.h"

#include <windows.h>
#include <commctrl.h>

#include "runtime/base/bounded_text.h"
#include "runtime/engine/install_loop_win.h"
#include "runtime/package/language.h"
#include "runtime/text/message_box_win.h"
#include "runtime/wizard/pages/page_common_win.h"
#include "runtime/wizard/pages/page_logic.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/wizard/controls_win.h"
#include "runtime/wizard/sequence_win.h"
#include "runtime/wizard/wizard_state_win.h"
#include "runtime/wizard/wizard_win.h"

namespace {

constexpr size_t SHOWN_PATH_LIMIT = 30;

// The page while it exists; reports before or after it show nothing.
HWND progressPage;

void showProgressFile(const char* path) {
    if (!progressPage) return;
    char shown[PATH_CAPACITY];
    copyTruncated(shown, path);
    shortenPath(shown, SHOWN_PATH_LIMIT);
    SetDlgItemTextA(progressPage, ID_CURRENT_FILE, shown);
}

void showProgressPercent(unsigned percent) {
    if (!progressPage) return;
    if (percent > 100) percent = 100;
    char text[12];
    formatUnsigned(text, percent);
    appendText(text, sizeof text, "%");
    SetDlgItemTextA(progressPage, ID_PERCENT, text);
    SendDlgItemMessageA(progressPage, ID_PROGRESS_BAR, PBM_SETPOS, percent, 0);
}

const InstallHost PROGRESS_HOST = {pumpWizardMessages, showProgressFile, showProgressPercent, exitPressed};

INT_PTR onInit(HWND page, WPARAM wParam, LPARAM lParam) {
    initPage(page, wParam, lParam, BUTTON_EXIT, BUTTON_EXIT);
    progressPage = page;
    SendDlgItemMessageA(page, ID_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    setButtonCaption(BUTTON_EXIT, CAPTION_CANCEL);
    // A failed preparation goes on to the page that reports it.
    if (!packageState().previewMode && !beginInstallation(&PROGRESS_HOST)) pressButton(BUTTON_NEXT);
    return FALSE;
}

// Also inside the package reader's pump: only flags change here, and the
// closed reader stops the running item.
INT_PTR onCancel(HWND page) {
    if (askYesNo(MSG_CANCEL_INSTALL, MSG_NOT_COMPLETED)) stopInstallation();
    return markHandled(page);
}

}  // namespace

INT_PTR CALLBACK progressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return onInit(page, wParam, lParam);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && !packageState().previewMode) return onCancel(page);
        break;
    case WM_NCDESTROY: progressPage = nullptr; break;
    }
    return defaultPageProc(page, message, wParam, lParam);
}
