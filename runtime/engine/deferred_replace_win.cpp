// Pending renames: MoveFileExA on Windows NT, WININIT.INI on the 95 family.
#include "runtime/engine/deferred_replace_win.h"

#include <windows.h>

#include "runtime/base/buffers.h"
#include "runtime/base/path_logic.h"
#include "runtime/base/wininit_text.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/state/installer_state_win.h"

namespace {

constexpr const char RENAME_SECTION[] = "Rename";

// The 8.3 form, which WININIT.INI's real-mode processing needs; a path that
// has none (it does not exist) is used as it is.
void shortForm(const char* path, char* out) {
    DWORD n = GetShortPathNameA(path, out, PATH_CAPACITY);
    if (n == 0 || n >= PATH_CAPACITY) copyTruncated(out, PATH_CAPACITY, path);
}

bool iniPath(char* out) {
    UINT n = GetWindowsDirectoryA(out, PATH_CAPACITY);
    if (n == 0 || n >= PATH_CAPACITY) return false;
    return appendText(out, PATH_CAPACITY, "\\WININIT.INI" + (out[n - 1] == '\\'));
}

// Writes the profile and makes the system put its cached copy on disk.
bool writeRenameEntry(const char* key, const char* value, const char* ini) {
    bool written = WritePrivateProfileStringA(RENAME_SECTION, key, value, ini) != 0;
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini);
    return written;
}

// Turns the placeholder key of the deletion just written into NUL.
bool markDeletion(const char* ini, const char* shortSource) {
    HANDLE file = openFile(ini, FILE_READ_WRITE);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool marked = false;
    uint32_t length = fileLength(file);
    uint8_t* text = nullptr;
    if (length > 4 && length < 0x7FFFFFFF - 512 && allocateZeroed(length + 512, &text) &&
        readExact(file, text, length) == 0 && markDeletionEntry(text, length, shortSource)) {
        marked = seekTo(file, 0) == 0 && writeExact(file, text, length) == 0;
    }
    releaseBuffer(&text);
    closeFile(file);
    return marked;
}

}  // namespace

bool scheduleReplace(const char* target, const char* source) {
    if (startupState().isWindowsNT)
        return MoveFileExA(source, target,
                           target ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT
                                  : MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
    char ini[PATH_CAPACITY];
    char shortSource[PATH_CAPACITY];
    if (!iniPath(ini)) return false;
    shortForm(source, shortSource);
    if (target) {
        char shortTarget[PATH_CAPACITY];
        shortForm(target, shortTarget);
        return writeRenameEntry(shortTarget, shortSource, ini);
    }
    if (!writeRenameEntry(DELETION_PLACEHOLDER, shortSource, ini)) return false;
    return markDeletion(ini, shortSource);
}
