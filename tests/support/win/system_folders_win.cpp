// The system's folders through the calls the programs under test use themselves.
#include "tests/support/win/system_folders.h"

#include <windows.h>
#include <shlobj.h>

// Each function wraps a system call over a MAX_PATH buffer and returns a std::string, with
// withoutSlash trimming the results that may end in a backslash.
static std::string withoutSlash(std::string s) {
    // A root such as "C:\" has three characters and keeps its backslash, since "C:" alone means
    // the current folder of that drive; "C:\Temp\" becomes "C:\Temp".
    if (s.size() > 3 && s.back() == '\\') s.pop_back();
    return s;
}

std::string windowsDir() {
    char path[MAX_PATH] = "";
    GetWindowsDirectoryA(path, MAX_PATH);
    return withoutSlash(path);
}

std::string systemDir() {
    char path[MAX_PATH] = "";
    GetSystemDirectoryA(path, MAX_PATH);
    return withoutSlash(path);
}

std::string tempFolder() {
    char path[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, path);
    return withoutSlash(path);
}

std::string specialFolder(int csidl) {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
    return path;
}

std::string sharedFolder(const std::string& name, const std::string& applicationFolder) {
    char shared[MAX_PATH] = "", current[MAX_PATH] = "";
    UINT sharedLength = MAX_PATH, currentLength = MAX_PATH;
    std::string windows = windowsDir(), file = name, application = applicationFolder;
    // The folder is read from the output buffer, not from the return flags.
    VerFindFileA(VFFF_ISSHAREDFILE, &file[0], &windows[0], &application[0], current, &currentLength, shared,
                 &sharedLength);
    std::string folder = shared[0] ? shared : systemDir();
    if (folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string longPath(const std::string& path) {
    char out[MAX_PATH];
    DWORD n = GetLongPathNameA(path.c_str(), out, MAX_PATH);
    // The call gives 0 on failure, and the size it needs when the buffer is too small; both cases
    // return the path unchanged.
    return n && n < MAX_PATH ? std::string(out) : path;
}
