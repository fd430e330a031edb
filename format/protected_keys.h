// Registry keys an uninstallation may remove, in one place: the packaging tool
// refuses a project that names another, and the uninstaller's log reader a
// log that does. The system's hives, other users' hives and the keys that
// programs share are protected with everything below them.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum RegistryKeyKind {
    KEY_OWN = 0,            // the product's own: it may be removed, or hold the remembered folder
    KEY_UNINSTALL_ENTRY,    // HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\<one level>: some product's
                            // software-list entry, removed only by the uninstaller it names
    KEY_SHARED,             // the system's or shared by programs
    KEY_MALFORMED,          // empty, empty levels, control characters, too long, an unknown root
};

// root is the HKEY value (0x80000000 HKEY_CLASSES_ROOT to 0x80000003 HKEY_USERS);
// key the path below it, length bytes (no terminator needed). Shared are:
// - HKEY_USERS (other users' hives and .DEFAULT), and below HKEY_CURRENT_USER
//   and HKEY_LOCAL_MACHINE everything outside Software (System, SAM, Security,
//   Control Panel, Environment ...);
// - Software itself and its Microsoft, Policies, Clients, RegisteredApplications,
//   ODBC and Wine keys (Wow6432Node is looked through);
// - in HKEY_CLASSES_ROOT and Software\Classes: extensions (".txt"), "*", the
//   system's file types (every name ending in "file": txtfile, exefile ...),
//   the shell's and COM's shared classes (CLSID, Interface, TypeLib, AppID,
//   Directory, Folder, Drive ...), and Windows' own names (ms-settings and the
//   other "ms-" protocols, Msi.Package, Microsoft.*, Windows.*).
// The lists in protected_keys.cpp say why each entry is there.
int classifyRegistryKey(uint32_t root, const char* key, size_t length);

// How many levels of a KEY_OWN key, itself first, the uninstaller may remove
// while they are empty after it removed a value: the levels that are the
// product's own, never the first.
uint32_t removableKeyLevels(uint32_t root, const char* key, size_t length);
