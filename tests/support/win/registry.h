// The registry as the tests read and prepare it, and the pending renames the
// programs under test leave for the next restart.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

const char SESSION_MANAGER[] = "System\\CurrentControlSet\\Control\\Session Manager";
const char SHARED_DLLS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char UNINSTALL[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A value's raw bytes (a string's terminator included) and its type; false
// when the key or the value is missing. An empty name is the key's default value.
bool readValue(HKEY root, const std::string& key, const std::string& name, std::string* data,
               DWORD* type = nullptr);
// A REG_DWORD value; `otherwise` when it is missing or of another kind.
DWORD readDword(HKEY root, const std::string& key, const std::string& name, DWORD otherwise = 0);
// Every value of `key` as (name, data up to its first NUL), in the key's order.
std::vector<std::pair<std::string, std::string>> textValues(HKEY root, const std::string& key);

// The writers make the key when it is missing; a failure is a test failure.
void setText(HKEY root, const std::string& key, const std::string& name, const std::string& text);
void setDword(HKEY root, const std::string& key, const std::string& name, DWORD value);
void ensureKey(HKEY root, const std::string& key);
void deleteValue(HKEY root, const std::string& key, const std::string& name);
void deleteKeyTree(HKEY root, const std::string& key);

// PendingFileRenameOperations with every NUL shown as '|': "\??\src|!\??\dst|...||".
std::string pendingRenames();
// The pairs whose source lies under `folder` (compared without regard to
// case), as "source|target"; with `remove` they are taken out of the list.
std::vector<std::string> pendingRenamesUnder(const std::string& folder, bool remove);
void clearPendingRenames();
