// The deployment switches as deployment agents write them: a switch quoted
// whole, values the run cannot use, destinations in the forms Windows also
// opens, and the run log's account of a run that was undone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/e2e/engine/silent_install.h"

namespace {

using namespace engine_e2e;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// setup.exe /Q "/D=<dir>\Apps A\Widget Studio" "/L=<dir>\log a.txt", and the
// same with the values quoted: both install there and write that log.
TEST_F(SilentInstall, ASwitchQuotedWholeReadsLikeItsQuotedValue) {
    const bool wholes[] = {false, true};
    for (bool whole : wholes) {
        SCOPED_TRACE(whole ? "quoted whole" : "value quoted");
        std::string folder = caseDir + (whole ? "\\whole" : "\\value");
        CreateDirectoryA(folder.c_str(), nullptr);
        std::string destination = folder + "\\Apps A\\Widget Studio", log = folder + "\\log a.txt";
        std::string arguments = whole ? "/Q \"/D=" + destination + "\" \"/L=" + log + "\""
                                      : "/Q /D=\"" + destination + "\" /L=\"" + log + "\"";
        std::string exe = folder + "\\setup.exe";
        writeFile(exe, buildInstaller(product({file("hello.txt", "hi")}), runtimeImage()).volumes[0]);
        EXPECT_EQ(run(exe, arguments).exitCode, 0);
        EXPECT_EQ(readText(destination + "\\hello.txt"), "hi");
        EXPECT_TRUE(contains(readText(log), "destination: " + destination + "\\\r\n")) << readText(log);
        EXPECT_FALSE(fileExists(app + "\\hello.txt")) << "not the default folder";
    }
}

// A /D= or /L= the run cannot use ends it before anything is installed, with
// code 87 (1603 under /Q, 87 in the log), never in some other folder.
TEST_F(SilentInstall, AnUnusableSwitchValueEndsTheRun) {
    struct Case {
        const char* name;
        std::string arguments;   // after /L="<case>\run.log" unless the row gives its own /L=
        int exitCode;
        bool logged;
    };
    std::string pkg = caseDir + "\\pkg", exe = pkg + "\\setup.exe";
    CreateDirectoryA(pkg.c_str(), nullptr);
    Bytes image = buildInstaller(product({file("hello.txt", "hi")}), runtimeImage()).volumes[0];
    writeFile(exe, image);
    writeFile(caseDir + "\\other.exe", image);
    const Case cases[] = {
        // setup.exe /D= /L=run.log
        {"empty destination", "/D=", 87, true},
        // setup.exe /Q /D=\\.\NUL /L=run.log
        {"a device", "/Q /D=\\\\.\\NUL", 1603, true},
        // setup.exe /Q /D=C:\ /L=run.log
        {"a drive's root", "/Q /D=C:\\", 1603, true},
        // setup.exe /Q "/D=C:\a<b" /L=run.log
        {"a name Windows cannot hold", "/Q \"/D=" + caseDir + "\\a<b\"", 1603, true},
        // setup.exe /Q /D=<300 characters> /L=run.log
        {"too long", "/Q /D=" + caseDir + "\\" + std::string(300, 'd'), 1603, true},
        // setup.exe /Q "/L="
        {"empty log", "/Q \"/L=\"", 1603, false},
        // setup.exe /L=CON
        {"a device as the log", "/L=CON", 87, false},
        // setup.exe /Q /L=<pkg>\setup.exe: the package stays as it was
        {"the package as the log", "/Q /L=" + exe, 1603, false},
        // setup.exe /Q /L=<pkg>\SETUP.D01: one of its volumes
        {"a volume as the log", "/Q /L=" + pkg + "\\SETUP.D01", 1603, false},
        // setup.exe /S <case>\other.exe /L=<case>\other.exe
        {"the package named by /S", "/S " + caseDir + "\\other.exe /L=" + caseDir + "\\OTHER.EXE", 87, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log = caseDir + "\\run.log";
        DeleteFileA(log.c_str());
        std::string arguments = contains(c.arguments, "/L=") ? c.arguments : c.arguments + " /L=\"" + log + "\"";
        EXPECT_EQ(run(exe, arguments).exitCode, c.exitCode);
        EXPECT_FALSE(fileExists(app + "\\hello.txt"));
        EXPECT_TRUE(readFile(exe) == image) << "the package is intact";
        EXPECT_TRUE(readFile(caseDir + "\\other.exe") == image);
        EXPECT_FALSE(fileExists(pkg + "\\SETUP.D01"));
        if (c.logged) {
            std::string text = readText(log);
            EXPECT_TRUE(contains(text, "refused: the value of /D=\r\n")) << text;
            EXPECT_TRUE(contains(text, "exit code: 87\r\n")) << text;
        }
    }
}

// setup.exe /Q /D=\\?\<dir>\qq and the like: installed into the plain folder
// Windows opens for it, which the uninstaller can find, and logged so.
TEST_F(SilentInstall, DestinationsAreNormalisedBeforeUse) {
    struct Case {
        const char* name;
        std::string given, plain;
    };
    std::string plain = caseDir + "\\qq";
    const Case cases[] = {
        {"\\\\?\\ prefix", "\\\\?\\" + plain, plain},
        {"\\\\.\\ prefix", "\\\\.\\" + plain, plain},
        {"dot-dot level and trailing dots", caseDir + "\\x\\..\\qq. .", plain},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log = caseDir + "\\run" + std::to_string(++index) + ".log";
        EXPECT_EQ(install(product({file("hello.txt", "hi")}), "/Q \"/D=" + c.given + "\" /L=\"" + log + "\"").exitCode, 0);
        EXPECT_EQ(readText(c.plain + "\\hello.txt"), "hi");
        std::string text = readText(log);
        EXPECT_TRUE(contains(text, "destination: " + c.plain + "\\\r\n")) << text;
        EXPECT_TRUE(contains(text, "installed: " + c.plain + "\\hello.txt\r\n")) << text;
        removeTree(c.plain);
    }
}

// setup.exe /Q /L=run.log with a second file that cannot be created: the
// run is undone, and its log names nothing as installed.
TEST_F(SilentInstall, TheLogOfAnUndoneRunNamesNothingInstalled) {
    makeFolders(app + "\\b.txt");   // a folder where the second file goes
    std::string log = caseDir + "\\run.log";
    int code = install(product({file("a.txt", "a"), file("b.txt", "b")}), "/Q /L=\"" + log + "\"").exitCode;
    EXPECT_EQ(code, 1603);
    EXPECT_FALSE(fileExists(app + "\\a.txt"));
    std::string text = readText(log);
    EXPECT_FALSE(contains(text, "installed: ")) << text;
    EXPECT_TRUE(contains(text, "rolled back: " + app + "\\a.txt\r\n")) << text;
    EXPECT_TRUE(contains(text, "failed: " + app + "\\b.txt\r\n")) << text;
}

// The exit codes of docs/runtime.md that a silent package provokes, each
// with and without /Q (where it is 1603 and the log keeps the code).
TEST_F(SilentInstall, ExitCodesMatchTheTable) {
    enum Fault { NONE, CHECKSUM, UNDECODABLE_STREAM, VOLUME_AT_ITEM, VOLUME_MID_STREAM };
    struct Case {
        const char* name;
        Fault fault;
        const char* arguments;
        int code;
    };
    const Case cases[] = {
        // setup.exe: a checksum that differs
        {"checksum error", CHECKSUM, "", MSG_CHECKSUM_ERROR},
        // setup.exe /R: a stream that cannot be decoded is damaged, /R or not
        {"damaged item, /R", UNDECODABLE_STREAM, "/R", MSG_DAMAGED_PACKAGE},
        {"damaged item", UNDECODABLE_STREAM, "", MSG_DAMAGED_PACKAGE},
        // setup.exe with setup.D01 missing, where an item starts and inside one
        {"volume missing at an item", VOLUME_AT_ITEM, "", MSG_FILE_CORRUPT},
        {"volume missing mid-stream", VOLUME_MID_STREAM, "", MSG_FILE_CORRUPT},
    };
    Bytes noise(20000);
    uint32_t seed = 7;
    for (uint8_t& b : noise) { seed = seed * 1103515245 + 12345; b = uint8_t(seed >> 16); }
    for (const Case& c : cases) {
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (quiet ? ", /Q" : ""));
            SetUp();
            TestItem first = file("first.txt", "first"), big = file("big.bin", "");
            big.content = noise;
            if (c.fault == CHECKSUM) first.damage = WRONG_CHECKSUM;
            if (c.fault == UNDECODABLE_STREAM) first.damage = UNDECODABLE;
            TestProduct p = product({first, big});
            if (c.fault == VOLUME_AT_ITEM) p.secondVolumeFrom = 1;
            std::string exe = caseDir + "\\setup.exe", log = caseDir + "\\run.log";
            writeFile(exe, buildInstaller(p, runtimeImage(), c.fault == VOLUME_MID_STREAM ? 10000 : 0).volumes[0]);
            std::string arguments = std::string(quiet ? "/Q " : "") + c.arguments + " /L=\"" + log + "\"";
            EXPECT_EQ(run(exe, arguments).exitCode, quiet ? 1603 : c.code);
            std::string text = readText(log);
            EXPECT_TRUE(contains(text, "exit code: " + std::to_string(c.code) + "\r\n")) << text;
            EXPECT_FALSE(fileExists(app + "\\first.txt"));
            if (c.fault == VOLUME_MID_STREAM || c.fault == VOLUME_AT_ITEM)
                EXPECT_TRUE(contains(lowerCase(text), "setup.d01")) << "the missing volume is named: " << text;
        }
    }
    clearPendingRenames();
}

}  // namespace
