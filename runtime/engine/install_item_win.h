// File installation, one item per call.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/state/installer_state_win.h"

// Named results of the engine's steps.
enum InstallStep { INSTALL_STEP_STOP = 0, INSTALL_STEP_DONE = 1 };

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
