// The registry roots as packages and logs number them.
#pragma once
#include <windows.h>
#include <stdint.h>

// 0 HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER, 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS;
// any other number is HKEY_CURRENT_USER.
HKEY registryRoot(uint32_t index);
