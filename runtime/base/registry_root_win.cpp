// The registry roots as packages and logs number them.
#include "runtime/base/registry_root_win.h"

HKEY registryRoot(uint32_t index) {
    switch (index) {
    case 0: return HKEY_CLASSES_ROOT;
    case 2: return HKEY_LOCAL_MACHINE;
    case 3: return HKEY_USERS;
    default: return HKEY_CURRENT_USER;
    }
}
