// The uninstaller's shared state and the steps of a removal.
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

// run_win.cpp: the whole run; returns the exit code.
int runUninstaller(const char* commandLine);

// self_copy_win.cpp
bool readOwnFile(const char* path);
// Reads and checks the log behind the image and works out the installation folder.
int loadLog(const char* originalPath);
// Starts the temporary copy that removes this file and its folders once this
// process has ended; false when it could not be started.
bool handOverToCopy();
// The temporary copy's part: wait, remove the original, the empty folders, itself at restart.
int finishFromCopy();
// The path of the next restart's deletion (a file, or an empty folder on NT).
bool deleteAtRestart(const char* path);

// removal_win.cpp: one installation's files, shortcuts and folders.
void removeFiles(const LogInstallation& installation);
void removeShortcuts(const LogInstallation& installation);
void removeFolders(const LogInstallation& installation);
void removeInstallFolder();
// Removes folder and its parents while they are empty and strictly below the installation folder.
void removeEmptyFolders(const char* folder);
unsigned countSteps(const LogInstallation& installation);

// registry_win.cpp
void removeRegistryEntries(const LogInstallation& installation);
void decreaseSharedCount(const char* path, bool* unused);
void removeFontEntry(const char* path);

// dialogs_win.cpp; every text comes from the log, and quiet mode shows nothing.
bool askToRemove();
// Yes / Yes to all / No / No to all about one file; an "all" answer is kept in
// *remembered and answers the later questions. Quiet mode answers Yes.
bool askAboutFile(int textIndex, const char* path, Answer* remembered);
void showNote(int textIndex, UINT icon);
void openProgress();
void showProgress(int textIndex, const char* path);
void stepProgress();
void closeProgress();
