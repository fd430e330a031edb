// The registry entries of one installation, shared-library counts and fonts.
#pragma once
#include <windows.h>

#include "uninstaller/uninstaller_win.h"

// A log text, terminated; false when it does not fit.
bool copyText(char* out, size_t capacity, LogText t);
// The registry view the next calls work in: the installation's (LOG_FLAG_VIEW_64).
void useRegistryView(const LogInstallation& installation);
void removeRegistryEntries(const LogInstallation& installation);
void decreaseSharedCount(const char* path, bool* unused);
void removeFontEntry(const char* path);
