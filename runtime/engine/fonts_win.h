// Font files: their names, and their registration with the system.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/state/installer_state_win.h"

void readFontName(const char* path, char* name);
void installFont(const char* path);
void removeFont(const char* path);
