// Silent installers built per case and run under Wine: launch groups and
// waiting for a program, the restart prompt with its after-restart copy, and
// the CD-ROM hand-over to a temporary copy.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/finish/finish_product.h"

namespace {

using namespace finish_e2e;

// ---- Launching -------------------------------------------------------------

TEST_F(Finish, LaunchGroupsAtTheEndAndAtExit) {
    // The extension points to a document type and the type to an open command that runs
    // viewer.exe. That program is a copy of the recorder, so opening the document leaves a line of
    // its own, recognised by --opened.
    const std::string docKey = ".pavofinishdoc";
    const std::string typeKey = "PavoFinishDocument";
    setText(HKEY_CLASSES_ROOT, docKey, "", "PavoFinishDocument");
    setText(HKEY_CLASSES_ROOT, typeKey + "\\shell\\open\\command", "",
            "\"" + app + "\\viewer.exe\" \"%1\" --opened");
    TestItem document = textItem("read me.pavofinishdoc", "doc", ITEM_DOCUMENT | RUN_AT_END);
    // This item has no bytes and is not copied, yet asks to be run. The installation must still
    // end with 0 and no record of it may appear.
    TestItem absent = testItem("absent.exe", Bytes(), ITEM_NOT_COPIED | RUN_AT_END);
    // finish.exe appears in no list of expected starts, because a silent run shows no finish page.
    // later.exe is expected in the same run, since nothing here needs a restart.
    TestProduct p = product({program("at end.exe", RUN_AT_END, "end #InstallDir#"),
                             program("exit.exe", RUN_AT_EXIT, "exit"),
                             program("request.exe", RUN_ON_REQUEST, "request"),
                             program("finish.exe", RUN_AT_FINISH_PAGE, "finish"),
                             program("later.exe", RUN_AT_END | ITEM_AFTER_RESTART, "later"),
                             testItem("viewer.exe", recorderImage()), document, absent});
    struct Case { const char* arguments; std::vector<std::string> started; };
    // The names are in alphabetical order because they are compared with a sorted list. /N takes
    // away only the program run on request. An empty list also selects the unattended branch in
    // the loop.
    const Case cases[] = {
        {"", {"at end", "exit", "later", "request", "viewer"}},
        {"/N", {"at end", "exit", "later", "viewer"}},
        // setup.exe /Q /L=run.log: unattended, nothing starts, now or after a restart
        {"/Q", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Records of the previous case would otherwise be counted as starts of this one.
        DeleteFileA(recordFile.c_str());
        std::string log = caseDir + "\\run.log";
        bool quiet = c.started.empty();
        EXPECT_EQ(install(p, quiet ? std::string(c.arguments) + " /L=\"" + log + "\"" : c.arguments).exitCode, 0);
        if (quiet) {
            Sleep(2000);   // a program started without waiting would have written by now
            EXPECT_FALSE(fileExists(recordFile)) << readText(recordFile);
            EXPECT_NE(readText(log).find("started: nothing (unattended)\r\n"), std::string::npos) << readText(log);
            continue;
        }
        // These programs are started without being waited for, so their records can arrive after
        // the installer has ended. The expected number of lines is passed along for that reason.
        std::vector<std::string> lines = recordedLines(recordFile, c.started.size());
        std::vector<std::string> who;
        for (const std::string& line : lines) {
            // A record is the command line, a bar and the current folder. A bar cannot occur in a
            // Windows path, so the last one is the separator, whatever the arguments contain.
            size_t bar = line.rfind('|');
            ASSERT_NE(bar, std::string::npos);
            EXPECT_EQ(lowerCase(line.substr(bar + 1)), lowerCase(app)) << "started in the installation folder";
            std::string command = lowerCase(line.substr(0, bar));
            // The argument was given as "end #InstallDir#", so a match also proves that the folder
            // name was filled in. The other searches begin with a space to hit the argument rather
            // than the program's name: in \exit.exe the word follows a backslash.
            if (command.find("end z:") != std::string::npos || command.find("end " + lowerCase(app)) != std::string::npos)
                who.push_back("at end");
            else if (command.find(" exit") != std::string::npos) who.push_back("exit");
            else if (command.find(" request") != std::string::npos) who.push_back("request");
            else if (command.find(" finish") != std::string::npos) who.push_back("finish");
            else if (command.find(" later") != std::string::npos) who.push_back("later");
            else if (command.find("--opened") != std::string::npos) who.push_back("viewer");
            else who.push_back("? " + line);
        }
        // Sorting takes out the order of arrival, which is not fixed for programs running side by
        // side.
        EXPECT_EQ(sorted(who), c.started);
        for (const std::string& line : lines) {
            if (line.find("--opened") != std::string::npos)
                EXPECT_NE(lowerCase(line).find(".pavofinishdoc"), std::string::npos) << "the document is named: " << line;
        }
    }
    deleteKeyTree(HKEY_CLASSES_ROOT, docKey);
    deleteKeyTree(HKEY_CLASSES_ROOT, typeKey);
}

TEST_F(Finish, WaitingForAProgram) {
    // slow.exe writes two lines, quick.exe one. With the wait flag both lines of slow.exe must
    // come before the other's; without it quick.exe is expected ahead of both.
    struct Case { uint32_t waitFlag; std::vector<std::string> order; };
    const Case cases[] = {
        {ITEM_WAIT, {"first", "end", "second"}},
        {0, {"second", "first", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitFlag ? "ITEM_WAIT" : "no wait");
        DeleteFileA(recordFile.c_str());
        TestProduct p = product({program("slow.exe", RUN_AT_END | c.waitFlag, "first --sleep"),
                                 program("quick.exe", RUN_AT_END, "second")});
        EXPECT_EQ(install(p).exitCode, 0);
        std::vector<std::string> order;
        // The closing line of slow.exe is exactly "end", so it is compared whole. Of the remaining
        // lines, one without "first" must come from quick.exe.
        for (const std::string& line : recordedLines(recordFile, 3))
            order.push_back(line == "end" ? "end" : line.find("first") != std::string::npos ? "first" : "second");
        EXPECT_EQ(order, c.order);
    }
}

// ---- Restart ---------------------------------------------------------------

TEST_F(Finish, RestartAnsweredWithExitLeavesTheAfterRestartRun) {
    struct Case { const char* arguments; bool requestRuns; };
    const Case cases[] = {{"", true}, {"/N", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Each round does its own set-up and tear-down, because the framework does them only once
        // around the whole test.
        SetUp();
        CreateDirectoryA(app.c_str(), nullptr);
        // Older copies have to exist before the run: a file that is not there cannot be held open,
        // and the new one would simply be written.
        writeFile(app + "\\locked.txt", bytesOf("old"));
        writeFile(app + "\\selfreg.dll", bytesOf("old library"));
        TestProduct p = product({textItem("locked.txt", "new"),
                                 testItem("selfreg.dll", libraryImage(), ITEM_SELF_REGISTER),
                                 program("now.exe", RUN_AT_END, "now"),
                                 program("later.exe", RUN_AT_END | ITEM_AFTER_RESTART, "later"),
                                 program("exit.exe", RUN_AT_EXIT, "exit"),
                                 program("request.exe", RUN_ON_REQUEST, "request")});
        // Building and writing are separate steps here because the built package is needed again
        // below, to compare the temporary copy with its first bytes.
        BuiltInstaller built = build(p);
        std::string exe = write(built);
        Outcome r;
        {
            // Held open without sharing: both files can only be replaced at the restart.
            HANDLE locked = CreateFileA((app + "\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            HANDLE library = CreateFileA((app + "\\selfreg.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            r = runInstaller("\"" + exe + "\" " + c.arguments, caseDir.c_str());
            // The handles must stay open until the installer has ended. Closed earlier, the files
            // could be replaced at once and no restart would be needed.
            CloseHandle(locked);
            CloseHandle(library);
        }
        EXPECT_EQ(r.exitCode, -2);
        // The four texts are the window's title, its message and its two buttons. The size is
        // asserted because the next lines index into them.
        ASSERT_EQ(r.restartPrompt.size(), 4u) << "the restart prompt was shown";
        EXPECT_EQ(r.restartPrompt[0], TITLE);
        EXPECT_EQ(r.restartPrompt[1], "Windows must restart now.") << "markup removed";
        EXPECT_EQ(r.restartPrompt[2], defaultButtonTexts()[6]);
        EXPECT_EQ(r.restartPrompt[3], defaultButtonTexts()[2]);
        // One pending replacement belongs to locked.txt and one to selfreg.dll.
        EXPECT_EQ(pendingRenamesUnder(app, false).size(), 2u);

        // Only the item without the after-restart flag ran now; nothing at exit.
        std::vector<std::string> now = recordedLines(recordFile, 1, 3000);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_NE(now[0].find(" now"), std::string::npos);

        auto values = runOnceValues();
        // The registration has the lower number and the installer's copy the higher, so the
        // library comes before the programs still to be started.
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0].first, "MirelLaunch000");
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The prefix is 12 characters long, so the library's path begins at position
        // 12.
        EXPECT_EQ(values[0].second.rfind("regsvr32 /s ", 0), 0u) << values[0].second;
        EXPECT_EQ(lowerCase(longPath(values[0].second.substr(12))), lowerCase(app + "\\selfreg.dll"));
        EXPECT_EQ(values[1].first, "MirelLaunch001");
        std::string copy = tempDir + "\\_inst1.exe";
        // The copy learns from its command line alone what the first run was told. /N is passed
        // on, so a program on request stays off after the restart too.
        EXPECT_EQ(values[1].second, "\"" + copy + "\" /B1 /DEL" + (c.requestRuns ? "" : " /N"));
        // The bytes before the data area are enough for the second run, which starts programs and
        // copies no packed files.
        Bytes head(built.volumes[0].begin(), built.volumes[0].begin() + built.dataAreaStart);
        EXPECT_TRUE(readFile(copy) == head) << "the copy is the installer up to its data area";

        // The run after the restart: the copy with its own command line.
        DeleteFileA(recordFile.c_str());
        // The test plays the part of Windows at the restart: it clears the entries and then runs
        // the stored command itself.
        clearRunOnce();
        Outcome after = runInstaller(values[1].second, caseDir.c_str());
        EXPECT_EQ(after.exitCode, 0);
        EXPECT_TRUE(after.boxes.empty());
        std::vector<std::string> lines = recordedLines(recordFile, c.requestRuns ? 3 : 2);
        // The search includes " now" although it is not expected. If the program that already ran
        // were started a second time, it would show up in the comparison.
        std::vector<std::string> who;
        for (const std::string& line : lines)
            for (const char* name : {" now", " later", " exit", " request"})
                if (line.find(name) != std::string::npos) who.push_back(name + 1);
        std::vector<std::string> expected = {"exit", "later"};
        if (c.requestRuns) expected.push_back("request");
        EXPECT_EQ(sorted(who), expected);
        bool deletesItself = false;
        // A pending rename is listed as source, bar, target. The bar right after the name means
        // the copy is the source of the operation, not its target.
        for (const std::string& pair : pendingRenamesUnder(tempDir, false))
            deletesItself |= lowerCase(pair).find("_inst1.exe|") != std::string::npos;
        EXPECT_TRUE(deletesItself) << "/DEL: the copy deletes itself at the next restart";
        TearDown();
    }
}

// ---- Removable media -------------------------------------------------------

TEST_F(Finish, CdRomHandsOverToATemporaryCopy) {
    char session[MAX_PATH];
    ASSERT_TRUE(GetEnvironmentVariableA("PAVO_WINE_DIR", session, sizeof session));
    // The session folder's cd directory is what Wine shows as drive D, so the test writes to the
    // disc through this path while the installer reads it through D:.
    std::string cd = hostToWine(std::string(session) + "/cd");
    ASSERT_EQ(GetDriveTypeA("D:\\"), UINT(DRIVE_CDROM)) << "the session maps D: as a CD-ROM";
    std::string big(5000, 'v');
    // Only a wizard asks for the missing volume; a silent run has nobody to ask.
    TestProduct p = wizardProduct(TITLE, PRODUCT, app, {textItem("first.txt", "first"), textItem("second.txt", big)});
    BuiltInstaller built = build(p, 40);
    ASSERT_EQ(built.volumes.size(), 2u);
    writeFile(cd + "\\setup.exe", built.volumes[0]);
    // A second volume left by an earlier run would be found at once, and the copy would never ask
    // for it.
    DeleteFileA((cd + "\\setup.D01").c_str());

    // This process ends as soon as the copy is running, so its 0 says nothing about the
    // installation. The result that counts is the copy's own exit code further down.
    Outcome r = runInstaller("\"D:\\setup.exe\" /N", caseDir.c_str());
    EXPECT_EQ(r.exitCode, 0) << "handed over";
    DWORD pid = findProcess("_inst1.exe", 10000);
    ASSERT_NE(pid, 0u) << "the temporary copy runs";
    // The rights allow waiting for the process, reading its exit code and ending it if it hangs.
    // While the handle is open, the exit code stays available after the process has ended.
    HANDLE copy = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    ASSERT_NE(copy, nullptr);
    // Yes, make the destination. The second volume is missing: the copy asks
    // for it; it appears, OK.
    Outcome run = driveInstaller(copy, pid, [&](const std::string& box) {
        // Any box that is not the request for a disk is answered with Yes. For the request the
        // volume is written first and OK returned afterwards, so the file is there when the copy
        // looks again.
        if (box.find("insert disk") == std::string::npos) return IDYES;
        writeFile(cd + "\\setup.D01", built.volumes[1]);
        return IDOK;
    });
    CloseHandle(copy);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_NE(run.boxes[1].find("2"), std::string::npos) << run.boxes[1];
    EXPECT_EQ(readFile(app + "\\first.txt"), bytesOf("first"));
    EXPECT_EQ(readFile(app + "\\second.txt"), bytesOf(big));
    Bytes head(built.volumes[0].begin(), built.volumes[0].begin() + built.dataAreaStart);
    EXPECT_TRUE(readFile(tempDir + "\\_inst1.exe") == head);
    bool deletesItself = false;
    for (const std::string& pair : pendingRenamesUnder(tempDir, false))
        deletesItself |= lowerCase(pair).find("_inst1.exe|") != std::string::npos;
    EXPECT_TRUE(deletesItself);
    // The disc folder belongs to the session and not to this case, so files left in it would be
    // seen by later tests.
    DeleteFileA((cd + "\\setup.exe").c_str());
    DeleteFileA((cd + "\\setup.D01").c_str());
}

// "D:\setup.exe" /Q /L=run.log: the unattended run waits for its copy and
// ends with the copy's code, so a deployment tool learns how it ended.
TEST_F(Finish, AnUnattendedHandOverReturnsTheCopysCode) {
    char session[MAX_PATH];
    ASSERT_TRUE(GetEnvironmentVariableA("PAVO_WINE_DIR", session, sizeof session));
    std::string cd = hostToWine(std::string(session) + "/cd");
    ASSERT_EQ(GetDriveTypeA("D:\\"), UINT(DRIVE_CDROM)) << "the session maps D: as a CD-ROM";
    struct Case { const char* name; bool secondVolume; int exitCode; const char* logged; };
    // In the failing row the log keeps the engine's own code, 18, while the process returns 1603,
    // the code Windows Installer uses for a failed installation.
    const Case cases[] = {
        {"installed", true, 0, "exit code: 0\r\n"},
        {"its second volume missing", false, 1603, "exit code: 18\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A silent product is used so that a missing volume ends the run instead of raising a
        // question.
        TestProduct p = product({textItem("first.txt", "first"), textItem("second.txt", std::string(5000, 'v'))});
        BuiltInstaller built = build(p, 40);
        ASSERT_EQ(built.volumes.size(), 2u);
        writeFile(cd + "\\setup.exe", built.volumes[0]);
        if (c.secondVolume) writeFile(cd + "\\setup.D01", built.volumes[1]);
        else DeleteFileA((cd + "\\setup.D01").c_str());
        std::string log = caseDir + "\\run.log";
        Outcome r = runInstaller("\"D:\\setup.exe\" /Q /L=\"" + log + "\"", caseDir.c_str());
        EXPECT_EQ(r.exitCode, c.exitCode);
        // A timeout of zero means a single look: the first process waited for its copy, so none
        // may be left by now.
        EXPECT_EQ(findProcess("_inst1.exe", 0), 0u) << "the copy has ended";
        EXPECT_NE(readText(log).find(c.logged), std::string::npos) << readText(log);
        EXPECT_EQ(fileExists(app + "\\second.txt"), c.secondVolume);
        DeleteFileA((cd + "\\setup.exe").c_str());
        DeleteFileA((cd + "\\setup.D01").c_str());
        // The copy leaves its own deletion pending for the next restart, as the test before this
        // one checks. The entry is cleared so that it does not outlast the case.
        clearPendingRenames();
        TearDown();
    }
}

}  // namespace
