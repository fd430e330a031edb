// Start-up and shutdown of the installer process.
#pragma once
#include <windows.h>

#include "runtime/wizard/main_window_win.h"

// 1 to continue, 0 when another instance runs (it has been brought forward).
int startUp(HINSTANCE instance);
void shutDown();

// The state's start values and its path buffers, as startUp sets them before
// it looks at the system; false when a buffer cannot be had.
bool setStartState();
void releasePathBuffers();

// The whole run; returns the process exit code.
int runInstaller(HINSTANCE instance, const char* commandLine, int showCommand);
