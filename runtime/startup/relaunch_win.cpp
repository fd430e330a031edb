// The head of the installer file copied to the temporary folder, then started
// at once (hand-over) or registered to start once after the restart.
#include "runtime/startup/relaunch_win.h"

#include <string.h>

#include "format/byte_order.h"
#include "format/records.h"
#include "runtime/base/buffers.h"
#include "runtime/engine/finish_text.h"
#include "runtime/base/path_logic.h"
#include "runtime/package/path_variables.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/package/loader_win.h"
#include "runtime/engine/run_once_win.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/startup/own_state.h"

namespace {

constexpr int TEMP_COPY_NUMBERS = 998;
constexpr size_t COMMAND_CAPACITY = 1024;

// The position right after the end record's u32 data length: everything
// before the data area. 0 when the records cannot be walked.
uint32_t headLength(HANDLE file) {
    if (!locatePackage(file) || seekTo(file, packageState().recordsStart) == INVALID_SET_FILE_POINTER) return 0;
    uint32_t size = fileLength(file);
    for (;;) {
        uint8_t raw[RECORD_HEADER_SIZE];
        if (readExact(file, raw, sizeof raw) != 0) return 0;
        PackageRecordHeader header = decodeRecordHeader(raw);
        uint32_t at = filePosition(file);
        if (header.type == END_RECORD) return at <= size - 4 ? at + 4 : 0;
        if (header.size == 0) continue;
        if (at > size || header.size > size - at || seekTo(file, at + header.size) == INVALID_SET_FILE_POINTER)
            return 0;
    }
}

bool copyHead(HANDLE from, HANDLE to, uint32_t length) {
    uint8_t* buffer = nullptr;
    if (!allocateBuffer(length, &buffer)) return false;
    bool copied = seekTo(from, 0) == 0 && readExact(from, buffer, length) == 0 && writeExact(to, buffer, length) == 0;
    releaseBuffer(&buffer);
    return copied;
}

// The switches a user gave, all kept by the copy: its own /S and /DEL come
// first, and a /S of the user's names the same package. False when they do
// not fit: the copy would run without some of them.
bool passedOnSwitches(char* out, size_t capacity) {
    out[0] = 0;
    const char* given = ownStartup().commandLine ? ownStartup().commandLine : "";
    return !given[0] || (appendText(out, capacity, " ") && appendText(out, capacity, given));
}

// Starts the hand-over's copy. An unattended run waits for it and takes its
// exit code, so the deployment tool learns how the installation ended.
bool startCopy(char* command, int showCommand, DWORD* exitCode) {
    if (!ownStartup().unattended) return WinExec(command, UINT(showCommand)) > 31;
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    if (!GetExitCodeProcess(process.hProcess, exitCode)) *exitCode = 1603;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

HANDLE createTempInstaller(char* pathBuffer) {
    DWORD n = GetTempPathA(PATH_CAPACITY, pathBuffer);
    if (n == 0 || n >= PATH_CAPACITY) return INVALID_HANDLE_VALUE;
    appendBackslash(pathBuffer, PATH_CAPACITY);
    size_t folder = strlen(pathBuffer);
    for (int number = 1; number <= TEMP_COPY_NUMBERS; ++number) {
        pathBuffer[folder] = 0;
        char digits[12];
        formatUnsigned(digits, unsigned(number));
        if (!appendText(pathBuffer, PATH_CAPACITY, "_inst") || !appendText(pathBuffer, PATH_CAPACITY, digits) ||
            !appendText(pathBuffer, PATH_CAPACITY, ".exe"))
            break;
        HANDLE existing = openFile(pathBuffer, FILE_READ);
        if (existing != INVALID_HANDLE_VALUE) {
            closeFile(existing);
            continue;
        }
        // A name that cannot be opened may still be taken (a folder, a file
        // locked by another copy): CREATE_NEW never overwrites it.
        HANDLE file = CreateFileA(pathBuffer, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
    }
    pathBuffer[0] = 0;
    return INVALID_HANDLE_VALUE;
}

int relaunchFromTemp(int showCommand, int mode, DWORD* exitCode) {
    char copyPath[PATH_CAPACITY];
    HANDLE copy = createTempInstaller(copyPath);
    if (copy == INVALID_HANDLE_VALUE) return 0;
    HANDLE source = openFile(ownStartup().packagePath, FILE_READ);
    uint32_t length = 0;
    if (source != INVALID_HANDLE_VALUE) length = mode == RELAUNCH_AFTER_RESTART ? packageState().dataAreaStart : headLength(source);
    // A copy that is incomplete would not start or would fail its own package
    // check; none is left behind or started.
    bool copied = length != 0 && copyHead(source, copy, length);
    if (source != INVALID_HANDLE_VALUE) closeFile(source);
    closeFile(copy);
    if (!copied) {
        DeleteFileA(copyPath);
        return 0;
    }

    char* command = nullptr;
    if (!allocateBuffer(COMMAND_CAPACITY, &command)) return mode == RELAUNCH_AFTER_RESTART ? 1 : 0;
    int result = 1;
    if (mode == RELAUNCH_HAND_OVER) {
        char extra[COMMAND_CAPACITY / 2];
        // The medium stays in use unless the copy really runs: 0 lets the
        // installation go on from it.
        if (!passedOnSwitches(extra, sizeof extra) || !buildHandOverCommand(command, COMMAND_CAPACITY, copyPath, ownStartup().packagePath, extra) ||
            !startCopy(command, showCommand, exitCode)) {
            DeleteFileA(copyPath);
            result = 0;
        }
    } else if (buildAfterRestartCommand(command, COMMAND_CAPACITY, copyPath, packageState().currentLanguage + 1,
                                        !wizardState().launchAtEnd)) {
        addRunOnceCommand(command);
    }
    releaseBuffer(&command);
    return result;
}
