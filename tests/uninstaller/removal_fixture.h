// Shared ground of the uninstaller's end-to-end tests: files and registry
// values as an installation leaves them, uninstallers with logs, and running
// one to its end together with its temporary copy.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/uninstall_log.h"
#include "tests/e2e/ui_driver.h"
#include "tests/uninstaller/system_state.h"
#include "tests/uninstaller_native/log_fixture.h"

namespace fixture {

// Used whole as a key path, while UNINSTALL below ends in a backslash so that a product name can
// be put straight after it.
const char SHARED_DLLS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char UNINSTALL[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The numbers of the predefined HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER handles as plain 32-bit
// values: log records take these, registry calls take the real handles.
constexpr uint32_t HKLM = 0x80000002, HKCU = 0x80000001;

// Cuts the running program's own path before its last backslash, so "T:\bin\tests.exe" gives
// "T:\bin". Callers add the backslash themselves.
inline std::string testDrive() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.rfind('\\'));
}

// A file that cannot be opened gives empty Bytes, the same as an empty file.
inline Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void makeFolders(const std::string& path) {
    // CreateDirectoryA makes one level at a time, so parents come first. The search starts at
    // index 3, past "C:\": for "C:\a\b" the loop makes "C:\a" and the call after it makes
    // "C:\a\b". Failures are ignored, since most often the folder is already there.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

// The path must contain a backslash, because everything before the last one is created as the
// folder.
inline void writeBytes(const std::string& path, const Bytes& bytes) {
    makeFolders(path.substr(0, path.rfind('\\')));
    // An existing read-only file would refuse to be opened for writing, so its attributes are
    // reset first.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline void writeText(const std::string& path, const std::string& text) { writeBytes(path, Bytes(text.begin(), text.end())); }
// True for folders as well as files.
inline bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The buffer starts empty, so a folder that cannot be found gives "". FALSE asks the shell not to
// create it.
inline std::string special(int csidl) {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
    return path;
}

// A failed ASSERT leaves only this helper, which is why it returns void; the calling test goes on
// with a failure recorded.
inline void setText(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    // The size of a REG_SZ value includes the closing zero: "yes" is stored as 4 bytes.
    RegSetValueExA(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(k);
}

// The value's name is the full path of the library and its data the number of products using it.
// An existing count is replaced, not added to.
inline void setCount(const std::string& path, DWORD count) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegSetValueExA(k, path.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
    RegCloseKey(k);
}

// Returns 0 for a missing key, a missing entry and a stored zero alike, so a test that must tell
// these apart needs a snapshot.
inline DWORD sharedCount(const std::string& path) {
    HKEY k;
    DWORD count = 0, size = 4;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
    if (RegQueryValueExA(k, path.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS)
        count = 0;
    RegCloseKey(k);
    return count;
}

// Whether a temporary copy of the uninstaller ("pvu*.tmp") is running.
inline bool copyRunning() {
    HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 p;
    // Process32First fails unless the size is filled in beforehand.
    p.dwSize = sizeof p;
    bool running = false;
    for (BOOL ok = Process32First(all, &p); ok; ok = Process32Next(all, &p))
        if (lower(p.szExeFile).rfind("pvu", 0) == 0) running = true;
    CloseHandle(all);
    return running;
}

// Waits until no temporary copy of the uninstaller runs any more.
inline void waitForFinisher() {
    // The unsigned subtraction stays right when the tick counter wraps to zero. The check comes
    // before the first sleep, so a copy that has already ended costs no delay; the limit is 30
    // seconds.
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 30000; Sleep(50))
        if (!copyRunning()) return;
    ADD_FAILURE() << "the uninstaller's temporary copy did not end";
}

inline int run(const std::string& exe, const std::string& arguments) {
    // The program is quoted because paths such as those under "Program Files" contain spaces,
    // which would otherwise split it into several arguments.
    std::string line = "\"" + exe + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "cannot start " << exe;
        return -1;
    }
    WaitForSingleObject(pi.hProcess, 60000);
    int code = endProcess(pi, exe.c_str());
    // The temporary copy may still be deleting after the first process has ended; a snapshot taken
    // before it finishes would show a half-done removal.
    waitForFinisher();
    return code;
}

// The uninstaller as the installer leaves it: the program, the tool's data
// stream, one set of sections per installation.
inline std::string writeUninstaller(const std::string& folder, const std::vector<Bytes>& installations,
                                    const std::vector<std::string>& texts = englishTexts()) {
    Bytes file = readAll(testDrive() + "\\uninstaller.exe");
    appendBytes(file, dataStream("Uninstal.exe", texts));
    std::string path = folder + "\\Uninstal.exe";
    // Sections follow the data stream in the order of the vector. With an empty vector the file
    // holds just the program and the data stream.
    for (const Bytes& sections : installations) appendInstallation(file, sections, path);
    writeBytes(path, file);
    return path;
}

// One name fixes both places a product occupies: "Demo" lives in the Demo folder under Program
// Files and in the Demo key under UNINSTALL.
struct Product {
    std::string name, folder;
    explicit Product(const std::string& n) : name(n), folder(special(CSIDL_PROGRAM_FILES) + "\\" + n) {}
    std::string uninstallKey() const { return UNINSTALL + name; }
};

// The registry section finalisation copies from the package's list.
inline Bytes registryFor(const Product& p) {
    // The header opens the section, so records are appended behind it. The key recorded here is
    // the one enterInSoftwareList creates, which is how that entry disappears again.
    Bytes r = registryHeader();
    appendBytes(r, deleteKey(HKLM, p.uninstallKey()));
    return r;
}

// The first call creates the key and the second adds to it. Neither value is recorded singly in
// the log, because registryFor records the whole key.
inline void enterInSoftwareList(const Product& p, const std::string& uninstaller) {
    setText(HKEY_LOCAL_MACHINE, p.uninstallKey(), "DisplayName", p.name);
    setText(HKEY_LOCAL_MACHINE, p.uninstallKey(), "UninstallString", uninstaller);
}

// Every case starts from a snapshot of the prefix.
class Uninstall : public ::testing::Test {
protected:
    void SetUp() override {
        // The installer counts only where the key exists; the prefix may lack it.
        HKEY k;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        RegCloseKey(k);
        // Taken after the key above is created, so that key belongs to the starting state and does
        // not show up as a difference later.
        before = snapshot();
    }
    Snapshot before;
};

}  // namespace fixture
