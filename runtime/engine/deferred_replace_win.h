// File operations deferred to the next start of Windows.
#pragma once

// At the next restart source replaces target; with no target (null) source is
// deleted. True when the operation was handed to the system (the pending-rename
// list on Windows NT, WININIT.INI's [Rename] section on the Windows 95 family).
bool scheduleReplace(const char* target, const char* source);
