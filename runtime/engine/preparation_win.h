// Installation preparation: the destination checked once more, the copy
// decision for every file item, and the package opened at its data area.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/state/installer_state_win.h"

// 1 when the installation runs (installRunning set), 0 with installResult set.
int prepareInstallation();
int checkVersionAndLanguage(const uint8_t* item);
int setErrorFileName(const char* text);
