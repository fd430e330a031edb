// Commands registered to run once at the next start of Windows.
#pragma once
#include <windows.h>

// Writes command under the first free RunOnce value name ("MirelLaunch" and
// three digits) from runOnceCounter on; false when the key cannot be opened or
// all 100 names are taken. Finalisation and the after-restart registration
// share the counter, so the names of one run never collide.
bool addRunOnceCommand(const char* command);

// HKEY_LOCAL_MACHINE, or HKEY_CURRENT_USER for a per-user installation: where
// the software-list entry and the commands of the next start go.
HKEY machineOrUserRoot();
// Opens or creates name below root for writing, in the installation's registry view.
bool createKey(HKEY root, const char* name, HKEY* key);
