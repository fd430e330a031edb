// The installer's temporary copy "_inst%d.exe": the hand-over from removable
// media and the run after a restart, registered through RunOnce.
#pragma once
#include <windows.h>

enum RelaunchMode { RELAUNCH_HAND_OVER = 0, RELAUNCH_AFTER_RESTART = 1 };

// 1 when the copy was written (and for the hand-over started), 0 when it
// cannot be made. An unattended hand-over waits for the copy and leaves its
// exit code in *exitCode (0 until then).
int relaunchFromTemp(int showCommand, int mode, DWORD* exitCode = nullptr);
// A new empty file "_inst<n>.exe" in the temporary folder for the first n
// from 1 to 998 that holds no file; its path left in pathBuffer (260).
HANDLE createTempInstaller(char* pathBuffer);
