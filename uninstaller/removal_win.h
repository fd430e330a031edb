// One installation's files, shortcuts and folders.
#pragma once
#include <windows.h>

#include "uninstaller/uninstaller_win.h"

void removeFiles(const LogInstallation& installation);
void removeShortcuts(const LogInstallation& installation);
void removeFolders(const LogInstallation& installation);
// The installation folder when empty, and only when an installation made it
// (or its log comes from before made folders were logged).
void removeInstallFolder();
bool installFolderIsOurs();
// Removes folder and its parents while they are empty and strictly below the installation folder.
void removeEmptyFolders(const char* folder);
// path lies in another installation of this product: a folder other than
// this one's holding an uninstaller at the same place below it.
bool anotherInstallationOwns(const char* path);
unsigned countSteps(const LogInstallation& installation);
