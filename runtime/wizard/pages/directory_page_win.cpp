// The destination directory page: the folder in an edit field with a folder
// browser, the space figures that follow every keystroke, and the checks
// behind Next (validation, creation of the folder, the space question).
#include "runtime/wizard/pages/directory_page_win.h"

#include <windows.h>
#include <shlobj.h>

#include "runtime/base/bounded_text.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/free_space.h"
#include "runtime/engine/install_loop_win.h"
#include "runtime/engine/item_list.h"
#include "runtime/package/language.h"
#include "runtime/package/path_variables.h"
#include "runtime/text/message_box_win.h"
#include "runtime/wizard/pages/page_common_win.h"
#include "runtime/wizard/pages/page_logic.h"
#include "runtime/wizard/controls_win.h"
#include "runtime/wizard/sequence_win.h"
#include "runtime/wizard/wizard_state_win.h"
#include "runtime/wizard/wizard_win.h"

namespace {

// The longest folder that still takes its final backslash in destinationDir.
constexpr int DESTINATION_LIMIT = PATH_CAPACITY - 2;

void setFigure(HWND page, int id, uint32_t mb) {
    char number[12];
    formatUnsigned(number, mb);
    char text[100];
    substitutePlaceholder(text, sizeof text, getText(GROUP_DIRECTORY, DIRECTORY_SIZE), "%d", number);
    SetDlgItemTextA(page, id, text);
}

// The edit field into destinationDir; false when it holds more than a folder
// may have (the field is limited, but a pasted or sent text is not).
bool readDestination(HWND page) {
    HWND edit = GetDlgItem(page, ID_DESTINATION);
    if (!edit) return true;
    bool fits = GetWindowTextLengthA(edit) <= DESTINATION_LIMIT;
    GetWindowTextA(edit, startupState().destinationDir, PATH_CAPACITY);
    trimSpaces(startupState().destinationDir);
    return fits;
}

int CALLBACK browseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
    const char* start = reinterpret_cast<const char*>(data);
    BOOL ok = FALSE;
    if (message == BFFM_INITIALIZED) {
        DWORD attributes = start[0] ? GetFileAttributesA(start) : INVALID_FILE_ATTRIBUTES;
        ok = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        // Once more when the browser has settled: a selection made while it
        // fills its tree does not always hold.
        if (ok) {
            SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
            PostMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
        }
    } else if (message == BFFM_SELCHANGED) {
        // Virtual folders have no path and cannot be chosen.
        char path[MAX_PATH];
        ok = SHGetPathFromIDListA(reinterpret_cast<LPITEMIDLIST>(lParam), path) && path[0];
    } else {
        return 0;
    }
    SendMessageA(browser, BFFM_ENABLEOK, 0, ok);
    return 0;
}

INT_PTR onBrowse(HWND page) {
    readDestination(page);
    char chosen[PATH_CAPACITY];
    copyTruncated(chosen, PATH_CAPACITY, startupState().destinationDir);
    if (browseForFolder(page, chosen)) {
        copyText(startupState().destinationDir, PATH_CAPACITY, chosen);
        stripBackslash(startupState().destinationDir);
        // Its change notification refreshes the figures.
        SetDlgItemTextA(page, ID_DESTINATION, startupState().destinationDir);
    }
    return markHandled(page);
}

