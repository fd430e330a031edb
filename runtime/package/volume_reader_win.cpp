// The multi-volume reader: volume switches, the disk prompt and the message
// pump that keeps the wizard alive during long reads.
#include "runtime/package/volume_reader_win.h"

#include "runtime/package/stream_decoder.h"

#include "format/byte_order.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/base/message_pump_win.h"
#include "runtime/package/language.h"
#include "runtime/package/volume_name.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/package/own_state.h"
#include "runtime/text/message_box_win.h"
#include "runtime/base/bounded_text.h"

// Only a temporary copy asks for the next disk, and never in a silent run,
// where nobody could insert one: there a missing volume is a failure at once.
static bool mayAskForDisk() { return startupState().isTemporaryCopy && !ownPackage().silentMode; }

int readPackageData(HANDLE* fileRef, void* buffer, uint32_t n) {
    if (*fileRef != ownVolume().volumeHandle || *fileRef == INVALID_HANDLE_VALUE) return readExact(*fileRef, buffer, n);
    uint8_t* at = static_cast<uint8_t*>(buffer);
    uint32_t left = n;
    int result = 0;
    while (left > 0) {
        if (left <= ownVolume().volumeRemaining) {
            if (readExact(*fileRef, at, left) != 0) { result = 1; break; }
            ownVolume().volumeRemaining -= left;
            break;
        }
        uint32_t part = ownVolume().volumeRemaining;
        if (part > 0) {
            if (readExact(*fileRef, at, part) != 0) { result = 1; break; }
            at += part;
            left -= part;
        }
        ownVolume().volumeRemaining = 0;
        *fileRef = openNextVolume();
        if (*fileRef == INVALID_HANDLE_VALUE) { result = 1; break; }
    }
    pumpMessagesWhenDue();
    return result;
}

// The data offset of the last seek: a solid block's members all give their
// block's, and while it is open the reader stays where the block left it.
static uint32_t seekedOffset;
uint32_t seekedDataOffset() { return seekedOffset; }

int seekPackageData(uint32_t offset) {
    seekedOffset = offset;
    if (solidBlockOpenAt(offset)) return 0;
    endSolidBlock();
    // 64-bit sums: a volume whose length would carry the logical offsets past
    // 4 GB must not wrap around and look like an earlier position.
    while (offset >= uint64_t(ownVolume().bytesBeforeVolume) + ownVolume().volumeDataLength) {
        ownVolume().volumeRemaining = 0;
        if (openNextVolume() == INVALID_HANDLE_VALUE) {
            if (mayAskForDisk()) return MSG_NOT_COMPLETED;
            copyTruncated(startupState().errorFileName, PATH_CAPACITY, startupState().volumePath);
            return MSG_FILE_CORRUPT;
        }
    }
    if (offset < ownVolume().bytesBeforeVolume) return MSG_FILE_CORRUPT;   // earlier volumes are gone
    uint64_t target = uint64_t(offset - ownVolume().bytesBeforeVolume) + 4;
    if (ownVolume().volumeIndex == 0) target += ownPackage().lengthFieldOffset;
    if (target > 0x7FFFFFFF) return MSG_FILE_CORRUPT;
    if (seekTo(ownVolume().volumeHandle, uint32_t(target)) == INVALID_SET_FILE_POINTER) return MSG_FILE_CORRUPT;
    // What is left follows from the offset itself, so seeking back inside the
    // open volume keeps the count right too.
    ownVolume().volumeRemaining = ownVolume().volumeDataLength - (offset - ownVolume().bytesBeforeVolume);
    return 0;
}

// OK to retry, false when the user cancelled the installation.
static bool promptForDisk() {
    char number[12];
    formatUnsigned(number, unsigned(ownVolume().volumeIndex + 1));
    char prompt[DISK_PROMPT_CAPACITY];
    substitutePlaceholder(prompt, sizeof prompt, getText(GROUP_MESSAGES, MSG_INSERT_DISK), "%d", number);
    if (showMessage(prompt, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) return true;
    if (!askYesNo(MSG_CANCEL_INSTALL, 0)) return true;
    // The closed reader is the cancel the engine sees.
    closeVolume();
    return false;
}

void initVolumeCursor() { ownVolume().volumeHandle = INVALID_HANDLE_VALUE; }

bool openFirstVolume() {
    VolumeCursor& cursor = ownVolume();
    cursor.volumeIndex = 0;
    copyTruncated(startupState().volumePath, PATH_CAPACITY, startupState().packagePath);
    if (cursor.volumeHandle != INVALID_HANDLE_VALUE) closeFile(cursor.volumeHandle);
    cursor.volumeHandle = openFile(startupState().volumePath, FILE_READ);
    if (cursor.volumeHandle == INVALID_HANDLE_VALUE) return false;
    uint8_t field[4];
    if (seekTo(cursor.volumeHandle, packageState().lengthFieldOffset) == INVALID_SET_FILE_POINTER ||
        readExact(cursor.volumeHandle, field, 4) != 0) {
        closeFile(cursor.volumeHandle);
        cursor.volumeHandle = INVALID_HANDLE_VALUE;
        return false;
    }
    cursor.volumeDataLength = getU32(field);
    cursor.volumeRemaining = cursor.volumeDataLength;
    cursor.bytesBeforeVolume = 0;
    cursor.installRunning = true;
    return true;
}

HANDLE openNextVolume() {
    if (ownVolume().volumeHandle != INVALID_HANDLE_VALUE) closeFile(ownVolume().volumeHandle);
    ownVolume().volumeHandle = INVALID_HANDLE_VALUE;
    ownVolume().volumeIndex += 1;
    makeVolumeName(startupState().volumePath, PATH_CAPACITY, ownVolume().volumeIndex);
    uint32_t before = ownVolume().bytesBeforeVolume + ownVolume().volumeDataLength;
    ownVolume().bytesBeforeVolume = before < ownVolume().bytesBeforeVolume ? 0xFFFFFFFFu : before;

    int shortReads = 0;
    for (;;) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(startupState().volumePath, &found);
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
        HANDLE file = openFile(startupState().volumePath, FILE_READ);
        if (file != INVALID_HANDLE_VALUE) {
            uint8_t field[4];
            if (readExact(file, field, 4) == 0) {
                ownVolume().volumeDataLength = getU32(field);
                ownVolume().volumeRemaining = ownVolume().volumeDataLength;
                ownVolume().volumeHandle = file;
                return file;
            }
            closeFile(file);
            ownVolume().volumeDataLength = 0;
            ownVolume().volumeRemaining = 0;
            if (++shortReads < VOLUME_OPEN_TRIES) continue;
        }
        if (!mayAskForDisk()) return INVALID_HANDLE_VALUE;
        shortReads = 0;
        if (!promptForDisk()) return INVALID_HANDLE_VALUE;
    }
}

void closeVolume() {
    endSolidBlock();
    if (ownVolume().volumeHandle != INVALID_HANDLE_VALUE) closeFile(ownVolume().volumeHandle);
    ownVolume().volumeHandle = INVALID_HANDLE_VALUE;
    ownVolume().installRunning = false;
}
