// The multi-volume reader: volume switches, the disk prompt and the message
// pump that keeps the wizard alive during long reads.
#include "runtime/package/volume_reader_win.h"

#include "format/byte_order.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/base/message_pump_win.h"
#include "runtime/package/language.h"
#include "runtime/package/volume_name.h"
#include "runtime/state/installer_state.h"
#include "runtime/text/message_box.h"
#include "runtime/base/bounded_text.h"

// Only a temporary copy asks for the next disk, and never in a silent run,
// where nobody could insert one: there a missing volume is a failure at once.
static bool mayAskForDisk() { return state.isTemporaryCopy && !state.silentMode; }

int readPackageData(HANDLE* fileRef, void* buffer, uint32_t n) {
    if (*fileRef != state.volumeHandle || *fileRef == INVALID_HANDLE_VALUE) return readExact(*fileRef, buffer, n);
    uint8_t* at = static_cast<uint8_t*>(buffer);
    uint32_t left = n;
    int result = 0;
    while (left > 0) {
        if (left <= state.volumeRemaining) {
            if (readExact(*fileRef, at, left) != 0) { result = 1; break; }
            state.volumeRemaining -= left;
            break;
        }
        uint32_t part = state.volumeRemaining;
        if (part > 0) {
            if (readExact(*fileRef, at, part) != 0) { result = 1; break; }
            at += part;
            left -= part;
        }
        state.volumeRemaining = 0;
        *fileRef = openNextVolume();
        if (*fileRef == INVALID_HANDLE_VALUE) { result = 1; break; }
    }
    pumpMessagesWhenDue();
    return result;
}

int seekPackageData(uint32_t offset) {
    // 64-bit sums: a volume whose length would carry the logical offsets past
    // 4 GB must not wrap around and look like an earlier position.
    while (offset >= uint64_t(state.bytesBeforeVolume) + state.volumeDataLength) {
        state.volumeRemaining = 0;
        if (openNextVolume() == INVALID_HANDLE_VALUE) {
            if (mayAskForDisk()) return MSG_NOT_COMPLETED;
            copyTruncated(state.errorFileName, PATH_CAPACITY, state.volumePath);
            return MSG_FILE_CORRUPT;
        }
    }
    if (offset < state.bytesBeforeVolume) return MSG_FILE_CORRUPT;   // earlier volumes are gone
    uint64_t target = uint64_t(offset - state.bytesBeforeVolume) + 4;
    if (state.volumeIndex == 0) target += state.lengthFieldOffset;
    if (target > 0x7FFFFFFF) return MSG_FILE_CORRUPT;
    if (seekTo(state.volumeHandle, uint32_t(target)) == INVALID_SET_FILE_POINTER) return MSG_FILE_CORRUPT;
    // What is left follows from the offset itself, so seeking back inside the
    // open volume keeps the count right too.
    state.volumeRemaining = state.volumeDataLength - (offset - state.bytesBeforeVolume);
    return 0;
}

// OK to retry, false when the user cancelled the installation.
static bool promptForDisk() {
    char number[12];
    formatUnsigned(number, unsigned(state.volumeIndex + 1));
    char prompt[DISK_PROMPT_CAPACITY];
    substitutePlaceholder(prompt, sizeof prompt, getText(GROUP_MESSAGES, MSG_INSERT_DISK), "%d", number);
    if (showMessage(prompt, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) return true;
    if (!askYesNo(MSG_CANCEL_INSTALL, 0)) return true;
    state.pageResult = PAGE_RESULT_EXIT;
    state.installResult = MSG_NOT_COMPLETED;
    closeVolume();
    state.installAborted = true;
    return false;
}

HANDLE openNextVolume() {
    if (state.volumeHandle != INVALID_HANDLE_VALUE) closeFile(state.volumeHandle);
    state.volumeHandle = INVALID_HANDLE_VALUE;
    state.volumeIndex += 1;
    makeVolumeName(state.volumePath, PATH_CAPACITY, state.volumeIndex);
    uint32_t before = state.bytesBeforeVolume + state.volumeDataLength;
    state.bytesBeforeVolume = before < state.bytesBeforeVolume ? 0xFFFFFFFFu : before;

    int shortReads = 0;
    for (;;) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(state.volumePath, &found);
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
        HANDLE file = openFile(state.volumePath, FILE_READ);
        if (file != INVALID_HANDLE_VALUE) {
            uint8_t field[4];
            if (readExact(file, field, 4) == 0) {
                state.volumeDataLength = getU32(field);
                state.volumeRemaining = state.volumeDataLength;
                state.volumeHandle = file;
                return file;
            }
            closeFile(file);
            state.volumeDataLength = 0;
            state.volumeRemaining = 0;
            if (++shortReads < VOLUME_OPEN_TRIES) continue;
        }
        if (!mayAskForDisk()) return INVALID_HANDLE_VALUE;
        shortReads = 0;
        if (!promptForDisk()) return INVALID_HANDLE_VALUE;
    }
}

void closeVolume() {
    if (state.volumeHandle != INVALID_HANDLE_VALUE) closeFile(state.volumeHandle);
    state.volumeHandle = INVALID_HANDLE_VALUE;
    state.installRunning = false;
}
