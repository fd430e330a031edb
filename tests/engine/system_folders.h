// The system's folders as Windows (here Wine) reports them, for the engine tests.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <string>

inline std::string windowsDir() {
    char path[MAX_PATH];
    GetWindowsDirectoryA(path, MAX_PATH);
    return path;
}

inline std::string specialFolder(int csidl) {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
    return path;
}
