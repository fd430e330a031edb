// The example product installed through its wizard, walked from welcome to
// finish, leaves the same files (byte for byte, the uninstaller with its log
// included), registry values and shortcuts as its silent twin; in the
// windowed and in the full-screen theme. Each case runs in its own prefix
// copy (run_in_clone.sh), the installers on its drive T:.
#include <gtest/gtest.h>
#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <string>

#include "tests/e2e/uninstaller/removal_fixture.h"
#include "tests/e2e/wizard/example_walk.h"

using namespace fixture;

namespace {

// Every new file of a difference, with its bytes.
std::map<std::string, Bytes> newFiles(const std::string& diff) {
    std::map<std::string, Bytes> files;
    for (size_t at = 0, end; (end = diff.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = diff.substr(at, end - at);
        if (line.rfind("+ file ", 0) == 0) files[line.substr(7)] = readFile(line.substr(7));
    }
    return files;
}

// A shell link holds its target's times and the shell's view of it, which
// differ between two installations: links are compared by what they start.
std::string linkText(const std::string& path) {
    std::string out = "<not loaded>";
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return out;
    IPersistFile* file = nullptr;
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(wide, STGM_READ))) {
        char target[MAX_PATH] = "", arguments[MAX_PATH] = "", folder[MAX_PATH] = "", icon[MAX_PATH] = "";
        int index = 0;
        link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
        link->GetArguments(arguments, MAX_PATH);
        link->GetWorkingDirectory(folder, MAX_PATH);
        link->GetIconLocation(icon, MAX_PATH, &index);
        out = std::string(target) + "|" + arguments + "|" + folder + "|" + icon + "," + std::to_string(index);
    }
    if (file) file->Release();
    link->Release();
    return out;
}

bool isLink(const std::string& path) { return path.size() > 4 && lowerCase(path.substr(path.size() - 4)) == ".lnk"; }

std::string firstDifference(const Bytes& a, const Bytes& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// Installs the silent twin, removes it, and installs the wizard on T: walked;
// both leave the same.
void compareWithTheSilentTwin(const char* wizardOnTestDrive) {
    std::string silentSetup = testDrive() + "\\example_silent.exe";
    std::string wizardSetup = testDrive() + "\\" + wizardOnTestDrive;
    if (!fileExists(silentSetup) || !fileExists(wizardSetup)) GTEST_SKIP() << "the example's installers were not built";
    std::string folder = specialFolder(CSIDL_PROGRAM_FILES) + "\\Pavo Example";
    CoInitialize(nullptr);

    // /N on both: the example offers to start its program at the end.
    Snapshot before = snapshot();
    ASSERT_EQ(0, run(silentSetup, "/N"));
    std::string silent = difference(before, snapshot());
    std::map<std::string, Bytes> silentFiles = newFiles(silent);
    ASSERT_TRUE(silentFiles.count(folder + "\\Uninstal.exe")) << silent;
    std::map<std::string, std::string> silentLinks;
    for (const auto& f : silentFiles)
        if (isLink(f.first)) silentLinks[f.first] = linkText(f.first);
    ASSERT_EQ(0, run(folder + "\\Uninstal.exe", "/Q"));
    Snapshot cleared = snapshot();

    std::string line = "\"" + wizardSetup + "\" /N";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(wizardSetup.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    example_walk::Walk walk;
    walk.pid = pi.dwProcessId;
    int pages = 0;
    walk.onPage = [&](int) { ++pages; };
    bool walked = walk.run();
    WaitForSingleObject(pi.hProcess, walked ? 30000 : 0);
    int code = endProcess(pi, "the wizard");
    ASSERT_TRUE(walked) << walk.failure;
    EXPECT_EQ(code, 0);
    EXPECT_GE(pages, 6) << "every page but perhaps the short progress page";

    std::string wizard = difference(cleared, snapshot());
    EXPECT_EQ(wizard, silent);
    std::map<std::string, Bytes> wizardFiles = newFiles(wizard);
    for (const auto& f : silentFiles) {
        auto w = wizardFiles.find(f.first);
        ASSERT_NE(w, wizardFiles.end()) << f.first;
        if (isLink(f.first)) {
            EXPECT_EQ(linkText(f.first), silentLinks[f.first]);
            EXPECT_NE(linkText(f.first), "<not loaded>");
        } else {
            EXPECT_TRUE(w->second == f.second) << f.first << " differs " << firstDifference(f.second, w->second);
        }
    }
}

TEST(Twin, Windowed) { compareWithTheSilentTwin("example_windowed.exe"); }
TEST(Twin, FullScreen) { compareWithTheSilentTwin("example_full_screen.exe"); }

}  // namespace
