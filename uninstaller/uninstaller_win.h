// The uninstaller's shared state (its instance is the run's) and exit codes.
#pragma once
#include <windows.h>

#include "format/uninstall_log.h"
#include "uninstaller/command_line.h"

// Exit codes (docs/uninstall-log.md).
enum UninstallerExit {
    EXIT_REMOVED = 0,
    EXIT_CANCELLED = 1,
    EXIT_INVALID_LOG = 2,       // nothing was removed
    EXIT_INCOMPLETE = 3,        // something named by the log could not be removed
    EXIT_RESTART_NEEDED = 4,    // removed; files in use go at the next restart
    EXIT_NO_MEMORY = 5,         // nothing was removed
};

// A question's answer that also holds for the questions still to come.
enum Answer { ANSWER_ASK = 0, ANSWER_YES_TO_ALL, ANSWER_NO_TO_ALL };

struct Uninstaller {
    UninstallerArguments arguments;
    char selfPath[MAX_PATH];
    char installFolder[MAX_PATH];     // empty when the log needs none
    uint8_t* image;                   // the whole own file
    DWORD imageSize;
    UninstallLog log;
    const char* texts[LOG_TEXT_COUNT];   // terminated copies of the log's texts
    Answer writeProtected, sharedUnused;
    bool isWindowsNT;
    int failures;                     // things that stay although the log names them
    bool restartNeeded;
    HWND progress;                    // 0 in quiet mode
    unsigned progressDone, progressTotal;
};

extern Uninstaller uninstaller;
