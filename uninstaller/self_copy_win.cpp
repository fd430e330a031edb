// The uninstaller's own file: reading the log behind its image, the temporary
// copy that finishes the removal, and deletions left to the next restart.
#include "uninstaller/self_copy_win.h"

#include <windows.h>

#include "runtime/base/wininit_text.h"

#include "runtime/base/bounded_text.h"
#include "uninstaller/uninstaller_win.h"
#include "uninstaller/removal_win.h"

namespace {

constexpr DWORD MAX_OWN_FILE = 64u << 20;

bool readWhole(const char* path, uint8_t** bytes, DWORD* size) {
    DWORD share = FILE_SHARE_READ | (uninstaller.isWindowsNT ? FILE_SHARE_DELETE : 0);
    HANDLE file = CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0, length = GetFileSize(file, &high), got = 0;
    bool ok = high == 0 && length != INVALID_FILE_SIZE && length <= MAX_OWN_FILE;
    uint8_t* data = ok ? static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, length ? length : 1)) : nullptr;
    ok = data && ReadFile(file, data, length, &got, nullptr) && got == length;
    CloseHandle(file);
    if (!ok) {
        if (data) HeapFree(GetProcessHeap(), 0, data);
        return false;
    }
    *bytes = data;
    *size = length;
    return true;
}

bool copyTexts() {
    const UninstallLog& log = uninstaller.log;
    DWORD total = 0;
    for (int i = 0; i < LOG_TEXT_COUNT; ++i) total += log.texts[i].length + 1u;
    char* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, total));
    if (!block) return false;
    for (int i = 0; i < LOG_TEXT_COUNT; ++i) {
        memcpy(block, log.texts[i].at, log.texts[i].length);
        block[log.texts[i].length] = 0;
        uninstaller.texts[i] = block;
        block += log.texts[i].length + 1u;
    }
    return true;
}

// The long form, so that the place below the installation folder matches
// even when the program was started through its short name.
void longForm(const char* path, char* out) {
    typedef DWORD(WINAPI * LongPathName)(LPCSTR, LPSTR, DWORD);
    copyTruncated(out, MAX_PATH, path);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    LongPathName get = kernel ? reinterpret_cast<LongPathName>(GetProcAddress(kernel, "GetLongPathNameA")) : nullptr;
    char full[MAX_PATH];
    if (get) {
        DWORD n = get(path, full, MAX_PATH);
        if (n && n < MAX_PATH) copyTruncated(out, MAX_PATH, full);
    }
}

// The path an installation recorded for the uninstaller, in its long form,
// is the uninstaller's own (also in its long form).
bool standsWhereInstalled(const char* self, LogText recorded) {
    char path[MAX_PATH], full[MAX_PATH];
    if (recorded.length >= MAX_PATH) return false;
    memcpy(path, recorded.at, recorded.length);
    path[recorded.length] = 0;
    longForm(path, full);
    return lstrcmpiA(full, self) == 0;
}

bool sameBytes(const char* path) {
    uint8_t* other = nullptr;
    DWORD size = 0;
    if (!readWhole(path, &other, &size)) return false;
    bool same = size == uninstaller.imageSize && memcmp(other, uninstaller.image, size) == 0;
    HeapFree(GetProcessHeap(), 0, other);
    return same;
}

}  // namespace

bool readOwnFile(const char* path) { return readWhole(path, &uninstaller.image, &uninstaller.imageSize); }

int loadLog(const char* originalPath) {
    Uninstaller& u = uninstaller;
    size_t start = peImageEnd(u.image, u.imageSize);
    int rc = start ? readUninstallLog(u.image + start, u.imageSize - start, &u.log) : LOG_TRUNCATED;
    if (start && u.log.textsRead && !copyTexts()) return EXIT_NO_MEMORY;
    if (rc != LOG_OK) return EXIT_INVALID_LOG;
    u.installFolder[0] = 0;
    char original[MAX_PATH];
    longForm(originalPath, original);
    // A copy anywhere else would take that folder's files for the product's:
    // it removes nothing.
    for (int i = 0; i < u.log.installationCount; ++i)
        if (!standsWhereInstalled(original, u.log.installations[i].installedAt)) return EXIT_INVALID_LOG;
    if (u.log.uninstallerPlace.length && !installFolderFromPlace(u.installFolder, MAX_PATH, original, u.log.uninstallerPlace))
        u.installFolder[0] = 0;
    // "." records are relative to the folder the uninstaller was installed in;
    // started from anywhere else, the log cannot say what they name.
    if (u.log.relativeRecords && !u.installFolder[0]) return EXIT_INVALID_LOG;
    return EXIT_REMOVED;
}

