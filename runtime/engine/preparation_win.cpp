// Installation preparation: the destination checked once more, the copy
// decision for every file item, and the package opened at its data area.
#include "runtime/engine/preparation_win.h"
#include "runtime/engine/journal_win.h"

#include <windows.h>
#include <string.h>

#include "format/byte_order.h"
#include "runtime/base/buffers.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/item_list.h"
#include "runtime/base/path_logic.h"
#include "runtime/engine/version_library_win.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/package/language.h"
#include "runtime/package/volume_reader_win.h"
#include "runtime/text/message_box_win.h"
#include "runtime/base/bounded_text.h"
#include "runtime/engine/own_state.h"

namespace {

// Decides, before anything is copied, which file items this run will install, and leaves the
// verdict in each entry's flags. prepareInstallation starts the journal, settles the destination,
// walks the list and finally opens the package; 0 from it means the run must not go on. For each
// item resolveDestination puts the target into workPath, which the version check and its questions
// then read, so nothing may overwrite it in between.
constexpr size_t QUESTION_CAPACITY = 2048;

// Text (7, index) about workPath as a Yes/No question with No as default.
bool askAboutFile(char* buffer, int index) {
    substitutePlaceholder(buffer, QUESTION_CAPACITY, getText(GROUP_MESSAGES, unsigned(index)), "%s", startupState().workPath);
    // Any answer but Yes keeps the installed file.
    return showMessage(buffer, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace

int setErrorFileName(const char* text) {
    copyTruncated(startupState().errorFileName, PATH_CAPACITY, text);
    // Counts the NUL and is taken after any truncation: "a.txt" gives 6.
    return strlen(startupState().errorFileName) + 1;
}

// Returns 1 to copy and 0 to keep the installed file. Whatever prevents the comparison, such as a
// missing library, no memory or a file without version data, ends in 1.
int checkVersionAndLanguage(const uint8_t* item) {
    // Nothing installed there, or a folder: no version to ask the library about.
    DWORD attributes = GetFileAttributesA(startupState().workPath);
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
    size = library->getFileVersionInfoSize(startupState().workPath, &handle);
    if (size && allocateZeroed(size, &info) && library->getFileVersionInfo(startupState().workPath, 0, size, info)) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // Installed 2.1 (high part 0x00020001) against packaged 2.0 (0x00020000) counts as newer;
        // an equal version is copied over without a question.
        if ((flags & ITEM_CHECK_VERSION) && library->verQueryValue(info, "\\", reinterpret_cast<void**>(&fixed), &length) &&
            fixed && length >= sizeof(VS_FIXEDFILEINFO) &&
            compareVersions(fixed->dwFileVersionMS, fixed->dwFileVersionLS, packaged.ms, packaged.ls) > 0) {
            // The installed file is newer: it stays without a question in silent mode.
            if (!getText(GROUP_MESSAGES, MSG_NEWER_VERSION)[0] || packageState().silentMode ||
                !askAboutFile(question, MSG_NEWER_VERSION))
                copy = 0;
        }
        WORD* translation = nullptr;
        // Asked only when the version check has not already kept the file. A silent run copies
        // over another language, and only the first translation's language word is compared.
        if (copy && !packageState().silentMode && (flags & ITEM_CHECK_LANGUAGE) &&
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
    ownEngine().itemCursor = firstItem();
    ownOutcome().installResult = 0;
    ownEngine().itemIndex = -1;
    // Comes before the checks because it may undo a killed run: the space check and the version
    // checks then see the folder as that leaves it.
    beginJournal();
    if (!ownEngine().destinationValidated) {
        int r = validateDestination();
        ownOutcome().installResult = r;
        if (r != 0) return 0;
        if (checkDiskSpace()) {
            ownOutcome().installResult = MSG_NOT_ENOUGH_SPACE;
            return 0;
        }
        ownEngine().destinationValidated = true;
    }

    const uint8_t* end = itemListEnd();
    uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        // A mark from an earlier preparation must not pass for this run's verdict.
        uint32_t flags = itemFlags(entry) & ~ITEM_KEPT_EXISTING;
        setItemFlags(entry, flags);
        // These need no copy decision and keep the flags just stored.
        if ((flags & (ITEM_NOT_COPIED | ITEM_FOLDER)) || (itemStatus(entry) & UNINSTALLER_ITEM)) continue;
        resolveDestination(entry);
        if (resolutionFault()) {
            // A damaged entry stops the installation before anything is copied.
            reportResolutionFault(entry);
            return 0;
        }
        // The item counts as not copied until a decision lifts the mark, so one without a
        // destination path simply keeps it.
        setItemFlags(entry, flags | ITEM_NOT_COPIED);
        if (!startupState().workPath[0]) continue;
        uint32_t kept = flags | ITEM_NOT_COPIED | ITEM_KEPT_EXISTING;
        if ((flags & ITEM_ONLY_IF_ABSENT) && opensForReading(startupState().workPath)) {
            setItemFlags(entry, kept);
            continue;
        }
        bool copy = true;
        if (flags & (ITEM_CHECK_VERSION | ITEM_CHECK_LANGUAGE)) copy = checkVersionAndLanguage(entry) == 1;
        // The local flags lack both marks, so storing them clears the one set above; the kept
        // value carries both, telling an existing file that stays from an item with no
        // destination.
        setItemFlags(entry, copy ? flags : kept);
    }

    // Opened last, so the returns above leave no package reader to close.
    if (!openFirstVolume()) {
        ownOutcome().installResult = MSG_CANNOT_OPEN;
        setErrorFileName(startupState().volumePath);
        return 0;
    }
    return 1;
}
