// Installation preparation: the destination checked once more, the copy
// decision for every file item, and the package opened at its data area.
#include <windows.h>
#include <string.h>

#include "format/byte_order.h"
#include "runtime/base/buffers.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/item_list.h"
#include "runtime/base/path_logic.h"
#include "runtime/engine/version_library_win.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/package/language.h"
#include "runtime/text/message_box.h"
#include "runtime/base/bounded_text.h"

namespace {

constexpr size_t QUESTION_CAPACITY = 2048;

// Text (7, index) about workPath as a Yes/No question with No as default.
bool askAboutFile(char* buffer, int index) {
    substitutePlaceholder(buffer, QUESTION_CAPACITY, getText(GROUP_MESSAGES, unsigned(index)), "%s", state.workPath);
    return showMessage(buffer, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The package's first volume, positioned at the first byte of its data area.
bool openDataArea() {
    copyTruncated(state.volumePath, PATH_CAPACITY, state.packagePath);
    if (state.volumeHandle != INVALID_HANDLE_VALUE) closeFile(state.volumeHandle);
    state.volumeHandle = openFile(state.volumePath, FILE_READ);
    if (state.volumeHandle == INVALID_HANDLE_VALUE) return false;
    uint8_t field[4];
    if (seekTo(state.volumeHandle, state.lengthFieldOffset) == INVALID_SET_FILE_POINTER ||
        readExact(state.volumeHandle, field, 4) != 0) {
        closeFile(state.volumeHandle);
        state.volumeHandle = INVALID_HANDLE_VALUE;
        return false;
    }
    state.volumeDataLength = getU32(field);
    state.volumeRemaining = state.volumeDataLength;
    state.bytesBeforeVolume = 0;
    return true;
}

}  // namespace

int setErrorFileName(const char* text) {
    copyTruncated(state.errorFileName, PATH_CAPACITY, text);
    return strlen(state.errorFileName) + 1;
}

int checkVersionAndLanguage(const uint8_t* item) {
    // Nothing installed there, or a folder: no version to ask the library about.
    DWORD attributes = GetFileAttributesA(state.workPath);
    DWORD lookup = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
    if (lookup == ERROR_FILE_NOT_FOUND || lookup == ERROR_PATH_NOT_FOUND) return 1;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 1;
    const VersionLibrary* library = versionLibrary();
    if (!library) return 1;
    char* question = nullptr;
    uint8_t* info = nullptr;
    int copy = 1;
    DWORD handle = 0;
    DWORD size = 0;
    uint32_t flags = itemFlags(item);
    ItemVersion packaged = itemVersion(item);
    if (!allocateZeroed(QUESTION_CAPACITY, &question)) return 1;
    size = library->getFileVersionInfoSize(state.workPath, &handle);
    if (size && allocateZeroed(size, &info) && library->getFileVersionInfo(state.workPath, 0, size, info)) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if ((flags & ITEM_CHECK_VERSION) && library->verQueryValue(info, "\\", reinterpret_cast<void**>(&fixed), &length) &&
            fixed && length >= sizeof(VS_FIXEDFILEINFO) &&
            compareVersions(fixed->dwFileVersionMS, fixed->dwFileVersionLS, packaged.ms, packaged.ls) > 0) {
            // The installed file is newer: it stays without a question in silent mode.
            if (!getText(GROUP_MESSAGES, MSG_NEWER_VERSION)[0] || state.silentMode ||
                !askAboutFile(question, MSG_NEWER_VERSION))
                copy = 0;
        }
        WORD* translation = nullptr;
        if (copy && !state.silentMode && (flags & ITEM_CHECK_LANGUAGE) &&
            library->verQueryValue(info, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                   &length) &&
            translation && length >= 2 && translation[0] != packaged.language) {
            if (!askAboutFile(question, MSG_OTHER_LANGUAGE)) copy = 0;
        }
    }
    releaseBuffer(&info);
    releaseBuffer(&question);
    return copy;
}

int prepareInstallation() {
    state.itemCursor = firstItem();
    state.installResult = 0;
    state.itemIndex = -1;
    state.volumeIndex = 0;
    if (!state.destinationValidated) {
        int r = validateDestination();
        state.installResult = r;
        if (r != 0) return 0;
        if (checkDiskSpace()) {
            state.installResult = MSG_NOT_ENOUGH_SPACE;
            return 0;
        }
        state.destinationValidated = true;
    }

    const uint8_t* end = itemListEnd();
    uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < state.currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        uint32_t flags = itemFlags(entry) & ~ITEM_KEPT_EXISTING;
        setItemFlags(entry, flags);
        if ((flags & (ITEM_NOT_COPIED | ITEM_FOLDER)) || (itemStatus(entry) & UNINSTALLER_ITEM)) continue;
        resolveDestination(entry);
        if (resolutionFault()) {
            // A damaged entry stops the installation before anything is copied.
            reportResolutionFault(entry);
            return 0;
        }
        setItemFlags(entry, flags | ITEM_NOT_COPIED);
        if (!state.workPath[0]) continue;
        uint32_t kept = flags | ITEM_NOT_COPIED | ITEM_KEPT_EXISTING;
        if ((flags & ITEM_ONLY_IF_ABSENT) && opensForReading(state.workPath)) {
            setItemFlags(entry, kept);
            continue;
        }
        bool copy = true;
        if (flags & (ITEM_CHECK_VERSION | ITEM_CHECK_LANGUAGE)) copy = checkVersionAndLanguage(entry) == 1;
        setItemFlags(entry, copy ? flags : kept);
    }

    if (!openDataArea()) {
        state.installResult = MSG_CANNOT_OPEN;
        setErrorFileName(state.volumePath);
        return 0;
    }
    state.installRunning = true;
    return 1;
}
