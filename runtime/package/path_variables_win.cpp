// The machine's values of the path variables.
#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include "runtime/base/string_scan.h"

#include "runtime/base/buffers.h"
#include "runtime/package/path_variables.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/base/bounded_text.h"

namespace {

// 64-bit Windows (7 and later, and Wine) names its own Program Files to a
// 32-bit program in this environment variable; 32-bit Windows has none.
bool nativeProgramFiles(char* value, size_t capacity) {
    DWORD n = GetEnvironmentVariableA("ProgramW6432", value, DWORD(capacity));
    // On success n excludes the terminator; when the buffer is too small it is the size required,
    // so n < capacity rejects a value that did not fit.
    return n && n < capacity;
}

// Succeeds even when the call fails, with an empty value: the token then disappears from the path
// instead of staying in it.
bool systemFolder(UINT (WINAPI* get)(LPSTR, UINT), char* value, size_t capacity) {
    UINT n = get(value, UINT(capacity));
    if (n == 0 || n >= capacity) value[0] = 0;
    return true;
}

constexpr const char* CURRENT_VERSION = "Software\\Microsoft\\Windows\\CurrentVersion";

bool currentVersionValue(const char* name, char* value, size_t capacity) {
    HKEY key;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, CURRENT_VERSION, &key) != ERROR_SUCCESS)
        return false;
    // One byte is held back because registry strings may be stored without a terminator; the zero
    // written below then always has room.
    DWORD size = DWORD(capacity - 1);
    bool ok = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!ok) return false;
    value[size < capacity ? size : capacity - 1] = 0;
    return true;
}

void copyValue(char* value, size_t capacity, const char* text) {
    if (text) copyTruncated(value, capacity, text);
    else value[0] = 0;
}

// The user's own programs folder, %LOCALAPPDATA%\Programs.
bool userPrograms(char* value, size_t capacity) {
    LPITEMIDLIST list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_LOCAL_APPDATA, &list) != S_OK || !list) return false;
    // This call takes no capacity and may write MAX_PATH characters, so value must hold at least
    // 260, as PATH_VALUE_CAPACITY does.
    bool found = SHGetPathFromIDListA(list, value);
    // The shell allocated the list and the caller owns it; freeing it before the test covers both
    // outcomes.
    CoTaskMemFree(list);
    if (!found) return false;
    appendBackslash(value, capacity);
    return appendText(value, capacity, "Programs");
}

// False keeps the token in the output, while true with an empty value removes it.
bool machineValue(void*, PathVariable variable, char* value, size_t capacity) {
    switch (variable) {
    case VAR_WINDOWS: return systemFolder(GetWindowsDirectoryA, value, capacity);
    case VAR_SYSTEM: return systemFolder(GetSystemDirectoryA, value, capacity);
    case VAR_PROGRAM_FILES:
        // Programs of a per-user installation go where that user may write.
        if (packageState().perUser) return userPrograms(value, capacity);
        // loadProductTarget sets wideView for an x64 product on 64-bit Windows, so its record must
        // precede the paths that depend on it. Without the environment variable the registry value
        // below serves.
        if (packageState().wideView && nativeProgramFiles(value, capacity)) return true;
        return currentVersionValue("ProgramFilesDir", value, capacity);
    case VAR_COMMON_FILES: return currentVersionValue("CommonFilesDir", value, capacity);
    case VAR_USER_PROGRAMS: return userPrograms(value, capacity);
    case VAR_INSTALL_DIR: copyValue(value, capacity, startupState().destinationDir); return true;
    case VAR_SOURCE_DIR:
        copyValue(value, capacity, startupState().packagePath);
        // Cuts the file name and its separator: "D:\setup\a.exe" gives "D:\setup".
        if (char* cut = findLastChar(value, '\\')) *cut = 0;
        return true;
    case VAR_DATE: {
        SYSTEMTIME now;
        GetLocalTime(&now);
        // Year, month and day as one number that keeps its leading zeros: 7 March 2024 is 20240000
        // + 300 + 7 = 20240307.
        formatUnsigned(value, unsigned(now.wYear) * 10000 + now.wMonth * 100 + now.wDay);
        return true;
    }
    default: value[0] = 0; return true;
    }
}

}  // namespace

bool machineWritable() {
    HKEY key;
    // Asks for write access without writing; whether the open succeeds is the answer.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, CURRENT_VERSION, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// With no buffer the call returns the size the value needs, or 0 when the variable does not exist.
bool onWindows64() { return GetEnvironmentVariableA("ProgramW6432", nullptr, 0) != 0; }

size_t expandPathVariables(char* dst, const char* src, size_t dstSize) {
    char* work = nullptr;
    // Without the work buffer the text is passed on unexpanded, tokens included, still cut to
    // dstSize and with its full length returned.
    if (!allocateZeroed(PATH_WORK_CAPACITY, &work)) {
        size_t length = strlen(src);
        if (dst && dstSize) {
            // When dst is src the text is already in place and at most needs cutting.
            if (dst != src) copyTruncated(dst, dstSize, src);
            else if (length >= dstSize) dst[dstSize - 1] = 0;
        }
        return length;
    }
    size_t length = expandPathVariablesWith(dst, src, dstSize, work, PATH_WORK_CAPACITY, machineValue, nullptr);
    releaseBuffer(&work);
    return length;
}
