// The installation engine over the installer state: destinations, checks,
// preparation, one item per step, fonts, and the end of the install loop.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/state/installer_state.h"

// Named results of the engine's steps and checks.
enum InstallStep { INSTALL_STEP_STOP = 0, INSTALL_STEP_DONE = 1 };
enum DestinationCheck { DESTINATION_OK = 0, DESTINATION_DECLINED = -1, DESTINATION_INVALID = MSG_INVALID_DIRECTORY };
enum FolderChain { FOLDER_CHAIN_MADE = 0, FOLDER_CHAIN_FAILED = 1, FOLDER_CHAIN_NO_MEMORY = -1 };

// The current language's item list: its first entry (writable: the engine
// records statuses and marks in it) and the end of its record.
uint8_t* firstItem();
const uint8_t* itemListEnd();

// ---- Destinations and checks -----------------------------------------------
// Writes the item's full destination into workPath; returns the in-use answer,
// which is always 0: a destination in use shows itself when its replacement is
// denied, for every kind alike. An item whose name would leave its folder, or
// whose path does not fit, resolves to an empty workPath and sets the fault.
int resolveDestination(const uint8_t* item);
// After resolveDestination: 0, MSG_FILE_CORRUPT (a name that would leave its
// folder: damaged data) or MSG_CANNOT_CREATE (the path does not fit).
int resolutionFault();
// Records a resolution fault as the installation's failure.
void reportResolutionFault(const uint8_t* item);
// A file (not a folder) at path, with its attributes and the low half of its size.
bool findExistingFile(const char* path, DWORD* attributes, DWORD* sizeLow);
// A file at path that opens for reading.
bool opensForReading(const char* path);
// 1 when a file exists at path and cannot be opened for reading and writing.
int isFileLocked(const char* path);
// DESTINATION_OK (destinationDir then ends with a backslash), DESTINATION_DECLINED
// when the user declined its creation, or DESTINATION_INVALID.
int validateDestination();
// FOLDER_CHAIN_MADE, FOLDER_CHAIN_FAILED when a level could neither be entered
// nor created, FOLDER_CHAIN_NO_MEMORY.
int createFolderChain(const char* path);
// Free KB for the user on path's volume, -1 unknown, -2 for 4 TiB or more.
int queryFreeSpace(const char* path, uint32_t* clusterKb);
// 1 when the destination's drive lacks room for the installation.
int checkDiskSpace();

// ---- Preparation -------------------------------------------------------------
// 1 when the installation runs (installRunning set), 0 with installResult set.
int prepareInstallation();
int checkVersionAndLanguage(const uint8_t* item);
int setErrorFileName(const char* text);

// ---- One item per call -------------------------------------------------------
// INSTALL_STEP_DONE when an item was dealt with, INSTALL_STEP_STOP when none is
// left or the installation stopped.
int installNextItem();
void replaceFile(uint8_t* item, const char* tempPath);
void settleLockedFile(uint8_t* item, const char* tempPath);
int confirmDataError();
void addSharedReference();
// Undoes addSharedReference for path: the value goes when this run made it.
void lowerSharedReference(const char* path, bool madeValue);
void callRegistrationEntry(int registerIt);

// The host of the running installation (install_loop_win.h): what the install
// step shows around each item. Null shows nothing.
struct InstallHost;
extern const InstallHost* installHost;

// ---- The journal ---------------------------------------------------------------
// What this run changed, so that a failed or cancelled installation leaves
// nothing behind: folders and files it made, files it replaced (the old one
// kept aside beside it until the end), replacements left for the restart and
// shared-library counts it raised. Items that stayed are never in it.
enum JournalKind : uint8_t {
    JOURNAL_FOLDER,      // a folder this run made
    JOURNAL_CREATED,     // a file that was not there
    JOURNAL_REPLACED,    // a file put in place of another, which waits at aside
    JOURNAL_DEFERRED,    // path: the temporary file that replaces its destination at the restart
    JOURNAL_SHARED,      // a shared-library count raised for path
};
enum JournalDetail : uint8_t { JOURNAL_FONT = 1, JOURNAL_SELF_REGISTER = 2, JOURNAL_NEW_VALUE = 4 };
void journalRecord(uint8_t kind, uint8_t detail, const char* path, const char* aside = nullptr);
// keep: the installation finished, and the files kept aside go. Otherwise
// every change is undone, newest first, and nothing waits for the restart.
// The journal is empty afterwards.
void endJournal(bool keep);

// ---- Fonts ------------------------------------------------------------------
void readFontName(const char* path, char* name);
void installFont(const char* path);
void removeFont(const char* path);

// ---- Shortcuts ----------------------------------------------------------------
// A special folder's path into out (260); false when the shell cannot give it.
bool shellFolder(int csidl, char* out);
// The folder of the item's desktop shortcut: the all-users desktop on NT for
// ITEM_COMMON_DESKTOP, else the user's.
bool desktopFolder(const uint8_t* item, char* out);
// Creates or overwrites the link at linkPath (260 bytes, writable): afterwards
// it carries the extension the shell saved it under.
HRESULT createShellLink(const char* target, char* linkPath, const char* arguments, const char* iconPath,
                        int iconIndex);
// The item's desktop shortcut to workPath; its name in the item takes the
// extension the shell used.
void makeDesktopShortcut(uint8_t* item);
// Every program-group shortcut of the item list, logged into log when valid.
void makeGroupShortcuts(HANDLE log);
// One shortcut in one group; 1 when its log record was written.
int makeShortcutInGroup(const char* target, const char* group, const char* name, const char* arguments,
                        const char* iconPath, int iconIndex, HANDLE log);

// ---- The end of the install loop ----------------------------------------------
// Closes the package reader; after a successful installation writes the log and
// the program-group shortcuts, the uninstall entry, the installation folder,
// registers self-registering files and starts the end-of-installation group.
void finaliseInstallation();
// A RunOnce "regsvr32 /s" command for a library that is replaced at the restart.
void registerAtNextStart(const char* path);

// ---- Launching ----------------------------------------------------------------
enum LaunchSelection { LAUNCH_ALL = 0, LAUNCH_PROGRAMS = 1, LAUNCH_DOCUMENTS = 2 };
enum LaunchPhase { LAUNCH_INSTALLING = 0, LAUNCH_AFTER_RESTART = 1 };
// Starts the items of a launch group (RUN_AT_END ... RUN_ON_REQUEST) in list
// order; nothing in preview mode. Returns the number of items.
int runLaunchGroup(uint32_t group, int selection, int phase);
// Starts path with arguments, and with wait returns only when it has ended
// (sent messages are delivered meanwhile). 1 when it was started.
int runAndWait(const char* path, const char* arguments, int wait);
// Opens a document with its association; above 32 on success of the shell's
// open, else the fallback's registry error or WinExec result.
INT_PTR openDocument(const char* path, const char* extension);
// The default value of root\subkey into a 260-byte buffer; 0 or the error.
LONG readDefaultValue(HKEY root, const char* subkey, char* buffer);
