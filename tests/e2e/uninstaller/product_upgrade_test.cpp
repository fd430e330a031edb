// Real installers made by pavo from small projects (projects/), installed by
// this build's runtime and removed by the uninstaller they carry: folders made
// and folders found, upgrades, an add-on alone, two copies of one product.
#include "tests/e2e/uninstaller/removal_fixture.h"

namespace {

using namespace fixture;

const char SOFTWARE_ENTRY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string setup(const char* name) { return testDrive() + "\\" + name + "_setup.exe"; }
std::string programFiles() { return specialFolder(CSIDL_PROGRAM_FILES); }
std::string defaultFolder() { return programFiles() + "\\Acme\\Widget Studio"; }

std::string text(HKEY root, const std::string& key, const std::string& name) {
    std::string data;
    DWORD type = 0;
    if (!readValue(root, key, name, &data, &type)) return "";
    return data.substr(0, data.find('\0'));
}

// The quiet uninstall command of a software-list entry, run as a deployment tool would.
int quietUninstall(const std::string& product) {
    std::string command = text(HKEY_LOCAL_MACHINE, SOFTWARE_ENTRY + product, "QuietUninstallString");
    // The program is quoted when its path holds a space.
    bool quoted = !command.empty() && command[0] == '"';
    size_t end = quoted ? command.find('"', 1) : command.find(' ');
    if (command.size() < 6 || end == std::string::npos) return -1;
    return run(command.substr(quoted, end - quoted), command.substr(end + 1));
}

bool haveSetups() { return fileExists(setup("v1")) && fileExists(setup("v2")) && fileExists(setup("addon")); }

struct Destination {
    const char* probe;         // what was run
    std::string (*folder)();   // the /D= folder, or empty for the default
    bool exists;               // made before the installation
};

const Destination destinations[] = {
    // setup.exe /Q /D=C:\users\<user>\Documents (an existing empty folder), then Uninstal.exe /Q: Documents stays
    {"an existing folder", [] { return specialFolder(CSIDL_PERSONAL) + "\\Empty"; }, true},
    {"the user's Documents", [] { return specialFolder(CSIDL_PERSONAL); }, true},
    // setup.exe /Q: C:\Program Files\Acme above ...\Acme\Widget Studio goes with it
    {"the default two levels deep", [] { return std::string(); }, false},
    // setup.exe /Q /D=C:\Apps\Nested\Widget: C:\Apps and C:\Apps\Nested go with it
    {"parents a /D= made", [] { return std::string("C:\\Apps\\Nested\\Widget"); }, false},
};

// One row in a prefix of its own: the product remembers its folder.
void installAndRemove(const Destination& d) {
    if (!haveSetups()) GTEST_SKIP() << "no native pavo built the setups";
    SCOPED_TRACE(d.probe);
    std::string folder = d.folder();
    if (d.exists) CreateDirectoryA(folder.c_str(), nullptr);
    Snapshot start = snapshot();
    ASSERT_EQ(0, run(setup("v1"), folder.empty() ? "/Q" : "/Q /D=" + folder));
    std::string installed = folder.empty() ? defaultFolder() : folder;
    ASSERT_TRUE(fileExists(installed + "\\app.txt"));
    EXPECT_EQ(0, quietUninstall("Acme Widget"));
    EXPECT_EQ("", difference(start, snapshot()));
    if (d.exists) EXPECT_TRUE(fileExists(folder));
}

TEST_F(Uninstall, AnExistingFolderStays) { installAndRemove(destinations[0]); }
TEST_F(Uninstall, TheUsersDocumentsFolderStays) { installAndRemove(destinations[1]); }
TEST_F(Uninstall, TheParentsOfTheDefaultFolderGo) { installAndRemove(destinations[2]); }
TEST_F(Uninstall, TheParentsADestinationMadeGo) { installAndRemove(destinations[3]); }

// setup v1 /Q, setup v2 /Q (same product and folder, old\deep\old.txt dropped),
// a file of the user's in the folder, Uninstal.exe /Q: nothing of either stays.
TEST_F(Uninstall, AnUpgradeRemovesWhatBothVersionsInstalled) {
    if (!haveSetups()) GTEST_SKIP() << "no native pavo built the setups";
    ASSERT_EQ(0, run(setup("v1"), "/Q"));
    ASSERT_TRUE(fileExists(defaultFolder() + "\\old\\deep\\old.txt"));
    ASSERT_EQ(0, run(setup("v2"), "/Q"));
    ASSERT_EQ("version 2\n", readText(defaultFolder() + "\\app.txt"));
    Snapshot upgraded = snapshot();
    EXPECT_EQ(0, quietUninstall("Acme Widget"));
    EXPECT_EQ("", difference(before, snapshot()));
    // Again, with the user's own file in the folder: only it and its folders stay.
    ASSERT_EQ(0, run(setup("v1"), "/Q"));
    ASSERT_EQ(0, run(setup("v2"), "/Q"));
    writeFile(defaultFolder() + "\\notes.txt", bytesOf("the user's"));
    EXPECT_EQ(0, quietUninstall("Acme Widget"));
    EXPECT_EQ("the user's", readText(defaultFolder() + "\\notes.txt"));
    DeleteFileA((defaultFolder() + "\\notes.txt").c_str());
    RemoveDirectoryA(defaultFolder().c_str());
    RemoveDirectoryA((programFiles() + "\\Acme").c_str());
    EXPECT_EQ("", difference(before, snapshot()));
    (void)upgraded;
}

// addon_setup.exe /Q on a machine without the product, then its software
// entry's QuietUninstallString: it leaves nothing.
TEST_F(Uninstall, AnAddOnWithoutItsProductIsRemovable) {
    if (!haveSetups()) GTEST_SKIP() << "no native pavo built the setups";
    ASSERT_EQ(0, run(setup("addon"), "/Q"));
    ASSERT_TRUE(fileExists(defaultFolder() + "\\addon.txt"));
    ASSERT_TRUE(fileExists(defaultFolder() + "\\Uninstal.exe"));
    EXPECT_EQ(0, quietUninstall("Acme Widget Addon"));
    EXPECT_EQ("", difference(before, snapshot()));
    // Over the product, the add-on's uninstaller removes both.
    ASSERT_EQ(0, run(setup("v1"), "/Q"));
    ASSERT_EQ(0, run(setup("addon"), "/Q"));
    EXPECT_EQ(0, run(defaultFolder() + "\\Uninstal.exe", "/Q"));
    deleteKeyTree(HKEY_LOCAL_MACHINE, std::string(SOFTWARE_ENTRY) + "Acme Widget");
    EXPECT_EQ("", difference(before, snapshot()));
}

// setup v1 /Q /D=C:\A, setup v1 /Q /D=C:\B, C:\A\Uninstal.exe /Q: B's files,
// shortcut (same .lnk path) and remembered folder stay.
TEST_F(Uninstall, UninstallingOneCopyKeepsTheOthersShortcutsAndFolder) {
    if (!haveSetups()) GTEST_SKIP() << "no native pavo built the setups";
    ASSERT_EQ(0, run(setup("v1"), "/Q /D=C:\\A"));
    ASSERT_EQ(0, run(setup("v1"), "/Q /D=C:\\B"));
    Snapshot both = snapshot();
    EXPECT_EQ(0, run("C:\\A\\Uninstal.exe", "/Q"));
    EXPECT_FALSE(fileExists("C:\\A"));
    EXPECT_TRUE(fileExists("C:\\B\\app.txt"));
    EXPECT_EQ("C:\\B", text(HKEY_CURRENT_USER, "Software\\Acme\\Widget", "InstallDir"));
    std::string link = specialFolder(CSIDL_COMMON_PROGRAMS) + "\\Acme Widget\\Widget.lnk";   // per machine: the common Start menu
    EXPECT_TRUE(fileExists(link));
    EXPECT_EQ(0, run("C:\\B\\Uninstal.exe", "/Q"));
    EXPECT_FALSE(fileExists(link));
    EXPECT_EQ("", difference(before, snapshot()));
    (void)both;
}

// Every ".$$?" file left under folder.
std::vector<std::string> temporaryFilesUnder(const std::string& folder) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return found;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            for (const std::string& f : temporaryFilesUnder(folder + "\\" + name)) found.push_back(f);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 3, ".$$") == 0) {
            found.push_back(folder + "\\" + name);
        }
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return found;
}

