// Win32 units of finishing an installation over the runtime's own code: the
// temporary copy's name, RunOnce value names, and shell links.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "runtime/engine/shortcuts_win.h"
#include "runtime/engine/run_once_win.h"
#include "runtime/startup/relaunch_win.h"
#include "tests/e2e/finish/finish_support.h"
#include "tests/support/win/process.h"
#include "tests/support/win/ui_driver.h"
#include "tests/support/win/installer_state_reset.h"

namespace {

// Exercises the finishing steps of an installation against the real file system, registry and
// shell by calling the runtime's functions directly. Tests build their files below caseDir, so
// expected names are derived from it and not hard-coded. The RunOnce counter and the registry key
// are shared state outside that folder, which is why the RunOnce test sets and clears them itself.
// The first test covers the waiting helper that the end-to-end cases rely on.
const std::string workDir = hostToWine(FINISH_WORK_DIR);

class FinishUnit : public CaseFolderTest {
protected:
    FinishUnit() : CaseFolderTest(workDir) {}
    void SetUp() override {
        // Shell links are COM objects, so this thread needs COM before the link test runs;
        // CoUninitialize in TearDown balances the call.
        CoInitialize(nullptr);
        CaseFolderTest::SetUp();
    }
    void TearDown() override { CoUninitialize(); }
};

// The end-to-end cases take "no recorder from the case folder runs" for "no
// more lines to come": the wait must see a recorder while it runs.
TEST_F(FinishUnit, RecordedLinesWaitForTheRecordersOfTheFolder) {
    std::string recorder = caseDir + "\\slow recorder.exe", record = caseDir + "\\record.txt";
    // Running a copy from the case folder is what makes the process count for
    // processRunsFrom(caseDir).
    writeFile(recorder, readFile(hostToWine(RECORDER_EXE)));
    // Must precede startProcess, because a process receives its environment when it is created.
    SetEnvironmentVariableA("PAVO_RECORD", record.c_str());
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(startProcess(commandLine(recorder, "first --sleep"), caseDir.c_str(), &pi));
    // Without this wait, recordedLines could look before the process is visible and take its
    // absence for the end of the output.
    EXPECT_TRUE(waitUntil([&] { return processRunsFrom(caseDir); }, 5000)) << "the recorder is seen running";
    std::vector<std::string> lines = recordedLines(record, 0);
    EXPECT_FALSE(processRunsFrom(caseDir));
    ASSERT_EQ(lines.size(), 2u) << "both lines, the one written after the wait too";
    EXPECT_NE(lines[0].find("first --sleep"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "end");
    EXPECT_EQ(endProcess(pi, "the recorder"), 0);
}

TEST_F(FinishUnit, TemporaryCopyTakesTheFirstFreeNumber) {
    std::string temp = caseDir + "\\temp dir";
    CreateDirectoryA(temp.c_str(), nullptr);
    SetEnvironmentVariableA("TMP", temp.c_str());
    // Number 1 is taken by a file and number 2 by a folder, so the search must reach 3. The file
    // is read again at the end to show that it was not overwritten.
    writeFile(temp + "\\_inst1.exe", bytesOf("someone else's"));
    CreateDirectoryA((temp + "\\_inst2.exe").c_str(), nullptr);   // taken, though it opens as no file
    char path[260];
    HANDLE file = createTempInstaller(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_EQ(std::string(path), temp + "\\_inst3.exe");
    EXPECT_EQ(readFile(temp + "\\_inst1.exe"), bytesOf("someone else's"));
}

TEST_F(FinishUnit, RunOnceNamesSkipTakenOnesAndNeverCollide) {
    clearRunOnce();
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, RUN_ONCE, &key), ERROR_SUCCESS);
    // The size 6 counts the terminating zero of "other".
    RegSetValueExA(key, "MirelLaunch000", 0, REG_SZ, reinterpret_cast<const BYTE*>("other"), 6);
    RegCloseKey(key);
    ownEngine().runOnceCounter = 0;
    EXPECT_TRUE(addRunOnceCommand("regsvr32 /s C:\\A.DLL"));
    // 000 is taken, so the entry goes to 001 and the counter moves on to 2, the next number to
    // try.
    EXPECT_EQ(ownEngine().runOnceCounter, 2);
    EXPECT_TRUE(addRunOnceCommand("copy /B1 /DEL"));
    auto values = runOnceValues();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[1].first, "MirelLaunch001");
    EXPECT_EQ(values[1].second, "regsvr32 /s C:\\A.DLL");
    EXPECT_EQ(values[2].first, "MirelLaunch002") << "the later entry gets the higher number";
    // The limit lies in the counter and not in the number of values: three names exist here, yet
    // at 100 the call fails.
    ownEngine().runOnceCounter = 100;
    EXPECT_FALSE(addRunOnceCommand("none")) << "all 100 names used up";
    // This is the machine's real RunOnce key; values left behind would be run at a later logon.
    clearRunOnce();
    ownEngine().runOnceCounter = 0;
}

