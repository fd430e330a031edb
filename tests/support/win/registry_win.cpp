// Registry readers and writers over the ANSI calls.
#include "tests/support/win/registry.h"

#include <gtest/gtest.h>

#include "tests/support/win/files.h"

// Registry access here opens a key, does one job and closes the key again, so no handle outlives a
// call. Reads go through readValue, which asks for the size first and then for the bytes, and
// leaves the outputs untouched on failure. The text and number writers share createKey, which
// reports a key that cannot be made, while the deleting functions silently accept a missing key.
// The pending rename functions treat one value under SESSION_MANAGER as a flat list of source and
// target strings.
bool readValue(HKEY root, const std::string& key, const std::string& name, std::string* data, DWORD* type) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    DWORD size = 0, t = 0;
    LONG rc = RegQueryValueExA(opened, name.c_str(), nullptr, &t, nullptr, &size);
    std::string value(size, '\0');
    if (rc == ERROR_SUCCESS && size)
        rc = RegQueryValueExA(opened, name.c_str(), nullptr, &t, reinterpret_cast<BYTE*>(&value[0]), &size);
    RegCloseKey(opened);
    if (rc != ERROR_SUCCESS) return false;
    value.resize(size);
    if (data) *data = value;
    if (type) *type = t;
    return true;
}

DWORD readDword(HKEY root, const std::string& key, const std::string& name, DWORD otherwise) {
    std::string data;
    DWORD type = 0;
    if (!readValue(root, key, name, &data, &type) || type != REG_DWORD || data.size() != 4) return otherwise;
    // The bytes are stored lowest first: 78 56 34 12 gives 0x12345678. The casts to uint8_t matter
    // because a signed char such as 0xFF would otherwise spread its sign over the upper bits.
    return DWORD(uint8_t(data[0])) | DWORD(uint8_t(data[1])) << 8 | DWORD(uint8_t(data[2])) << 16 |
           DWORD(uint8_t(data[3])) << 24;
}

std::vector<std::pair<std::string, std::string>> textValues(HKEY root, const std::string& key) {
    std::vector<std::pair<std::string, std::string>> values;
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        char name[1024];
        BYTE data[4096];
        // One byte of the buffer is held back, so the terminator written at data[size] fits even
        // after a read of 4095 bytes. Both lengths are reset on each round because the call
        // overwrites them.
        DWORD n = sizeof name, size = sizeof data - 1, type = 0;
        // The end of the list and any other error both stop the loop, and what was gathered so far
        // is returned.
        if (RegEnumValueA(opened, i, name, &n, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        data[size] = 0;
        values.push_back({std::string(name, n), std::string(reinterpret_cast<char*>(data))});
    }
    RegCloseKey(opened);
    return values;
}

// On success the caller owns the opened key and must close it; on failure the test failure is
// already recorded.
static bool createKey(HKEY root, const std::string& key, HKEY* opened) {
    LONG rc = RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, opened, nullptr);
    if (rc != ERROR_SUCCESS) ADD_FAILURE() << "cannot create the key " << key << ": error " << rc;
    return rc == ERROR_SUCCESS;
}

void setText(HKEY root, const std::string& key, const std::string& name, const std::string& text) {
    HKEY opened;
    if (!createKey(root, key, &opened)) return;
    // The length counts the terminating NUL, as REG_SZ data is expected to include it.
    RegSetValueExA(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD(text.size() + 1));
    RegCloseKey(opened);
}

void setDword(HKEY root, const std::string& key, const std::string& name, DWORD value) {
    HKEY opened;
    if (!createKey(root, key, &opened)) return;
    RegSetValueExA(opened, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(opened);
}

void ensureKey(HKEY root, const std::string& key) {
    HKEY opened;
    if (createKey(root, key, &opened)) RegCloseKey(opened);
}

void deleteValue(HKEY root, const std::string& key, const std::string& name) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
    RegDeleteValueA(opened, name.c_str());
    RegCloseKey(opened);
}

void deleteKeyTree(HKEY root, const std::string& key) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
    for (;;) {
        char child[256];
        // The call replaces n with the length of the name, so it has to be set anew for each
        // child.
        DWORD n = sizeof child;
        // Index 0 is asked for each time because deleting a child moves the following ones down; a
        // rising index would skip some.
        if (RegEnumKeyExA(opened, 0, child, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        deleteKeyTree(opened, child);
    }
    RegCloseKey(opened);
    // RegDeleteKeyA refuses a key that still has subkeys, which is why the children go first.
    RegDeleteKeyA(root, key.c_str());
}

static const char PENDING[] = "PendingFileRenameOperations";

std::string pendingRenames() {
    std::string value;
    readValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER, PENDING, &value);
    for (char& c : value)
        if (c == 0) c = '|';
    return value;
}

std::vector<std::string> pendingRenamesUnder(const std::string& folder, bool remove) {
    std::string value;
    std::vector<std::string> found;
    if (!readValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER, PENDING, &value)) return found;
    std::vector<std::string> parts;
    // Splits at each NUL and keeps empty strings, which the pairing below depends on. The bytes
    // "a", NUL, "b", NUL, NUL give the parts "a", "b" and "". An empty target is a real entry: it
    // asks for the source to be deleted at restart.
    for (size_t at = 0; at < value.size();) {
        size_t end = value.find('\0', at);
        if (end == std::string::npos) end = value.size();
        parts.push_back(value.substr(at, end - at));
        at = end + 1;
    }
    std::string kept;
    std::string wanted = lowerCase(folder);
    // Sources sit at even positions and their targets right after them. The bound i + 1 drops a
    // last part without a partner, such as the list's closing empty string.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        if (lowerCase(parts[i]).find(wanted) != std::string::npos) {
            found.push_back(parts[i] + "|" + parts[i + 1]);
        } else {
            kept += parts[i] + '\0' + parts[i + 1] + '\0';
        }
    }
    // The value is rewritten only when something was taken out, so a list without matches stays
    // byte for byte as it was.
    if (remove && !found.empty()) {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SESSION_MANAGER, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            // When no pair remains the value itself is removed. Otherwise each kept string already
            // ends in a NUL, and the one extra byte counted from c_str() closes the list.
            if (kept.empty()) RegDeleteValueA(key, PENDING);
            else RegSetValueExA(key, PENDING, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.c_str()),
                                DWORD(kept.size() + 1));
            RegCloseKey(key);
        }
    }
    return found;
}

void clearPendingRenames() { deleteValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER, PENDING); }
