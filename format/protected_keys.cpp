// Registry keys an uninstallation may remove.
#include "format/protected_keys.h"

#include <string.h>

#include "format/uninstall_log.h"

namespace {

constexpr uint32_t HKCR = 0x80000000, HKCU = 0x80000001, HKLM = 0x80000002;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The rest of a key, one level at a time.
struct Levels {
    const char* at;
    size_t left;
    const char* name;   // the level last taken
    size_t length;

    bool next() {
        if (!left) return false;
        const char* end = static_cast<const char*>(memchr(at, '\\', left));
        name = at;
        length = end ? size_t(end - at) : left;
        at += length;
        left -= length;
        if (left) ++at, --left;
        return true;
    }
    bool is(const char* text) const {
        if (strlen(text) != length) return false;
        for (size_t i = 0; i < length; ++i)
            if (lowerAscii(name[i]) != lowerAscii(text[i])) return false;
        return true;
    }
    bool isOneOf(const char* const* list, size_t count) const {
        for (size_t i = 0; i < count; ++i)
            if (is(list[i])) return true;
        return false;
    }
};

// Below Software, each key with the reason it is not any one product's.
const char* const SHARED_SOFTWARE[] = {
    "Microsoft",                // Windows' own settings and those of every Microsoft program
    "Policies",                 // the administrators' policies, for every program
    "Clients",                  // the default mail program, browser and the like: the user's choice
    "RegisteredApplications",   // the list of Default Programs
    "ODBC",                     // data sources that programs share
    "Wine",                     // the compatibility layer's own settings: how every program runs
};

// Below HKEY_CLASSES_ROOT and Software\Classes, beside extensions, "*" and
// every name ending in "file" (txtfile, exefile, batfile, cmdfile, lnkfile ...).
const char* const SHARED_CLASSES[] = {
    // COM's registrations, one entry for every program's classes.
    "CLSID", "Interface", "TypeLib", "AppID", "Record", "Component Categories",
    // The shell's own classes of what it shows.
    "Directory", "Folder", "Drive", "AllFilesystemObjects", "Applications", "SystemFileAssociations", "MIME",
    "Unknown", "Network", "Protocols", "DesktopBackground", "InternetShortcut", "CompressedFolder", "Printers",
    "Local Settings",   // the shell's per-user cache (MuiCache, Bags)
    "Installer",        // Windows Installer's records of installed products
    "Wow6432Node",      // the 32-bit view of all of them
    // URL protocols every browser and mail program shares.
    "http", "https", "ftp", "mailto", "file",
};

// Name prefixes that belong to Windows: its URL protocols (ms-settings,
// ms-windows-store, ms-msdt ...), Windows Installer's package and patch
// types (Msi.Package, Msi.Patch) and its own program identifiers.
const char* const SHARED_CLASS_PREFIXES[] = {"ms-", "Msi.", "Microsoft.", "Windows."};

bool startsWithOneOf(const Levels& l) {
    for (const char* prefix : SHARED_CLASS_PREFIXES) {
        size_t n = strlen(prefix);
        bool same = l.length >= n;
        for (size_t i = 0; same && i < n; ++i) same = lowerAscii(l.name[i]) == lowerAscii(prefix[i]);
        if (same) return true;
    }
    return false;
}

bool endsWithFile(const Levels& l) {
    if (l.length < 4) return false;
    const char* tail = l.name + l.length - 4;
    for (int i = 0; i < 4; ++i)
        if (lowerAscii(tail[i]) != "file"[i]) return false;
    return true;
}

int classesKind(Levels rest) {
    if (!rest.next()) return KEY_SHARED;
    if (rest.name[0] == '.' || rest.is("*") || endsWithFile(rest) || startsWithOneOf(rest) ||
        rest.isOneOf(SHARED_CLASSES, sizeof SHARED_CLASSES / sizeof *SHARED_CLASSES))
        return KEY_SHARED;
    return KEY_OWN;
}

// The levels below Software.
int softwareKind(uint32_t root, Levels rest) {
    if (!rest.next()) return KEY_SHARED;
    if (rest.is("Wow6432Node")) return softwareKind(root, rest);
    if (rest.is("Classes")) return classesKind(rest);
    if (rest.is("Microsoft") && root == HKLM) {
        static const char* const ENTRY[] = {"Windows", "CurrentVersion", "Uninstall"};
        for (const char* level : ENTRY)
            if (!rest.next() || !rest.is(level)) return KEY_SHARED;
        return rest.next() && !rest.left ? KEY_UNINSTALL_ENTRY : KEY_SHARED;
    }
    return rest.isOneOf(SHARED_SOFTWARE, sizeof SHARED_SOFTWARE / sizeof *SHARED_SOFTWARE) ? KEY_SHARED : KEY_OWN;
}

}  // namespace

int classifyRegistryKey(uint32_t root, const char* key, size_t length) {
    if (length == 0 || length >= LOG_KEY_CAPACITY || root < HKCR || root > LOG_ROOT_LAST) return KEY_MALFORMED;
    // Registry names may hold '/', '*', ':' and dots; only the structure matters here.
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(key[i]);
        bool boundary = i == 0 || i + 1 == length || key[i + 1] == '\\';
        if (c < 0x20 || (c == '\\' && boundary)) return KEY_MALFORMED;
    }
    Levels levels{key, length, nullptr, 0};
    if (root == HKCR) return classesKind(levels);
    if (root != HKCU && root != HKLM) return KEY_SHARED;
    levels.next();
    return levels.is("Software") ? softwareKind(root, levels) : KEY_SHARED;
}

uint32_t removableKeyLevels(uint32_t root, const char* key, size_t length) {
    uint32_t levels = 0;
    while (classifyRegistryKey(root, key, length) == KEY_OWN) {
        while (length && key[length - 1] != '\\') --length;
        if (!length) return levels;   // that was the first level: it stays
        --length;
        ++levels;
    }
    return levels;
}
