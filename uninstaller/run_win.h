// The whole run of the uninstaller.
#pragma once
#include <windows.h>

// Returns the exit code.
int runUninstaller(const char* commandLine);
