// The end of the install loop.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/state/installer_state_win.h"

// Closes the package reader; after a successful installation writes the log and
// the program-group shortcuts, the uninstall entry, the installation folder,
// registers self-registering files and starts the end-of-installation group.
void finaliseInstallation();
// A RunOnce "regsvr32 /s" command for a library that is replaced at the restart.
void registerAtNextStart(const char* path);
