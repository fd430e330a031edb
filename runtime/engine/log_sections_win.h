// The sections of the uninstall log that this installation appends.
#pragma once
#include <windows.h>

// Opens uninstallerPath, writes the installed-files section over the last 8
// bytes of its data and returns the open file (the invalid handle when it
// cannot be opened).
HANDLE writeInstalledFilesSection();
// The current language's registry list, the end header, and the file closed.
void writeLogEndSection(HANDLE file);