// Starts slow_setup.exe /Q, kills it (TerminateProcess, as a power cut would
// stop it) once the temporary file of `item` appears, then runs it again to
// its end.
void killAtThenRunAgain(const std::string& item) {
    std::string slow = testDrive() + "\\slow_setup.exe";
    std::string temporary = defaultFolder() + "\\" + item.substr(0, item.rfind('.')) + ".$$A";
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(startProcess(commandLine(slow, "/Q"), nullptr, &pi));
    bool seen = waitUntil([&] { return fileExists(temporary); }, 60000);
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_TRUE(seen) << temporary << " never appeared";
    ASSERT_TRUE(fileExists(temporary)) << "killed while it was written";
    ASSERT_EQ(0, run(slow, "/Q"));
    EXPECT_TRUE(temporaryFilesUnder(defaultFolder()).empty());
    EXPECT_EQ(12000000u, readFile(defaultFolder() + "\\last.bin").size());
}

bool haveSlowSetup() { return haveSetups() && fileExists(testDrive() + "\\slow_setup.exe"); }

// slow_setup.exe /Q killed while data\first.$$A is written, slow_setup.exe /Q, Uninstal.exe /Q
TEST_F(Uninstall, ASetupKilledAtItsFirstItemAndRunAgainIsRemovable) {
    if (!haveSlowSetup()) GTEST_SKIP() << "no native pavo built the setups";
    killAtThenRunAgain("data\\first.bin");
    EXPECT_EQ(0, quietUninstall("Acme Widget"));
    EXPECT_EQ("", difference(before, snapshot()));
}

