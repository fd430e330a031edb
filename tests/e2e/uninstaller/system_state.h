// The file tree of drive C: and the registry hives a removal may touch, as
// text lines, and the difference of two such snapshots for the test output.
#pragma once
#include <windows.h>

#include <map>
#include <string>

#include "tests/support/portable/bytes.h"
#include "tests/support/win/registry.h"
#include "tests/support/win/system_folders.h"

using Snapshot = std::map<std::string, std::string>;

// The uninstaller's temporary copies stay until the next restart: listed apart.
inline bool isFinisherCopy(const std::string& folder, const std::string& name) {
    // Paths are compared in lower case because Windows ignores case in file names. Only an entry
    // directly in the temporary folder counts, so a "pvu" file left elsewhere still shows up as a
    // difference.
    return lowerCase(folder) == lowerCase(tempFolder()) && lowerCase(name).rfind("pvu", 0) == 0;
}

// Lists a folder depth first, one entry per file or folder. A folder that can't be opened adds
// nothing below its own "dir" line.
inline void walkFiles(const std::string& folder, Snapshot& s) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == ".." || isFinisherCopy(folder, name)) continue;
        std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            s["dir  " + path] = "";
            walkFiles(path, s);
        } else {
            // Size and read-only flag stand for the file; its contents aren't read, so a test that
            // cares about them has to check them itself.
            s["file " + path] = std::to_string(found.nFileSizeLow) + ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? " read-only" : "");
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Strings keep their stored size, terminating null included, so a change in termination alone also
// counts. Types without a form of their own become hex: REG_BINARY (3) with bytes 01 0a ff gives
// "type 3:010aff".
inline std::string valueText(DWORD type, const BYTE* data, DWORD size) {
    if (type == REG_DWORD && size == 4) return "dword " + std::to_string(*reinterpret_cast<const DWORD*>(data));
    if (type == REG_SZ || type == REG_EXPAND_SZ) return "sz " + std::string(reinterpret_cast<const char*>(data), size);
    char hex[4];
    std::string out = "type " + std::to_string(type) + ":";
    for (DWORD i = 0; i < size; ++i) {
        snprintf(hex, sizeof hex, "%02x", data[i]);
        out += hex;
    }
    return out;
}

// Root and path open the key, while shown is the readable name that goes into the snapshot. A
// missing key adds no line, so its later creation appears as new.
inline void walkKey(HKEY root, const std::string& path, const std::string& shown, Snapshot& s) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    s["key  " + shown] = "";
    // One static buffer serves the whole recursion and keeps 64 KB per level off the stack. This
    // works because the values of a key are turned into text before the second loop descends into
    // its subkeys.
    static BYTE data[65536];
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD nameSize = sizeof name, type = 0, size = sizeof data;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::string valueName(name, nameSize);
        // Each run may queue its temporary copy here for deletion at the restart, so tests look at
        // this value through pendingRenames instead.
        if (valueName == "PendingFileRenameOperations") continue;
        s["value " + shown + " | " + valueName] = valueText(type, data, size);
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        if (RegEnumKeyA(key, i, name, sizeof name) != ERROR_SUCCESS) break;
        walkKey(root, path.empty() ? name : path + "\\" + name, shown + "\\" + name, s);
    }
    RegCloseKey(key);
}

inline Snapshot snapshot() {
    Snapshot s;
    walkFiles("C:", s);
    walkKey(HKEY_LOCAL_MACHINE, "Software", "HKLM\\Software", s);
    walkKey(HKEY_LOCAL_MACHINE, SESSION_MANAGER, "HKLM\\...\\Session Manager", s);
    // Wine keeps state of its own under HKCU\Software\Wine while programs run.
    walkKey(HKEY_CURRENT_USER, "", "HKCU", s);
    // The search text sits behind the "key  " or "value " prefix, hence find and not a comparison
    // at the start. Erasing yields the next iterator, so the loop advances in just one of the two
    // branches.
    for (auto it = s.begin(); it != s.end();)
        it = it->first.find("HKCU\\Software\\Wine") != std::string::npos ? s.erase(it) : std::next(it);
    return s;
}

// "-" gone, "+" new, "~" changed; one line each, empty when equal.
inline std::string difference(const Snapshot& before, const Snapshot& after) {
    // Lines follow the map's order, gone and changed entries first and new ones after them, with
    // "dir" sorting before "file". Tests that expect an exact text depend on this.
    std::string out;
    for (const auto& b : before) {
        auto a = after.find(b.first);
        if (a == after.end()) out += "- " + b.first + "\n";
        else if (a->second != b.second) out += "~ " + b.first + ": " + b.second + " -> " + a->second + "\n";
    }
    for (const auto& a : after)
        if (!before.count(a.first)) out += "+ " + a.first + "\n";
    return out;
}
