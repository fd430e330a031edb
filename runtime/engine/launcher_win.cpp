// Starting the programs and opening the documents of a launch group, with and
// without waiting, and documents through their association.
#include "runtime/engine/launcher_win.h"

#include <windows.h>
#include <shellapi.h>
#include <string.h>

#include "runtime/base/buffers.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/finish_text.h"
#include "runtime/engine/item_list.h"
#include "runtime/base/path_logic.h"
#include "runtime/package/path_variables.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/engine/own_state.h"

namespace {

constexpr size_t COMMAND_CAPACITY = 520;
constexpr size_t VALUE_CAPACITY = 260;

// The short form of workPath into out (260), the long one when it has none.
bool shortWorkPath(char* out) {
    DWORD n = GetShortPathNameA(startupState().workPath, out, PATH_CAPACITY);
    if (n != 0 && n < PATH_CAPACITY) return true;
    return copyText(out, PATH_CAPACITY, startupState().workPath);
}

bool isDue(uint32_t flags, uint32_t group, int phase) {
    bool afterRestart = (flags & ITEM_AFTER_RESTART) != 0;
    bool installing = phase == LAUNCH_INSTALLING;
    switch (group) {
    case RUN_AT_END:
    case RUN_AT_FINISH_PAGE:
        return installing ? !(afterRestart && ownOutcome().restartRequired) : afterRestart;
    case RUN_ON_REQUEST:
        if (flags & ITEM_DOCUMENT) return true;
        return !(installing && ownOutcome().restartRequired);
    default:
        return !(installing && ownOutcome().restartRequired);
    }
}

// By the long path: a short name cuts the extension to three characters, and
// the association of a longer one would not be found.
void openDocumentItem() {
    if (opensForReading(startupState().workPath)) openDocument(startupState().workPath, documentExtension(startupState().workPath));
}

void startProgram(const uint8_t* item) {
    // Without the file there is no short path to start, and a long one might
    // name something else: the item is skipped.
    char program[PATH_CAPACITY];
    if (!opensForReading(startupState().workPath) || !shortWorkPath(program)) return;
    char folder[PATH_CAPACITY];
    if (copyText(folder, sizeof folder, startupState().destinationDir)) {
        stripBackslash(folder);
        SetCurrentDirectoryA(folder);
    }
    const char* raw = itemString(item, ITEM_RUN_ARGUMENTS);
    char* arguments = nullptr;
    if (raw[0]) {
        size_t length = expandPathVariables(nullptr, raw, 0);
        if (length > PATH_WORK_CAPACITY) length = PATH_WORK_CAPACITY;
        if (!allocateZeroed(length + 1, &arguments)) return;
        expandPathVariables(arguments, raw, length + 1);
    }
    if (itemFlags(item) & ITEM_WAIT) {
        runAndWait(program, arguments, 1);
    } else {
        char command[COMMAND_CAPACITY];
        if (buildCommandLine(command, sizeof command, program, arguments)) WinExec(command, SW_SHOWNORMAL);
    }
    releaseBuffer(&arguments);
}

}  // namespace

int runLaunchGroup(uint32_t group, int selection, int phase) {
    // An unattended run starts nothing: run as SYSTEM by a deployment tool, a
    // program would start on a server or in the system's session.
    if (packageState().previewMode || group == 0 || startupState().unattended) return 0;
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        uint32_t flags = itemFlags(entry);
        bool document = (flags & ITEM_DOCUMENT) != 0;
        if ((document && selection == LAUNCH_PROGRAMS) || (!document && selection == LAUNCH_DOCUMENTS)) continue;
        if ((flags & ITEM_RUN_EVENT) != group || !isDue(flags, group, phase)) continue;
        resolveDestination(entry);
        if (!startupState().workPath[0]) continue;
        if (document) openDocumentItem();
        else startProgram(entry);
    }
    return int(packageState().currentItemCount);
}

int runAndWait(const char* path, const char* arguments, int wait) {
    char* command = nullptr;
    if (!allocateBuffer(COMMAND_CAPACITY, &command)) return 0;
    // A command line that does not fit is never started cut short.
    bool fits = buildCommandLine(command, COMMAND_CAPACITY, path, arguments);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    bool started = fits && CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                                          nullptr, &startup, &process);
    releaseBuffer(&command);
    if (!started) return 0;
    if (wait) {
        // Sleeps until the program ends or another thread or process sends a
        // message, which the peek delivers; queued messages wait.
        MSG message;
        while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0)
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

LONG readDefaultValue(HKEY root, const char* subkey, char* buffer) {
    HKEY key;
    LONG error = RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, &key);
    if (error != ERROR_SUCCESS) return error;
    LONG size = LONG(VALUE_CAPACITY);
    error = RegQueryValueA(key, nullptr, buffer, &size);
    RegCloseKey(key);
    // An unreadable value leaves nothing behind to be taken for a command.
    if (error != ERROR_SUCCESS) buffer[0] = 0;
    buffer[VALUE_CAPACITY - 1] = 0;
    return error;
}

INT_PTR openDocument(const char* path, const char* extension) {
    INT_PTR opened = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOW));
    if (opened > 32) return opened;
    char* command = nullptr;
    if (!allocateZeroed(COMMAND_CAPACITY, &command)) return 0;
    INT_PTR result = readDefaultValue(HKEY_CLASSES_ROOT, extension, command);
    if (result == 0) {
        if (!appendText(command, COMMAND_CAPACITY, "\\shell\\open\\command")) result = ERROR_MORE_DATA;
        else result = readDefaultValue(HKEY_CLASSES_ROOT, command, command);
    }
    if (result == 0) {
        cutAtPlaceholder(command);
        result = 0;
        if (appendText(command, COMMAND_CAPACITY, " ") && appendCommandPath(command, COMMAND_CAPACITY, path))
            result = WinExec(command, SW_SHOW);
    }
    releaseBuffer(&command);
    return result;
}
