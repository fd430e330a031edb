// Commands registered to run once at the next start of Windows.
#include "runtime/engine/run_once_win.h"

#include <string.h>

#include "runtime/engine/finish_text.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/engine/own_state.h"

namespace {

constexpr const char RUN_ONCE_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr int RUN_ONCE_NAMES = 100;

}  // namespace

HKEY machineOrUserRoot() { return packageState().perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

bool createKey(HKEY root, const char* name, HKEY* key) {
    return RegCreateKeyExA(root, name, 0, nullptr, 0, KEY_WRITE | KEY_QUERY_VALUE | registryView(), nullptr, key, nullptr) ==
           ERROR_SUCCESS;
}

bool addRunOnceCommand(const char* command) {
    HKEY key;
    if (!createKey(machineOrUserRoot(), RUN_ONCE_KEY, &key)) return false;
    bool written = false;
    while (ownEngine().runOnceCounter < RUN_ONCE_NAMES && !written) {
        char name[RUN_ONCE_NAME_CAPACITY];
        formatRunOnceName(name, ownEngine().runOnceCounter);
        ownEngine().runOnceCounter += 1;
        BYTE existing[360];
        DWORD size = sizeof existing;
        // Only a value that is not there is free; one too large to read is taken.
        if (RegQueryValueExA(key, name, nullptr, nullptr, existing, &size) != ERROR_FILE_NOT_FOUND) continue;
        written = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                                 DWORD(strlen(command))) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return written;
}
