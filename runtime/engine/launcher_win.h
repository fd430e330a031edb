// Launching the items of the launch groups, programs and documents.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/state/installer_state_win.h"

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