// slow_setup.exe /Q killed while data\more\middle.$$A is written, again, Uninstal.exe /Q
TEST_F(Uninstall, ASetupKilledAtAMiddleItemAndRunAgainIsRemovable) {
    if (!haveSlowSetup()) GTEST_SKIP() << "no native pavo built the setups";
    killAtThenRunAgain("data\\more\\middle.bin");
    EXPECT_EQ(0, quietUninstall("Acme Widget"));
    EXPECT_EQ("", difference(before, snapshot()));
}

// slow_setup.exe /Q killed while last.$$A is written, again, Uninstal.exe /Q
TEST_F(Uninstall, ASetupKilledAtItsLastItemAndRunAgainIsRemovable) {
    if (!haveSlowSetup()) GTEST_SKIP() << "no native pavo built the setups";
    killAtThenRunAgain("last.bin");
    EXPECT_EQ(0, quietUninstall("Acme Widget"));
    EXPECT_EQ("", difference(before, snapshot()));
}

// v1_setup.exe /Q, then the upgrade killed in its middle item and run again,
// Uninstal.exe /Q: neither version leaves anything.
TEST_F(Uninstall, AnUpgradeKilledAndRunAgainIsRemovable) {
    if (!haveSlowSetup()) GTEST_SKIP() << "no native pavo built the setups";
    ASSERT_EQ(0, run(setup("v1"), "/Q"));
    killAtThenRunAgain("data\\more\\middle.bin");
    EXPECT_EQ("version 3\n", readText(defaultFolder() + "\\app.txt"));
    EXPECT_EQ(0, quietUninstall("Acme Widget"));
    EXPECT_EQ("", difference(before, snapshot()));
}

}  // namespace
