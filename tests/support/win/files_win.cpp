// Files and folders through the ANSI Win32 calls, as the programs under test see them.
#include "tests/support/win/files.h"

#include <windows.h>

// Moves whole files in and out and prepares the folders the tests work in. Reading and removing
// fail silently, with an empty result or a leftover, while a failed write or a missing case folder
// is recorded as a test failure and the test goes on. writeFile and freshCaseFolder both make
// their folders through makeFolders.
Bytes readFile(const std::string& path) {
    Bytes out;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return out;
    out.resize(GetFileSize(f, nullptr));
    DWORD got = 0;
    if (!out.empty() && !ReadFile(f, out.data(), DWORD(out.size()), &got, nullptr)) got = 0;
    CloseHandle(f);
    // Cuts the buffer to what was really read, which is nothing after a failed read.
    out.resize(got);
    return out;
}

std::string readText(const std::string& path) {
    Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    size_t slash = path.rfind('\\');
    // A backslash at index 2 is a drive's root, as in "C:\a.txt", and needs no folder made.
    if (slash != std::string::npos && slash > 2) makeFolders(path.substr(0, slash));
    // A read-only file could not be opened for writing. For a new file this call fails, which does
    // no harm.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot write " << path << ": error " << GetLastError();
        return;
    }
    DWORD done = 0;
    if (!bytes.empty()) WriteFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(f);
    // Also catches a failed WriteFile, which leaves done at 0.
    if (done != bytes.size()) ADD_FAILURE() << "wrote " << done << " of " << bytes.size() << " bytes to " << path;
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void makeFolders(const std::string& path) {
    // From the first backslash after a drive ("C:\") or a share's name on.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    // Folders that already exist make these calls fail, and that is ignored: "C:\a\b" tries
    // "C:\a", then "C:\a\b".
    CreateDirectoryA(path.c_str(), nullptr);
}

// Works depth first, because RemoveDirectoryA takes only empty folders. A path that does not exist
// passes through without effect.
void removeTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                // DeleteFileA refuses read-only files.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        // Closed before the folder is removed, since an open search would hold on to it.
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

std::string hostToWine(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string s = "Z:" + path;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

std::string currentTestName() {
    // Null when no test is running.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? info->name() : "no_test";
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

std::string freshCaseFolder(const std::string& parent, const std::string& name) {
    std::string folder = parent + "\\" + name;
    removeTree(folder);
    makeFolders(folder);
    if (!fileExists(folder)) ADD_FAILURE() << "cannot make " << folder;
    return folder;
}