INT_PTR onNext(HWND page) {
    int code = readDestination(page) ? validateDestination() : int(DESTINATION_INVALID);
    if (code != DESTINATION_OK) {
        if (code != DESTINATION_DECLINED) showMessage(getText(GROUP_MESSAGES, unsigned(code)), MB_ICONINFORMATION);
        return markHandled(page);
    }
    renderInto(page, ID_BODY_SECOND, getText(GROUP_MESSAGES, MSG_CHECKING_SPACE));
    renderInto(page, ID_BODY_THIRD, "");
    renderInto(page, ID_BODY_FOURTH, "");
    int shortOfSpace = checkDiskSpace();
    for (int id = ID_BODY_SECOND; id <= ID_BODY_FOURTH; ++id)
        renderInto(page, id, getText(GROUP_DIRECTORY, unsigned(id - ID_BODY_TEXT + PAGE_BODY_FIRST)));
    if ((shortOfSpace & 1) &&
        showMessage(getText(GROUP_MESSAGES, MSG_NOT_ENOUGH_SPACE), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return markHandled(page);
    setDestinationValidated(true);
    return FALSE;
}

INT_PTR onInit(HWND page, WPARAM wParam, LPARAM lParam) {
    initPage(page, wParam, lParam, BUTTON_BACK | BUTTON_NEXT | BUTTON_EXIT, BUTTON_NEXT);
    HWND edit = GetDlgItem(page, ID_DESTINATION);
    SendMessageA(edit, EM_LIMITTEXT, DESTINATION_LIMIT, 0);
    stripBackslash(startupState().destinationDir);
    SetWindowTextA(edit, startupState().destinationDir);
    appendBackslash(startupState().destinationDir, PATH_CAPACITY);
    setDestinationValidated(false);
    SetDlgItemTextA(page, ID_NEEDED_LABEL, getText(GROUP_DIRECTORY, DIRECTORY_NEEDED));
    SetDlgItemTextA(page, ID_AVAILABLE_LABEL, getText(GROUP_DIRECTORY, DIRECTORY_AVAILABLE));
    showDiskSpace(page);
    const char* browse = getText(GROUP_BUTTONS, CAPTION_BROWSE);
    SetDlgItemTextA(page, ID_BROWSE, browse[0] ? browse : "...");
    if (!(packageState().currentLanguageBlock[lang::OPTIONS] & OPTION_CHANGE_DESTINATION)) {
        SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
        EnableWindow(GetDlgItem(page, ID_BROWSE), FALSE);
    } else if (!startupState().destinationDir[0] && edit) {
        SetFocus(edit);
    }
    return FALSE;
}

INT_PTR onCommand(HWND page, int id, int code) {
    if (id == ID_DESTINATION) {
        readDestination(page);
        showDiskSpace(page);
    }
    // A browse button with BS_NOTIFY also reports its focus: only a click browses.
    if (id == ID_BROWSE && code == BN_CLICKED) return onBrowse(page);
    if (id == IDOK && !packageState().previewMode) return onNext(page);
    return FALSE;
}

}  // namespace

void showDiskSpace(HWND page) {
    uint32_t clusterKb = 1;
    int freeKb = queryFreeSpace(startupState().destinationDir, &clusterKb);
    setFigure(page, ID_AVAILABLE, availableMb(freeKb));
    uint64_t needed = 0;
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end))
        needed += roundUpToCluster(itemFileSize(entry), clusterKb * 1024);
    setFigure(page, ID_NEEDED, neededMb(needed));
}

int browseForFolder(HWND owner, char* path) {
    IMalloc* allocator = nullptr;
    if (SHGetMalloc(&allocator) != S_OK || !allocator) return 0;
    char name[MAX_PATH];
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pszDisplayName = name;
    info.lpszTitle = getText(GROUP_MESSAGES, MSG_BROWSE_TITLE);
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    info.lpfn = browseCallback;
    info.lParam = LPARAM(path);
    int chosen = 0;
    if (LPITEMIDLIST list = SHBrowseForFolderA(&info)) {
        // Only a folder with a path replaces the caller's text.
        if (SHGetPathFromIDListA(list, name) && name[0]) chosen = copyText(path, PATH_CAPACITY, name);
        allocator->Free(list);
    }
    allocator->Release();
    return chosen;
}

INT_PTR CALLBACK directoryPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return onInit(page, wParam, lParam);
    if (message == WM_COMMAND) {
        if (INT_PTR handled = onCommand(page, LOWORD(wParam), HIWORD(wParam))) return handled;
    }
    return defaultPageProc(page, message, wParam, lParam);
}
