// Shell links: desktop shortcuts and program groups.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/state/installer_state_win.h"

// A special folder's path into out (260); false when the shell cannot give it.
bool shellFolder(int csidl, char* out);
// The folder of the item's desktop shortcut: the all-users desktop on NT for
// ITEM_COMMON_DESKTOP, else the user's.
bool desktopFolder(const uint8_t* item, char* out);
// Creates or overwrites the link at linkPath (260 bytes, writable): afterwards
// it carries the extension the shell saved it under.
HRESULT createShellLink(const char* target, char* linkPath, const char* arguments, const char* iconPath,
                        int iconIndex);
// The item's desktop shortcut to workPath; its name in the item takes the
// extension the shell used.
void makeDesktopShortcut(uint8_t* item);
// Every program-group shortcut of the item list, logged into log when valid.
void makeGroupShortcuts(HANDLE log);
// One shortcut in one group; 1 when its log record was written.
int makeShortcutInGroup(const char* target, const char* group, const char* name, const char* arguments,
                        const char* iconPath, int iconIndex, HANDLE log);
