// The uninstaller's command line: /Q for a quiet removal, and the hand-over
// switch with which the temporary copy is started.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr size_t ARGUMENT_PATH_CAPACITY = 260;

struct UninstallerArguments {
    bool quiet;                      // no question, no messages, no window
    bool finish;                     // the temporary copy: remove the original and its folders
    bool restartPending;             // the original left files for the restart (finish only)
    uint32_t waitForProcess;         // process id of the original (finish only)
    char originalPath[ARGUMENT_PATH_CAPACITY];
};

// Switches are matched without regard to case, "/" or "-"; unknown ones are
// ignored. False when the hand-over switch lacks its process id or path.
bool parseUninstallerArguments(const char* line, UninstallerArguments& out);

// The hand-over command line: "/_FINISH pid "path"", with /_RESTART when files
// were left for the next restart and /Q when quiet.
bool formatFinishArguments(char* out, size_t capacity, uint32_t processId, const char* originalPath, bool restart,
                           bool quiet);
