// One installation's files, shortcuts and folders.
#pragma once
#include <windows.h>

#include "uninstaller/uninstaller_win.h"

void removeFiles(const LogInstallation& installation);
void removeShortcuts(const LogInstallation& installation);
void removeFolders(const LogInstallation& installation);
void removeInstallFolder();
// Removes folder and its parents while they are empty and strictly below the installation folder.
void removeEmptyFolders(const char* folder);
unsigned countSteps(const LogInstallation& installation);