TEST_F(FinishUnit, ShellLinksKeepWhatTheyWereGiven) {
    std::string target = caseDir + "\\Some Folder\\tool.exe";
    CreateDirectoryA((caseDir + "\\Some Folder").c_str(), nullptr);
    writeFile(target, bytesOf("MZ"));
    struct Case { const char* name; const char* arguments; const char* icon; int index; std::string iconFile; };
    // An empty icon with index 0 stores no icon file. An empty icon with index 3 falls back to the
    // target, since an index needs a file to count in.
    const Case cases[] = {
        {"plain.lnk", "", "", 0, ""},
        {"index only.lnk", "-x", "", 3, target},
        {"icon file.lnk", "\"quoted arg\"", "C:\\icons\\a.ico", 1, "C:\\icons\\a.ico"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char link[260];
        lstrcpynA(link, (caseDir + "\\" + c.name).c_str(), sizeof link);
        EXPECT_EQ(createShellLink(target.c_str(), link, c.arguments, c.icon, c.index), S_OK);
        EXPECT_EQ(std::string(link), caseDir + "\\" + c.name) << "the shell kept the extension";
        LinkInfo info = readLink(link);
        ASSERT_TRUE(info.loaded);
        // The shell may hand back a short name or another letter case, so both sides are brought
        // to one form.
        EXPECT_EQ(lowerCase(longPath(info.target)), lowerCase(target));
        // No working folder is passed in; it is the target's path without its last component.
        EXPECT_EQ(info.workingFolder, caseDir + "\\Some Folder");
        EXPECT_EQ(info.arguments, c.arguments);
        EXPECT_EQ(info.iconFile, c.iconFile);
        if (!c.iconFile.empty()) EXPECT_EQ(info.iconIndex, c.index);
    }
}

TEST_F(FinishUnit, GroupsThatWouldLeaveTheProgramsFolderMakeNothing) {
    std::string programs = specialFolder(CSIDL_PROGRAMS);
    // Three ways out of the Programs folder: a parent step, a drive path and a rooted path.
    for (const char* group : {"..\\Pavo Escape", "C:\\Pavo Escape", "\\Pavo Escape"}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(makeShortcutInGroup("C:\\x.exe", group, "x.lnk", "", "", 0, INVALID_HANDLE_VALUE), 0);
        EXPECT_FALSE(fileExists(programs + "\\..\\Pavo Escape"));
        EXPECT_FALSE(fileExists("C:\\Pavo Escape"));
    }
    // The link's own name is checked as well: the group is acceptable here and the name climbs out
    // of it.
    EXPECT_EQ(makeShortcutInGroup("C:\\x.exe", "Pavo Unit", "..\\x.lnk", "", "", 0, INVALID_HANDLE_VALUE), 0);
}

}  // namespace