bool handOverToCopy() {
    Uninstaller& u = uninstaller;
    char folder[MAX_PATH], copy[MAX_PATH], line[3 * MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH || !GetTempFileNameA(folder, "pvu", 0, copy)) return false;
    HANDLE file = CreateFileA(copy, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, u.image, u.imageSize, &written, nullptr) &&
              written == u.imageSize;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    line[0] = '"';
    copyTruncated(line + 1, MAX_PATH, copy);
    size_t at = strlen(line);
    line[at++] = '"';
    line[at++] = ' ';
    ok = ok && formatFinishArguments(line + at, sizeof line - at, GetCurrentProcessId(), u.selfPath, u.restartNeeded,
                                     u.arguments.quiet);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (ok && CreateProcessA(copy, line, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }
    DeleteFileA(copy);
    return false;
}

int finishFromCopy() {
    Uninstaller& u = uninstaller;
    u.arguments.quiet = true;
    if (HANDLE original = OpenProcess(SYNCHRONIZE, FALSE, u.arguments.waitForProcess)) {
        WaitForSingleObject(original, 60000);
        CloseHandle(original);
    }
    if (!readOwnFile(u.selfPath) || loadLog(u.arguments.originalPath) != EXIT_REMOVED) return EXIT_INVALID_LOG;
    // Only an exact copy of this file is removed: the switch cannot be turned
    // against any other file.
    const char* original = u.arguments.originalPath;
    if (sameBytes(original)) {
        bool deleted = false;
        for (int attempt = 0; attempt < 50 && !deleted; ++attempt) {
            deleted = DeleteFileA(original) != 0;
            if (!deleted) Sleep(100);
        }
        if (!deleted && deleteAtRestart(original)) u.restartNeeded = true;
    }
    for (int i = u.log.installationCount - 1; i >= 0; --i) removeFolders(u.log.installations[i]);
    if (u.installFolder[0]) {
        char folder[MAX_PATH];
        copyTruncated(folder, MAX_PATH, original);
        char* last = nullptr;
        for (char* p = folder; *p; p = CharNextA(p))
            if (*p == '\\') last = p;
        if (last) *last = 0;
        removeEmptyFolders(folder);
        removeInstallFolder();
        if ((u.restartNeeded || u.arguments.restartPending) && u.isWindowsNT &&
            GetFileAttributesA(u.installFolder) != INVALID_FILE_ATTRIBUTES && installFolderIsOurs())
            deleteAtRestart(u.installFolder);
    }
    // Now that the uninstaller and its folder are gone, the folders above them.
    for (int i = u.log.installationCount - 1; i >= 0; --i) removeFolders(u.log.installations[i]);
    deleteAtRestart(u.selfPath);
    return EXIT_REMOVED;
}

bool deleteAtRestart(const char* path) {
    if (uninstaller.isWindowsNT) return MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
    // The 95 family: a NUL line in WININIT.INI's [Rename] section, written
    // under a placeholder key because the profile functions allow one NUL key.
    char ini[MAX_PATH], shortPath[MAX_PATH];
    UINT n = GetWindowsDirectoryA(ini, MAX_PATH - 14);
    if (n == 0 || n >= MAX_PATH - 14) return false;
    copyTruncated(ini + n, MAX_PATH - n, ini[n - 1] == '\\' ? "WININIT.INI" : "\\WININIT.INI");
    DWORD s = GetShortPathNameA(path, shortPath, MAX_PATH);
    if (s == 0 || s >= MAX_PATH) copyTruncated(shortPath, MAX_PATH, path);
    if (!WritePrivateProfileStringA("Rename", DELETION_PLACEHOLDER, shortPath, ini)) return false;
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini);
    uint8_t* text = nullptr;
    DWORD size = 0;
    if (!readWhole(ini, &text, &size)) return false;
    bool marked = markDeletionEntry(text, size, shortPath);
    if (marked) {
        HANDLE file = CreateFileA(ini, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD written = 0;
        marked = file != INVALID_HANDLE_VALUE && WriteFile(file, text, size, &written, nullptr) && written == size;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    HeapFree(GetProcessHeap(), 0, text);
    return marked;
}
