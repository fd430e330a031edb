// The uninstaller's own file, its log, and the temporary copy that removes it.
#pragma once
#include <windows.h>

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
