// Shared ground of the uninstaller's end-to-end tests: files and registry
// values as an installation leaves them, uninstallers with logs, and running
// one to its end together with its temporary copy.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "format/uninstall_log.h"
#include "tests/support/win/files.h"
#include "tests/support/win/process.h"
#include "tests/support/win/registry.h"
#include "tests/support/win/system_folders.h"
#include "tests/support/win/ui_driver.h"
#include "tests/e2e/uninstaller/system_state.h"
#include "tests/support/portable/log_fixture.h"

namespace fixture {

constexpr uint32_t HKLM = 0x80000002, HKCU = 0x80000001;

inline std::string testDrive() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.rfind('\\'));
}

inline void setCount(const std::string& path, DWORD count) { setDword(HKEY_LOCAL_MACHINE, SHARED_DLLS, path, count); }
inline DWORD sharedCount(const std::string& path) { return readDword(HKEY_LOCAL_MACHINE, SHARED_DLLS, path); }

// Whether a temporary copy of the uninstaller ("pvu*.tmp") is running.
inline bool copyRunning() {
    return findProcess([](const std::string& name) { return lowerCase(name).rfind("pvu", 0) == 0; }) != 0;
}

// Waits until no temporary copy of the uninstaller runs any more.
inline void waitForFinisher() {
    if (!waitUntil([] { return !copyRunning(); }, 30000))
        ADD_FAILURE() << "the uninstaller's temporary copy did not end";
}

inline int run(const std::string& exe, const std::string& arguments) {
    PROCESS_INFORMATION pi;
    if (!startProcess(commandLine(exe, arguments), nullptr, &pi)) return -1;
    WaitForSingleObject(pi.hProcess, 60000);
    int code = endProcess(pi, exe.c_str());
    waitForFinisher();
    return code;
}

// The uninstaller as the installer leaves it: the program, the tool's data
// stream, one set of sections per installation.
inline std::string writeUninstaller(const std::string& folder, const std::vector<Bytes>& installations,
                                    const std::vector<std::string>& texts = englishTexts()) {
    Bytes file = readFile(testDrive() + "\\uninstaller.exe");
    appendBytes(file, dataStream("Uninstal.exe", texts));
    std::string path = folder + "\\Uninstal.exe";
    for (const Bytes& sections : installations) appendInstallation(file, sections, path);
    writeFile(path, file);
    return path;
}

struct Product {
    std::string name, folder;
    explicit Product(const std::string& n) : name(n), folder(specialFolder(CSIDL_PROGRAM_FILES) + "\\" + n) {}
    std::string uninstallKey() const { return UNINSTALL + name; }
};

// The registry section finalisation copies from the package's list.
inline Bytes registryFor(const Product& p) {
    Bytes r = registryHeader();
    appendBytes(r, deleteKey(HKLM, p.uninstallKey()));
    return r;
}

inline void enterInSoftwareList(const Product& p, const std::string& uninstaller) {
    setText(HKEY_LOCAL_MACHINE, p.uninstallKey(), "DisplayName", p.name);
    setText(HKEY_LOCAL_MACHINE, p.uninstallKey(), "UninstallString", uninstaller);
}

// Every case starts from a snapshot of the prefix.
class Uninstall : public ::testing::Test {
protected:
    void SetUp() override {
        // The installer counts only where the key exists; the prefix may lack it.
        ensureKey(HKEY_LOCAL_MACHINE, SHARED_DLLS);
        before = snapshot();
    }
    Snapshot before;
};

}  // namespace fixture
