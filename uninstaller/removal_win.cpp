// Removal of the files, shortcuts and folders one installation logged.
#include "uninstaller/removal_win.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "uninstaller/uninstaller_win.h"
#include "uninstaller/dialogs_win.h"
#include "uninstaller/registry_win.h"
#include "uninstaller/self_copy_win.h"

#include "runtime/base/bounded_text.h"

namespace {

bool endsWithIgnoringCase(const char* path, const char* ending) {
    size_t n = strlen(path), m = strlen(ending);
    return n > m && lstrcmpiA(path + n - m, ending) == 0;
}

void cutLastComponent(char* path) {
    char* last = nullptr;
    for (char* p = path; *p; p = CharNextA(p))
        if (*p == '\\') last = p;
    if (last) *last = 0;
    else path[0] = 0;
}

// A file that cannot go now goes at the next restart; anything else that
// stays although the log names it is counted as a failure.
void deleteOrDefer(const char* path) {
    if (DeleteFileA(path)) return;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    if (!deleteAtRestart(path)) {
        ++uninstaller.failures;
        return;
    }
    uninstaller.restartNeeded = true;
    // Its folders below the installation folder follow it at the restart; the
    // installation folder itself is queued last, by the temporary copy.
    if (!uninstaller.isWindowsNT) return;
    char folder[MAX_PATH];
    copyTruncated(folder, MAX_PATH, path);
    size_t base = strlen(uninstaller.installFolder);
    for (cutLastComponent(folder); base && strlen(folder) > base + 1 && folder[base] == '\\' &&
                                   CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, folder, int(base),
                                                  uninstaller.installFolder, int(base)) == CSTR_EQUAL;
         cutLastComponent(folder))
        deleteAtRestart(folder);
}

void unregisterLibrary(const char* path) {
    // Registry files and type libraries have no entry of their own to undo them.
    if (endsWithIgnoringCase(path, ".reg") || endsWithIgnoringCase(path, ".tlb")) return;
    HMODULE library = LoadLibraryA(path);
    if (!library) return;
    typedef HRESULT(WINAPI * Entry)();
    if (FARPROC entry = GetProcAddress(library, "DllUnregisterServer")) reinterpret_cast<Entry>(entry)();
    FreeLibrary(library);
}

void removeFile(const char* path, uint8_t attributes) {
    Uninstaller& u = uninstaller;
    DWORD found = GetFileAttributesA(path);
    if (attributes & LOG_FILE_SHARED) {
        // Counted even when the file is gone: the count is this product's.
        bool unused = false;
        decreaseSharedCount(path, &unused);
        if (!unused || found == INVALID_FILE_ATTRIBUTES) return;
        if (!askAboutFile(LOG_TEXT_SHARED_UNUSED, path, &u.sharedUnused)) return;
    }
    if (found == INVALID_FILE_ATTRIBUTES || (found & FILE_ATTRIBUTE_DIRECTORY)) return;
    if (found & FILE_ATTRIBUTE_READONLY) {
        if (!askAboutFile(LOG_TEXT_WRITE_PROTECTED, path, &u.writeProtected)) return;
        SetFileAttributesA(path, found & ~DWORD(FILE_ATTRIBUTE_READONLY));
    }
    if (attributes & LOG_FILE_SELF_REGISTER) unregisterLibrary(path);
    if (attributes & LOG_FILE_FONT) removeFontEntry(path);
    deleteOrDefer(path);
}

bool entryPath(char* out, LogText folder, LogText name) {
    if (composeLogPath(out, MAX_PATH, uninstaller.installFolder, folder, name)) return true;
    ++uninstaller.failures;
    return false;
}

// The Start-menu folders the shell owns: a group folder is removed only below
// one of them, and never one of them itself.
const int START_MENU_FOLDERS[] = {CSIDL_PROGRAMS, CSIDL_STARTMENU, CSIDL_STARTUP, CSIDL_COMMON_PROGRAMS,
                                  CSIDL_COMMON_STARTMENU, CSIDL_COMMON_STARTUP};
constexpr int START_MENU_COUNT = sizeof START_MENU_FOLDERS / sizeof START_MENU_FOLDERS[0];
char startMenu[START_MENU_COUNT][MAX_PATH];
bool startMenuKnown;

void findStartMenuFolders() {
    if (startMenuKnown) return;
    startMenuKnown = true;
    for (int i = 0; i < START_MENU_COUNT; ++i) {
        LPITEMIDLIST list = nullptr;
        startMenu[i][0] = 0;
        if (SHGetSpecialFolderLocation(nullptr, START_MENU_FOLDERS[i], &list) != S_OK || !list) continue;
        if (!SHGetPathFromIDListA(list, startMenu[i])) startMenu[i][0] = 0;
        CoTaskMemFree(list);
        size_t n = strlen(startMenu[i]);
        if (n && startMenu[i][n - 1] == '\\') startMenu[i][n - 1] = 0;
    }
}

// True when folder lies strictly below one of the Start-menu folders.
bool belowStartMenu(const char* folder) {
    size_t n = strlen(folder);
    for (int i = 0; i < START_MENU_COUNT; ++i) {
        size_t m = strlen(startMenu[i]);
        if (m == 0 || n <= m + 1 || folder[m] != '\\') continue;
        if (CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, folder, int(m), startMenu[i], int(m)) == CSTR_EQUAL)
            return true;
    }
    return false;
}

bool isStartMenuFolder(const char* folder) {
    for (int i = 0; i < START_MENU_COUNT; ++i)
        if (startMenu[i][0] && lstrcmpiA(folder, startMenu[i]) == 0) return true;
    return false;
}

}  // namespace

