// The machine's values of the path variables.
#include <windows.h>
#include <string.h>

#include "runtime/base/string_scan.h"

#include "runtime/base/buffers.h"
#include "runtime/package/path_variables.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/base/bounded_text.h"

namespace {

bool systemFolder(UINT (WINAPI* get)(LPSTR, UINT), char* value, size_t capacity) {
    UINT n = get(value, UINT(capacity));
    if (n == 0 || n >= capacity) value[0] = 0;
    return true;
}

bool currentVersionValue(const char* name, char* value, size_t capacity) {
    HKEY key;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", &key) != ERROR_SUCCESS)
        return false;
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

bool machineValue(void*, PathVariable variable, char* value, size_t capacity) {
    switch (variable) {
    case VAR_WINDOWS: return systemFolder(GetWindowsDirectoryA, value, capacity);
    case VAR_SYSTEM: return systemFolder(GetSystemDirectoryA, value, capacity);
    case VAR_PROGRAM_FILES: return currentVersionValue("ProgramFilesDir", value, capacity);
    case VAR_COMMON_FILES: return currentVersionValue("CommonFilesDir", value, capacity);
    case VAR_INSTALL_DIR: copyValue(value, capacity, startupState().destinationDir); return true;
    case VAR_SOURCE_DIR:
        copyValue(value, capacity, startupState().packagePath);
        if (char* cut = findLastChar(value, '\\')) *cut = 0;
        return true;
    case VAR_DATE: {
        SYSTEMTIME now;
        GetLocalTime(&now);
        formatUnsigned(value, unsigned(now.wYear) * 10000 + now.wMonth * 100 + now.wDay);
        return true;
    }
    default: value[0] = 0; return true;
    }
}

}  // namespace

size_t expandPathVariables(char* dst, const char* src, size_t dstSize) {
    char* work = nullptr;
    if (!allocateZeroed(PATH_WORK_CAPACITY, &work)) {
        size_t length = strlen(src);
        if (dst && dstSize) {
            if (dst != src) copyTruncated(dst, dstSize, src);
            else if (length >= dstSize) dst[dstSize - 1] = 0;
        }
        return length;
    }
    size_t length = expandPathVariablesWith(dst, src, dstSize, work, PATH_WORK_CAPACITY, machineValue, nullptr);
    releaseBuffer(&work);
    return length;
}
