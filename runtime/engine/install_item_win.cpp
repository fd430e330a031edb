// File installation, one item per call: each file is decoded into a ".$$A"
// file beside its destination, checked, and only then put in place.
#include "runtime/engine/install_item_win.h"

#include <windows.h>

#include "format/byte_order.h"
#include "runtime/base/buffers.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/fonts_win.h"
#include "runtime/engine/journal_win.h"
#include "runtime/engine/shortcuts_win.h"
#include "runtime/engine/install_loop_win.h"
#include "runtime/engine/item_list.h"
#include "runtime/base/path_logic.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/base/message_pump_win.h"
#include "runtime/package/language.h"
#include "runtime/package/stream_decoder_win.h"
#include "runtime/package/volume_reader_win.h"
#include "runtime/engine/deferred_replace_win.h"
#include "runtime/text/message_box_win.h"
#include "runtime/uninstall_log/log_writer_win.h"
#include "runtime/base/bounded_text.h"
#include "runtime/engine/own_state.h"

const InstallHost* installHost;

namespace {

constexpr char TEMPORARY_EXTENSION[] = ".$$A";
constexpr uint32_t COMPARE_BUFFER = 16384;
constexpr uint32_t COMPARE_CHUNK = 8192;
constexpr const char SHARED_DLLS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

enum Step { STEP_STOP = INSTALL_STEP_STOP, STEP_DONE = INSTALL_STEP_DONE, STEP_SKIP = 2 };

bool isDenied(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

void finishItem(uint8_t* item, unsigned percent) {
    makeDesktopShortcut(item);
    if (installHost && installHost->showPercent) installHost->showPercent(percent);
}

void fail(int code, const char* named) {
    ownOutcome().installResult = code;
    copyTruncated(startupState().errorFileName, PATH_CAPACITY, named);
}

// The folder of workPath (without its last backslash, except at a drive
// root) is already the current directory: createFolderChain would only enter
// the same levels again and end there.
bool standsInItemFolder() {
    char current[PATH_CAPACITY];
    DWORD n = GetCurrentDirectoryA(PATH_CAPACITY, current);
    if (n == 0 || n >= PATH_CAPACITY) return false;
    const char* path = startupState().workPath;
    const char* cut = lastComponent(path);
    size_t length = size_t(cut - path);
    if (length > 3 && path[length - 1] == '\\') length -= 1;
    return length == n && memcmp(current, path, length) == 0;
}

// Creates the temporary file beside workPath under the first name that no file
// holds yet, in itemTempPath. Creating with CREATE_NEW is the probe itself, so
// a free name costs one look-up; only a collision asks what is there. The
// invalid handle (itemTempPath empty, the failure recorded) when none can be made.
HANDLE createTemporaryFile() {
    char* temp = ownEngine().itemTempPath;
    if (!copyText(temp, PATH_CAPACITY, startupState().workPath) || !replaceExtension(temp, PATH_CAPACITY, TEMPORARY_EXTENSION)) {
        fail(MSG_CANNOT_CREATE, startupState().workPath);
        temp[0] = 0;
        return INVALID_HANDLE_VALUE;
    }
    bool chainMade = false;
    for (;;) {
        // DELETE: the finished file is renamed through this handle (renameOpenFile).
        DWORD access = GENERIC_WRITE | (startupState().isWindowsNT ? DELETE : 0);
        HANDLE file = CreateFileA(temp, access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            journalTemporaryFile(temp);
            return file;
        }
        DWORD error = GetLastError();
        if (error == ERROR_PATH_NOT_FOUND && !chainMade) {
            // The folder went away since it was last entered: made again.
            chainMade = true;
            createFolderChain(startupState().workPath);
            continue;
        }
        bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                     GetFileAttributesA(temp) != INVALID_FILE_ATTRIBUTES;
        if (!taken) {
            fail(MSG_CANNOT_CREATE, temp);
            temp[0] = 0;
            return INVALID_HANDLE_VALUE;
        }
        if (!advanceTemporaryName(temp)) {
            // Every name up to ".$$Z" is taken: none of them is ours to delete.
            fail(MSG_CANNOT_CREATE, temp);
            temp[0] = 0;
            return INVALID_HANDLE_VALUE;
        }
    }
}

// A cancel: the user's, which the host reports once it has run, or the
// reader closed by one (its disk prompt declined).
bool cancelled() {
    return !volumeCursor().installRunning || (installHost && installHost->cancelled && installHost->cancelled());
}

// Decodes the item's stream into the open temporary file. STEP_DONE on
// success; a cancel stops without a failure code.
int decodeInto(HANDLE temp, const uint8_t* item, uint32_t* size, uint32_t* sum) {
    int seek = seekPackageData(itemDataOffset(item));
    if (seek != 0) {
        ownOutcome().installResult = seek;
        return STEP_STOP;
    }
    // The reader moves this handle on, and its own with it, from volume to volume.
    HANDLE volume = volumeCursor().volumeHandle;
    int decoded = decodeStreamToFile(temp, &volume, itemPackedSize(item), size, sum);
    if (cancelled()) return STEP_STOP;
    // The next volume missing in the middle of an item is a missing volume,
    // as it is where an item starts, not a damaged package.
    if (decoded != 0 && volumeCursor().volumeHandle == INVALID_HANDLE_VALUE) {
        fail(MSG_FILE_CORRUPT, startupState().volumePath);
        return STEP_STOP;
    }
    if (decoded != 0) {
        fail(MSG_DAMAGED_PACKAGE, startupState().workPath);
        return STEP_STOP;
    }
    return STEP_DONE;
}

void setTimes(HANDLE file, const uint8_t* item) {
    uint32_t t[6];
    if (!itemFileTimes(item, t)) return;
    FILETIME created = {t[0], t[1]}, accessed = {t[2], t[3]}, written = {t[4], t[5]};
    SetFileTime(file, &created, &accessed, &written);
}

void defer(uint8_t* item, const char* tempPath) {
    if (scheduleReplace(startupState().workPath, tempPath)) {
        ownOutcome().restartRequired = true;
        setItemStatus(item, STATUS_DEFERRED);
        journalRecord(JOURNAL_DEFERRED, 0, tempPath);
    } else {
        // Never to be replaced: a failure, and the temporary file goes.
        setItemStatus(item, STATUS_ACCESS_DENIED);
    }
}

// What undoing the item's file must also undo beside the file itself.
uint8_t journalDetail(const uint8_t* item) {
    return (itemKind(item) == DEST_FONTS ? JOURNAL_FONT : 0) |
           ((itemFlags(item) & ITEM_SELF_REGISTER) && isSelfRegisteringLibrary(startupState().workPath) ? JOURNAL_SELF_REGISTER
                                                                                                : 0);
}

// A new file at workPath: its status, and the journal entry that undoes it.
void takeNewFile(uint8_t* item) {
    setItemStatus(item, STATUS_INSTALLED);
    journalRecord(JOURNAL_CREATED, journalDetail(item), startupState().workPath);
}

// One item from the cursor: STEP_DONE, STEP_STOP or STEP_SKIP.
int processItem(uint8_t* item, uint16_t inputStatus, HANDLE* temp) {
    uint32_t flags = itemFlags(item);
    uint32_t kind = itemKind(item);
    // Resolution reports no destination in use: a locked one shows itself when
    // replaceFile is denied, and settleLockedFile decides there.
    resolveDestination(item);
    if (resolutionFault()) {
        reportResolutionFault(item);
        return STEP_STOP;
    }
    if (!startupState().workPath[0]) return STEP_SKIP;

    bool uninstaller = (inputStatus & UNINSTALLER_ITEM) != 0;
    if (uninstaller) {
        copyTruncated(startupState().uninstallerPath, PATH_CAPACITY, startupState().workPath);
        // Without the uninstaller's program there is nothing to install here
        // and nothing to receive the log.
        if (!packageState().uninstallerImage || packageState().uninstallerImageSize == 0) {
            startupState().uninstallerPath[0] = 0;
            return STEP_SKIP;
        }
        // Appending or not, the carried uninstaller takes the place of an
        // earlier one and keeps its log (carryEarlierLog below).
    }
    // Preparation kept an existing file here; only its shortcuts remain to be made.
    bool kept = (flags & ITEM_KEPT_EXISTING) != 0;
    if ((flags & ITEM_ONLY_IF_ABSENT) && !kept && opensForReading(startupState().workPath)) return STEP_SKIP;

    unsigned percent = unsigned(100u * uint32_t(ownEngine().itemIndex + 1) / packageState().currentItemCount);
    if (flags & ITEM_NOT_COPIED) {
        finishItem(item, percent);
        return STEP_DONE;
    }
    if (flags & ITEM_FOLDER) {
        createFolderChain(startupState().workPath);
        finishItem(item, percent);
        return STEP_DONE;
    }

    ownOutcome().installResult = 0;
    if (getText(GROUP_PROGRESS, PROGRESS_FILE)[0] && installHost && installHost->showFile) {
        installHost->showFile(startupState().workPath);
        // The reader lets the interface run by the clock, which a small file may
        // never reach: the new name is shown, and a click answered, before copying.
        pumpMessages();
        if (cancelled()) return STEP_STOP;   // cancelled there
    }
    if ((flags & ITEM_SELF_REGISTER) && isSelfRegisteringLibrary(startupState().workPath) && opensForReading(startupState().workPath))
        callRegistrationEntry(0);
    // Consecutive items mostly share a folder; a folder removed meanwhile
    // shows itself when the temporary file cannot be created.
    if (!standsInItemFolder()) createFolderChain(startupState().workPath);

    *temp = createTemporaryFile();
    if (*temp == INVALID_HANDLE_VALUE) return STEP_STOP;
    bool renamed = false;

    if (uninstaller) {
        int written = writeExact(*temp, packageState().uninstallerImage, packageState().uninstallerImageSize);
        if (written != WRITE_DONE) {
            DWORD error = GetLastError();
            bool full = written == WRITE_SHORT || error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
            fail(full ? MSG_DISK_FULL : MSG_CANNOT_WRITE, startupState().workPath);
            return STEP_STOP;
        }
        if (decodeInto(*temp, item, nullptr, nullptr) != STEP_DONE) return STEP_STOP;
        carryEarlierLog(*temp, startupState().workPath);
        closeFile(*temp);
        *temp = INVALID_HANDLE_VALUE;
    } else {
        uint32_t size = 0, sum = 0;
        if (decodeInto(*temp, item, &size, &sum) != STEP_DONE) return STEP_STOP;
        if (flags & ITEM_SET_TIMES) setTimes(*temp, item);
        if ((size != itemFileSize(item) || sum != itemChecksum(item)) && !confirmDataError()) return STEP_STOP;
        // A new file takes its name at once; anything else goes through replaceFile.
        renamed = startupState().isWindowsNT && kind != DEST_FONTS && renameOpenFile(*temp, startupState().workPath);
        closeFile(*temp);
        *temp = INVALID_HANDLE_VALUE;
    }

    bool locked = false;
    if (kind == DEST_FONTS && findExistingFile(startupState().workPath, nullptr, nullptr)) {
        removeFont(startupState().workPath);
        locked = isFileLocked(startupState().workPath) != 0;
    }
    if (renamed) takeNewFile(item);
    else if (locked) defer(item, ownEngine().itemTempPath);
    else replaceFile(item, ownEngine().itemTempPath);
    if (itemStatus(item) == STATUS_ACCESS_DENIED) {
        fail(MSG_ACCESS_DENIED, startupState().workPath);
        return STEP_STOP;
    }
    if (ownOutcome().installResult != 0) return STEP_STOP;

    ownEngine().itemTempPath[0] = 0;
    if (uninstaller) setItemStatus(item, 0);
    if (kind != DEST_INSTALL_PATH && (flags & ITEM_SHARED)) addSharedReference();
    if (kind == DEST_FONTS) installFont(startupState().workPath);
    if (flags & ITEM_SCREEN_SAVER) ownEngine().screenSaverItem = item;
    finishItem(item, percent);
    return STEP_DONE;
}

}  // namespace

int installNextItem() {
    HANDLE temp = INVALID_HANDLE_VALUE;
    int result = STEP_STOP;
    ownEngine().itemTempPath[0] = 0;
    const uint8_t* end = itemListEnd();
    for (;;) {
        ownEngine().itemIndex += 1;
        if (ownEngine().itemIndex < 0 || uint32_t(ownEngine().itemIndex) >= packageState().currentItemCount || !ownEngine().itemCursor ||
            ownEngine().itemCursor >= end) {
            result = STEP_STOP;
            break;
        }
        uint8_t* item = ownEngine().itemCursor;
        ownEngine().itemCursor = nextItem(item, end);
        uint16_t inputStatus = itemStatus(item);
        setItemStatus(item, 0);
        result = processItem(item, inputStatus, &temp);
        if (result != STEP_SKIP) break;
    }
    if (temp != INVALID_HANDLE_VALUE) closeFile(temp);
    if (result == STEP_STOP && ownEngine().itemTempPath[0]) DeleteFileA(ownEngine().itemTempPath);
    return result;
}

void replaceFile(uint8_t* item, const char* tempPath) {
    setItemStatus(item, STATUS_ACCESS_DENIED);
    const char* destination = startupState().workPath;
    uint8_t detail = journalDetail(item);
    // A rename refuses an existing destination, so it succeeds exactly when
    // there was nothing to replace: a new file costs no look-up of a name that
    // is not there (on Wine each such look-up scans the folder).
    if (MoveFileA(tempPath, destination)) {
        takeNewFile(item);
        return;
    }
    DWORD attributes = GetFileAttributesA(destination);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    // The old file is not deleted but kept aside under the next temporary
    // name, read-only or not, until the installation has finished: a failure
    // puts it back. A file in use refuses the rename as it would the delete.
    char aside[PATH_CAPACITY];
    copyTruncated(aside, sizeof aside, tempPath);
    for (;;) {
        if (!advanceTemporaryName(aside)) return;
        if (MoveFileA(destination, aside)) break;
        DWORD error = GetLastError();
        if (isDenied(error)) {
            settleLockedFile(item, tempPath);
            return;
        }
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return;
    }
    if (!MoveFileA(tempPath, destination)) {
        MoveFileA(aside, destination);
        return;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        DWORD now = GetFileAttributesA(destination);
        if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(destination, now | FILE_ATTRIBUTE_READONLY);
    }
    setItemStatus(item, STATUS_UPDATED);
    journalRecord(JOURNAL_REPLACED, detail, destination, aside);
}

void settleLockedFile(uint8_t* item, const char* tempPath) {
    bool identical = false;
    HANDLE destination = openFile(startupState().workPath, FILE_READ);
    if (destination != INVALID_HANDLE_VALUE) {
        uint32_t left = fileLength(destination);
        HANDLE fresh = INVALID_HANDLE_VALUE;
        uint8_t* buffer = nullptr;
        if (left == itemFileSize(item) && (fresh = openFile(tempPath, FILE_READ)) != INVALID_HANDLE_VALUE &&
            allocateBuffer(COMPARE_BUFFER, &buffer)) {
            identical = true;
            while (left > 0 && identical) {
                uint32_t n = left < COMPARE_CHUNK ? left : COMPARE_CHUNK;
                identical = readExact(destination, buffer, n) == 0 && readExact(fresh, buffer + COMPARE_CHUNK, n) == 0 &&
                            memcmp(buffer, buffer + COMPARE_CHUNK, n) == 0;
                left -= n;
            }
        }
        releaseBuffer(&buffer);
        if (fresh != INVALID_HANDLE_VALUE) closeFile(fresh);
        closeFile(destination);
    }
    if (identical) {
        DeleteFileA(tempPath);
        setItemStatus(item, STATUS_UPDATED);
        return;
    }
    defer(item, tempPath);
}

int confirmDataError() {
    if (startupState().ignoreDataErrors) return 1;
    char* buffer = nullptr;
    bool yes = false;
    // A silent run has nobody to answer: the data error ends it.
    if (!packageState().silentMode && allocateBuffer(ERROR_MESSAGE_CAPACITY, &buffer)) {
        substitutePlaceholder(buffer, ERROR_MESSAGE_CAPACITY, getText(GROUP_MESSAGES, MSG_DATA_ERROR), "%s", startupState().workPath);
        yes = showMessage(buffer, MB_YESNO | MB_ICONQUESTION) == IDYES;
        releaseBuffer(&buffer);
    }
    if (yes) return 1;
    fail(MSG_CHECKSUM_ERROR, startupState().workPath);
    return 0;
}

void addSharedReference() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, 0, KEY_ALL_ACCESS | registryView(), &key) != ERROR_SUCCESS) return;
    uint8_t value[4] = {0, 0, 0, 0};
    DWORD type = 0, size = sizeof value;
    bool made = RegQueryValueExA(key, startupState().workPath, nullptr, &type, value, &size) != ERROR_SUCCESS;
    if (!made) {
        putU32(value, getU32(value) + 1);
    } else {
        putU32(value, 1);
        type = REG_DWORD;
        size = sizeof value;
    }
    if (RegSetValueExA(key, startupState().workPath, 0, type, value, size) == ERROR_SUCCESS)
        journalRecord(JOURNAL_SHARED, made ? JOURNAL_NEW_VALUE : 0, startupState().workPath);
    RegCloseKey(key);
}

void lowerSharedReference(const char* path, bool madeValue) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, 0, KEY_ALL_ACCESS | registryView(), &key) != ERROR_SUCCESS) return;
    uint8_t value[4] = {0, 0, 0, 0};
    DWORD type = 0, size = sizeof value;
    if (madeValue) {
        RegDeleteValueA(key, path);
    } else if (RegQueryValueExA(key, path, nullptr, &type, value, &size) == ERROR_SUCCESS && getU32(value) > 0) {
        putU32(value, getU32(value) - 1);
        RegSetValueExA(key, path, 0, type, value, size);
    }
    RegCloseKey(key);
}

void callRegistrationEntry(int registerIt) {
    HMODULE library = LoadLibraryA(startupState().workPath);
    if (reinterpret_cast<UINT_PTR>(library) < 32) return;
    typedef HRESULT(WINAPI * Entry)();
    Entry entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(
        GetProcAddress(library, registerIt ? "DllRegisterServer" : "DllUnregisterServer")));
    if (entry) entry();
    FreeLibrary(library);
}
