// The names an installation may create.
#include "format/install_names.h"

// Only mem* functions and strlen: the runtime's lean C library has no others.
#include <string.h>

namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Windows opens these names, with any extension, as devices in every folder.
bool isDeviceName(const char* at, size_t n) {
    const char* dot = static_cast<const char*>(memchr(at, '.', n));
    if (dot) n = size_t(dot - at);
    while (n && at[n - 1] == ' ') --n;
    char base[8];
    if (n < 3 || n > 7) return false;
    for (size_t i = 0; i < n; ++i) base[i] = upperAscii(at[i]);
    base[n] = 0;
    if ((n == 4 || n == 5) && (!memcmp(base, "COM", 3) || !memcmp(base, "LPT", 3))) {
        unsigned char d = static_cast<unsigned char>(base[n - 1]);
        // The superscript digits count as well: one byte in code page 1252,
        // C2 B9, C2 B2, C2 B3 in UTF-8.
        bool superscript = d == 0xB9 || d == 0xB2 || d == 0xB3;
        if (n == 5) return static_cast<unsigned char>(base[3]) == 0xC2 && superscript;
        return (d >= '0' && d <= '9') || superscript;
    }
    static const char NAMES[][8] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* name : NAMES)
        if (!memcmp(base, name, n + 1)) return true;
    return false;
}

}  // namespace

bool isInstallComponent(const char* at, size_t n) {
    if (n == 0 || at[n - 1] == '.' || at[n - 1] == ' ') return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(at[i]);
        if (c < 0x20 || memchr("\\/:*?\"<>", c, 8)) return false;
    }
    return !isDeviceName(at, n);
}

bool isContainedPath(const char* path, bool finalSeparator) {
    const char* start = path;
    for (const char* p = path;; ++p) {
        if (*p && *p != '\\') continue;
        if (!*p && p == start && p != path) return finalSeparator;
        if (!isInstallComponent(start, size_t(p - start))) return false;
        if (!*p) return true;
        start = p + 1;
    }
}

bool isPlainFileName(const char* name, bool allowEmpty) {
    return name[0] ? isInstallComponent(name, strlen(name)) : allowEmpty;
}

bool isInstalledItemName(const char* name, bool belowDestination, bool folderItem) {
    if (belowDestination) return (folderItem && !name[0]) || isContainedPath(name, folderItem);
    const char* last = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\') last = p + 1;
    return isPlainFileName(last, folderItem);
}