bool anotherInstallationOwns(const char* path) {
    const Uninstaller& u = uninstaller;
    const LogText place = u.log.uninstallerPlace;
    char folder[MAX_PATH], probe[MAX_PATH];
    if (!u.installFolder[0] || !place.length || !copyTruncated(folder, MAX_PATH, path)) return false;
    size_t n = strlen(folder);
    if (n && folder[n - 1] == '\\') folder[n - 1] = 0;
    for (; strlen(folder) > 3; cutLastComponent(folder)) {
        if (lstrcmpiA(folder, u.installFolder) == 0) return false;
        size_t m = strlen(folder);
        if (m + 2 + place.length > MAX_PATH) continue;
        memcpy(probe, folder, m);
        probe[m] = '\\';
        memcpy(probe + m + 1, place.at, place.length);
        probe[m + 1 + place.length] = 0;
        if (GetFileAttributesA(probe) != INVALID_FILE_ATTRIBUTES) return true;
    }
    return false;
}

// A shortcut whose target another installation of the product owns was made
// again by it at the same path: it stays.
bool shortcutIsOurs(const char* link) {
    bool ours = true;
    IShellLinkA* shell = nullptr;
    IPersistFile* file = nullptr;
    WCHAR wide[MAX_PATH];
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shell))))
        return true;
    if (MultiByteToWideChar(CP_ACP, 0, link, -1, wide, MAX_PATH) &&
        SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        char target[MAX_PATH];
        target[0] = 0;
        if (SUCCEEDED(file->Load(wide, STGM_READ)) && SUCCEEDED(shell->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)))
            ours = !target[0] || !anotherInstallationOwns(target);
        file->Release();
    }
    shell->Release();
    return ours;
}

unsigned countSteps(const LogInstallation& i) { return i.files.count + i.shortcuts.count + i.registry.count; }

void removeFiles(const LogInstallation& installation) {
    showProgress(LOG_TEXT_PROGRESS_FILES, "");
    ByteCursor c = makeCursor(installation.files.at, installation.files.size);
    LogFileEntry e;
    char path[MAX_PATH];
    while (nextFileEntry(c, e)) {
        if (e.name.length && entryPath(path, e.folder, e.name)) {
            showProgress(LOG_TEXT_PROGRESS_FILES, path);
            // A desktop shortcut is logged as a file outside the folder.
            if (e.folder.at[0] == '.' || !endsWithIgnoringCase(path, ".lnk") || shortcutIsOurs(path))
                removeFile(path, e.attributes);
        }
        stepProgress();
    }
}

void removeShortcuts(const LogInstallation& installation) {
    if (!installation.shortcuts.count) return;
    showProgress(LOG_TEXT_PROGRESS_SHORTCUTS, "");
    findStartMenuFolders();
    ByteCursor c = makeCursor(installation.shortcuts.at, installation.shortcuts.size);
    LogShortcut s;
    char path[MAX_PATH];
    while (nextShortcut(c, s)) {
        if (entryPath(path, s.folder, s.name) && shortcutIsOurs(path)) {
            showProgress(LOG_TEXT_PROGRESS_SHORTCUTS, path);
            deleteOrDefer(path);
            // The group folder and the levels of the group name above it, while
            // empty, and only inside the Start menu.
            cutLastComponent(path);
            for (int level = 0; level <= s.depth; ++level) {
                if (!belowStartMenu(path) || isStartMenuFolder(path) || !RemoveDirectoryA(path)) break;
                cutLastComponent(path);
            }
        }
        stepProgress();
    }
}

void removeEmptyFolders(const char* folder) {
    const char* base = uninstaller.installFolder;
    int baseLength = int(strlen(base));
    char path[MAX_PATH];
    copyTruncated(path, MAX_PATH, folder);
    if (!baseLength || int(strlen(path)) <= baseLength + 1 ||
        CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, path, baseLength, base, baseLength) != CSTR_EQUAL)
        return;
    while (int(strlen(path)) > baseLength + 1 && path[baseLength] == '\\' && RemoveDirectoryA(path)) cutLastComponent(path);
}

void removeFolders(const LogInstallation& installation) {
    ByteCursor c = makeCursor(installation.files.at, installation.files.size);
    LogFileEntry e;
    char path[MAX_PATH];
    LogText none{"", 0};
    while (nextFileEntry(c, e)) {
        bool relative = e.folder.at[0] == '.';
        if (relative) {
            // Sub-folders that the installation made for its files and folders.
            if (entryPath(path, e.folder, none)) removeEmptyFolders(path);
        } else if (!e.name.length && entryPath(path, e.folder, none)) {
            // An absolute folder record: that folder alone, when empty.
            RemoveDirectoryA(path);
        }
    }
    // The folders the installation made, deepest first, each while empty.
    c = makeCursor(installation.createdFolders.at, installation.createdFolders.size);
    LogText folder;
    while (nextCreatedFolder(c, folder))
        if (copyText(path, MAX_PATH, folder)) RemoveDirectoryA(path);
}

bool installFolderIsOurs() {
    const UninstallLog& log = uninstaller.log;
    char path[MAX_PATH];
    for (int i = 0; i < log.installationCount; ++i) {
        // A log from before the record was written: its folder goes when empty, as it always did.
        if (!log.installations[i].foldersLogged) return true;
        ByteCursor c = makeCursor(log.installations[i].createdFolders.at, log.installations[i].createdFolders.size);
        LogText folder;
        while (nextCreatedFolder(c, folder))
            if (copyText(path, MAX_PATH, folder) && lstrcmpiA(path, uninstaller.installFolder) == 0) return true;
    }
    return false;
}

void removeInstallFolder() {
    const char* folder = uninstaller.installFolder;
    // Never a drive root ("C:" or "C:\\"), nor a folder that was there before.
    if (strlen(folder) > 3 && installFolderIsOurs()) RemoveDirectoryA(folder);
}
