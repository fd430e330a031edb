// Where the installation folder may be remembered in an INI file.
#include "format/remembered_ini.h"

// Only mem* functions and strlen: the runtime's lean C library has no others.
#include <string.h>

#include "format/install_names.h"

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameText(const char* a, size_t n, const char* b) {
    if (strlen(b) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (lowerAscii(a[i]) != b[i]) return false;
    return true;
}

// The files Windows and its parts share, whatever folder they are named in.
const char* const SYSTEM_FILES[] = {
    // Mapped to the registry (IniFileMapping): [windows] load and run, [boot] shell start programs at logon.
    "win.ini", "system.ini", "control.ini", "progman.ini", "winfile.ini", "msacm.ini", "protocol.ini",
    "clock.ini", "regedt32.ini", "schdplus.ini", "odbc.ini", "odbcinst.ini",
    // Read at start-up: [rename] replaces or deletes files; the boot loader's menu.
    "wininit.ini", "boot.ini",
    // The shell's settings of the folder it lies in.
    "desktop.ini",
};

bool isSystemFile(const char* name, size_t n) {
    for (const char* s : SYSTEM_FILES)
        if (sameText(name, n, s)) return true;
    return false;
}

// The last name of a place that is otherwise acceptable.
int classifyName(const char* name, size_t n, int place) {
    // A '#' would read as a path variable, which the profile functions never expand.
    if (!isInstallComponent(name, n) || memchr(name, '#', n)) return INI_OUTSIDE;
    if (isSystemFile(name, n)) return INI_SYSTEM_FILE;
    if (n < 5 || !sameText(name + n - 4, 4, ".ini")) return INI_NOT_INI;
    return place;
}

}  // namespace

int classifyIniPlace(const char* file) {
    size_t n = strlen(file);
    const char* last = file;
    for (const char* p = file; *p; ++p)
        if (*p == '\\' || *p == '/') last = p + 1;
    size_t lastLength = n - size_t(last - file);
    if (last == file) return classifyName(file, n, INI_OWN_FILE);
    static const char PREFIX[] = "#installdir#\\";
    const size_t prefixLength = sizeof PREFIX - 1;
    if (n <= prefixLength || !sameText(file, prefixLength, PREFIX)) {
        // A system file stays refused as such wherever the folder points.
        return isSystemFile(last, lastLength) ? INI_SYSTEM_FILE : INI_OUTSIDE;
    }
    if (!isContainedPath(file + prefixLength, false)) return INI_OUTSIDE;
    return classifyName(last, lastLength, INI_BELOW_DESTINATION);
}

bool isIniName(const char* name, bool section) {
    if (!name[0] || name[0] == ';' || name[0] == '[') return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || (section && c == ']') || (!section && c == '=')) return false;
    }
    return true;
}
