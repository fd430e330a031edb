// What a Wine prefix holds, as pavo check compares it before and after a
// setup: the files and folders of drive C and the registry as the server
// saves it (system.reg, user.reg). Portable: reading a prefix needs no Wine.
#pragma once
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

struct FileState {
    std::string path;            // C:\... as Windows names it
    bool folder = false;
    uint64_t size = 0;
    int64_t written = 0;         // modification time, nanoseconds
};

struct RegistryValue {
    std::string key, name;       // HKLM\Software\..., "" for the default value
    std::string data;            // as the .reg file writes it: "text", dword:00000001, hex(2):...
};

struct Snapshot {
    // Keyed by the lower-case path: Windows names are case-insensitive.
    std::map<std::string, FileState> files;
    std::map<std::string, std::string> keys;           // lower-case -> as written
    std::map<std::string, RegistryValue> values;       // lower-case key + '\n' + lower-case name
};

struct Change {
    std::string kind;            // file, folder, shortcut, key, value
    std::string what;            // added, removed, changed
    std::string path;            // the file, the key, or key + " : " + value name
    std::string detail;          // the value's data, or what changed
};

// Adds the values of one .reg file of the server's (the keys relative to
// `root`, "HKLM" or "HKCU"). Unreadable lines are skipped.
void parseWineRegistry(const std::string& text, const std::string& root, Snapshot& out);
// The text of a "..." value with its escapes undone (\\, \", \n, \0, \x{hex});
// empty when `data` is not a string.
std::string registryText(const std::string& data);

// Files and folders below `driveC` (symbolic links not followed) and both
// registry files of the prefix.
Snapshot takeSnapshot(const std::string& prefix);

// What differs from `before` to `after`, in path order. Paths that match one
// of `ignored` (lower-case prefixes of file paths or registry keys) are left out.
std::vector<Change> compareSnapshots(const Snapshot& before, const Snapshot& after,
                                     const std::vector<std::string>& ignored);

std::string lowerAscii(std::string s);
// One value of `snapshot`, or null.
const RegistryValue* findValue(const Snapshot& snapshot, const std::string& key, const std::string& name);
