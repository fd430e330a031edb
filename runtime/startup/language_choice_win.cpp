// The run's language and the UTF-8 check.
#include "runtime/startup/language_choice_win.h"

#include <windows.h>

#include "format/byte_order.h"
#include "format/records.h"
#include "runtime/package/language.h"
#include "runtime/package/language_match.h"
#include "runtime/resources/resource_ids.h"
#include "runtime/state/installer_state_win.h"

namespace {

constexpr uint32_t UTF8_CODE_PAGE = 65001;

// Languages listed as their blocks name themselves, in block order.
INT_PTR CALLBACK chooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    // Looked up afresh for each message, so the procedure keeps no state between calls.
    HWND list = GetDlgItem(dialog, IDC_LANGUAGE_LIST);
    if (message == WM_INITDIALOG) {
        SetWindowTextA(dialog, getText(GROUP_MESSAGES, MSG_TITLE));
        for (int i = 0; i < packageState().languageCount; ++i) {
            const uint8_t* block = packageState().languageBlocks[i];
            // A missing block or name still adds a row: the row number is later used as the block
            // index.
            const char* name = block ? blockString(block, lang::LANGUAGE_NAME) : nullptr;
            SendMessageA(list, LB_ADDSTRING, 0, LPARAM(name ? name : emptyText));
        }
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    WORD id = LOWORD(wParam);
    // The dialog's result is the selected row. With no row selected LB_GETCURSEL gives -1, the
    // same result as Cancel.
    if (id == IDOK || (id == IDC_LANGUAGE_LIST && HIWORD(wParam) == LBN_DBLCLK))
        EndDialog(dialog, SendMessageA(list, LB_GETCURSEL, 0, 0));
    else if (id == IDCANCEL)
        EndDialog(dialog, -1);
    return TRUE;
}

}  // namespace

bool chooseRunLanguage(uint16_t requested) {
    const PackagePart& package = packageState();
    uint32_t ids[MAX_LANGUAGES];
    uint32_t said = 0;
    // A missing block counts as id 0, which keeps ids aligned with the block indexes; said stays 0
    // only when no block has an id.
    for (int i = 0; i < package.languageCount; ++i)
        said |= ids[i] = package.languageBlocks[i] ? getU32(package.languageBlocks[i] + lang::LANGUAGE_ID) : 0;
    // The requested id stands in for both interface language and locale, so the user's own
    // settings play no part in this first match. Without a match the choice goes on as if no
    // language had been requested.
    int chosen = requested ? matchLanguage(ids, package.languageCount, requested, requested) : -1;
    if (chosen < 0) {
        // Windows 2000 brought the interface language; before it the locale says it.
        auto uiLanguage = reinterpret_cast<LANGID(WINAPI*)()>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetUserDefaultUILanguage"));
        chosen = matchLanguage(ids, package.languageCount, uiLanguage ? uiLanguage() : 0,
                               LANGIDFROMLCID(GetUserDefaultLCID()));
    }
    // A package whose blocks name no language id predates the choice: its first, as ever.
    if (chosen < 0 && said && package.languageCount > 1 && !package.silentMode &&
        !(getU32(package.appearanceBlockData + appearance::FLAGS) & appearance::FLAG_NO_LANGUAGE_CHOOSER)) {
        // DialogBoxParamA also returns -1 when the dialog cannot be created, so that ends the run
        // like a cancelled choice.
        chosen = int(DialogBoxParamA(startupState().appInstance, MAKEINTRESOURCEA(IDD_LANGUAGE_CHOOSER), nullptr,
                                     chooserProc, 0));
        if (chosen < 0) return false;
    }
    // For 0 or a result still at -1 the selection stays as loading left it. Two blocks with ids 0
    // and 0, for example, leave said at 0 and skip the chooser.
    if (chosen > 0) selectLanguage(chosen);
    return true;
}

bool refuseUtf8Package() {
    if (GetACP() == UTF8_CODE_PAGE) return false;
    for (int i = 0; i < packageState().languageCount; ++i) {
        const uint8_t* block = packageState().languageBlocks[i];
        // One UTF-8 block is enough to refuse the package, whatever the others use: runModes calls
        // this before the language is chosen.
        if (!block || getU32(block + lang::CODE_PAGE) != UTF8_CODE_PAGE) continue;
        // Built-in English: the package's own texts would show as the wrong characters.
        if (!packageState().silentMode)
            MessageBoxA(nullptr,
                        "This installer needs Windows 10 version 1903 or later: its texts and file names are UTF-8.",
                        nullptr, MB_ICONSTOP);
        // Silent runs get here without a message, and runModes turns the result into exit code -3,
        // which quietExitCode reports as 1603 under /Q.
        return true;
    }
    return false;
}
