// Silent installers that meet files already installed: what stays, what is
// replaced at once or at the next restart (pending renames, WININIT.INI on
// the Windows 95 family), shared counts, and temporary names.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "tests/e2e/engine/silent_install.h"

namespace {

using namespace engine_e2e;

// Each installed file meets a packaged item of the same name and a different rule. The last four
// contents are chosen so that a newer, an older, a foreign-language and a version-less file each
// come up once; absent.txt is deliberately not created, so the only-if-absent rule is tried both
// ways.
TEST_F(SilentInstall, ExistingFilesStayWhenThePackageSaysSo) {
    Bytes v1 = readFile(hostToWine(LIBRARY_V1)), v3 = readFile(hostToWine(LIBRARY_V3)),
          de = readFile(hostToWine(LIBRARY_DE));
    ASSERT_FALSE(v1.empty());
    CreateDirectoryA(app.c_str(), nullptr);
    writeFile(app + "\\keep.txt", bytesOf("old"));
    writeFile(app + "\\newer.dll", v3);
    writeFile(app + "\\older.dll", v1);
    writeFile(app + "\\other language.dll", de);
    writeFile(app + "\\no version.dll", bytesOf("plain"));

    // The declared version is passed by hand beside the bytes, so the two must agree: v1 goes with
    // 0x00010000 and v3 with 0x00030000. Every library declares the same language.
    auto library = [](const std::string& name, const Bytes& bytes, uint32_t flags, uint32_t ms) {
        TestItem f = file(name, "", DEST_INSTALL_PATH, flags);
        f.content = bytes;
        f.versionMS = ms;
        f.languageId = 0x04E40409;
        return f;
    };
    TestProduct p = product({file("keep.txt", "new", DEST_INSTALL_PATH, ITEM_ONLY_IF_ABSENT),
                             file("absent.txt", "fresh", DEST_INSTALL_PATH, ITEM_ONLY_IF_ABSENT),
                             library("newer.dll", v1, ITEM_CHECK_VERSION, 0x00010000),
                             library("older.dll", v3, ITEM_CHECK_VERSION, 0x00030000),
                             library("other language.dll", v1, ITEM_CHECK_LANGUAGE, 0x00010000),
                             library("no version.dll", v1, ITEM_CHECK_VERSION, 0x00010000)});
    Outcome outcome = install(p);
    EXPECT_EQ(outcome.exitCode, 0);
    // A single box would mean that one of the conflicts was put to the user instead of being
    // settled by its flag.
    EXPECT_TRUE(outcome.boxes.empty()) << "no questions in silent mode";
    EXPECT_EQ(readFile(app + "\\keep.txt"), bytesOf("old"));
    EXPECT_EQ(readFile(app + "\\absent.txt"), bytesOf("fresh"));
    EXPECT_EQ(readFile(app + "\\newer.dll"), v3) << "a newer installed version stays";
    EXPECT_EQ(readFile(app + "\\older.dll"), v3);
    EXPECT_EQ(readFile(app + "\\other language.dll"), v1) << "another language is replaced when silent";
    // The installed file is plain text without a version to compare, so the version check does not
    // protect it.
    EXPECT_EQ(readFile(app + "\\no version.dll"), v1);
    EXPECT_TRUE(temporaryFiles(app).empty());
}

// Both installed files hold the same v1 library, and both items ask for self-registration. Only
// the .dll may be loaded; the .tlb is simply replaced.
TEST_F(SilentInstall, OldSelfRegisteringLibraryUnregistersBeforeReplacement) {
    Bytes v1 = readFile(hostToWine(LIBRARY_V1)), v3 = readFile(hostToWine(LIBRARY_V3));
    CreateDirectoryA(app.c_str(), nullptr);
    writeFile(app + "\\server.dll", v1);
    writeFile(app + "\\types.tlb", v1);   // a library in disguise: must not be called
    // A value left by an earlier run would satisfy the read below even if nothing was unregistered
    // now.
    deleteValue(HKEY_CURRENT_USER, TRACE_KEY, "Unregistered");
    TestItem server = file("server.dll", "", DEST_INSTALL_PATH, ITEM_SELF_REGISTER);
    server.content = v3;
    TestItem types = file("types.tlb", "new types", DEST_INSTALL_PATH, ITEM_SELF_REGISTER);
    // The type library comes second, so a call into its old bytes would show up as its own path in
    // the trace instead of the path of server.dll.
    Outcome outcome = install(product({server, types}));
    EXPECT_EQ(outcome.exitCode, 0);
    std::string unregistered;
    ASSERT_TRUE(readValue(HKEY_CURRENT_USER, TRACE_KEY, "Unregistered", &unregistered));
    // Windows paths ignore case, so the traced path is compared without it.
    EXPECT_EQ(lstrcmpiA(unregistered.c_str(), (app + "\\server.dll").c_str()), 0) << unregistered;
    EXPECT_EQ(readFile(app + "\\server.dll"), v3);
    EXPECT_EQ(readFile(app + "\\types.tlb"), bytesOf("new types"));
}

TEST_F(SilentInstall, LockedDestinations) {
    // The installed and the packaged bytes decide the outcome: equal bytes need no replacement and
    // end with 0, different ones must wait for a restart and end with -2.
    struct Case { const char* name; const char* installed; const char* packaged; int exitCode; };
    const Case cases[] = {
        {"identical", "same bytes", "same bytes", 0},
        {"different", "old bytes", "new bytes", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once for the whole test, so the loop calls it again to prepare
        // each further case.
        SetUp();
        CreateDirectoryA(app.c_str(), nullptr);
        // The temporary name swaps the extension for .$$ and a letter, beginning with A: "in
        // use.dll" becomes "in use.$$A".
        std::string target = app + "\\in use.dll", temp = app + "\\in use.$$A";
        writeFile(target, bytesOf(c.installed));
        clearPendingRenames();
        // Sharing only reads lets the installer open and compare the file, but not write, delete
        // or rename it while the handle is open.
        HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        Outcome outcome = install(product({file("in use.dll", c.packaged), file("after.txt", "after")}));
        CloseHandle(held);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(readFile(target), bytesOf(c.installed));
        EXPECT_EQ(readFile(app + "\\after.txt"), bytesOf("after")) << "the installation goes on";
        std::string pending = pendingRenames();
        if (c.exitCode == -2) {
            EXPECT_EQ(readFile(temp), bytesOf(c.packaged)) << "waits for the restart";
            // Entries come as pairs of source and target, shown here with | after each string. The
            // exclamation mark before the target tells Windows to overwrite an existing file;
            // without it the rename would fail at the restart, as the old library is still there.
            EXPECT_NE(pending.find("\\??\\" + temp + "|!\\??\\" + target + "|"), std::string::npos) << pending;
            // Comparing the whole list also proves that after.txt left no temporary file.
            EXPECT_EQ(temporaryFiles(app), std::vector<std::string>{temp});
        } else {
            EXPECT_EQ(pending.find(target), std::string::npos) << pending;
            EXPECT_TRUE(temporaryFiles(app).empty());
        }
        // The list belongs to the system, not to the test folder, so entries left here would reach
        // later tests and the next restart.
        clearPendingRenames();
    }
}

TEST_F(SilentInstall, ReadOnlyDestinationIsReplacedAndStaysReadOnly) {
    CreateDirectoryA(app.c_str(), nullptr);
    std::string target = app + "\\protected.txt";
    writeFile(target, bytesOf("old"));
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    Outcome outcome = install(product({file("protected.txt", "new")}));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(readFile(target), bytesOf("new"));
    EXPECT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY);
    // DeleteFile refuses read-only files, so the attribute is taken off again to let the folder be
    // removed.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SilentInstall, SharedLibraryCountsOncePerInstallation) {
    ensureKey(HKEY_LOCAL_MACHINE, SHARED_DLLS);
    std::string shared = sharedFolder("pavo_e2e_count.dll", app) + "\\pavo_e2e_count.dll";
    std::string private_ = app + "\\pavo_e2e_private.dll";
    // The count must start from nothing, or the expected 2 would include earlier runs.
    deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, shared);
    TestProduct p = product({file("pavo_e2e_count.dll", "shared code", DEST_SHARED, ITEM_SHARED),
                             file("pavo_e2e_private.dll", "private code", DEST_INSTALL_PATH, ITEM_SHARED)});
    // Two runs of the same package, each adding one to the count of the shared file: absent, then
    // 1, then 2.
    EXPECT_EQ(install(p).exitCode, 0);
    EXPECT_EQ(install(p).exitCode, 0);
    std::string value;
    DWORD type = 0;
    ASSERT_TRUE(readValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, shared, &value, &type));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // readValue hands back the raw bytes of the DWORD, lowest byte first, so a count of 2 reads 02
    // 00 00 00 and the first byte is enough.
    ASSERT_EQ(value.size(), 4u);
    EXPECT_EQ(uint8_t(value[0]), 2);
    EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, private_, &value)) << "installation-folder items are not counted";
    deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, shared);
    DeleteFileA(shared.c_str());
}

// Two situations: with tool.$$A taken the installer must move on to another letter, and with all
// 26 letters of full taken it must give up rather than overwrite one.
TEST_F(SilentInstall, TemporaryNamesAvoidForeignFiles) {
    CreateDirectoryA(app.c_str(), nullptr);
    writeFile(app + "\\tool.$$A", bytesOf("not ours"));
    for (char c = 'A'; c <= 'Z'; ++c) writeFile(app + "\\full.$$" + c, bytesOf("not ours"));
    Outcome first = install(product({file("tool.exe", "tool")}));
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(readFile(app + "\\tool.exe"), bytesOf("tool"));
    EXPECT_EQ(readFile(app + "\\tool.$$A"), bytesOf("not ours"));
    // The next letter may have been used during the run, but must not remain once tool.exe is in
    // place.
    EXPECT_FALSE(fileExists(app + "\\tool.$$B"));

    Outcome second = install(product({file("full.exe", "full")}));
    EXPECT_EQ(second.exitCode, MSG_CANNOT_CREATE);
    EXPECT_FALSE(fileExists(app + "\\full.exe"));
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(readFile(app + "\\full.$$" + c), bytesOf("not ours")) << c;
}

TEST_F(SilentInstall, Windows98UsesWininitAndTheOlderFontsKey) {
    // Wine looks up AppDefaults by the name of the executable, so the installer has to run under
    // exactly this name to see Windows 98.
    const char exeName[] = "pavo98setup.exe";
    std::string appDefaults = std::string("Software\\Wine\\AppDefaults\\") + exeName;
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, appDefaults.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr), ERROR_SUCCESS);
    // The size counts the closing zero: five characters and one more.
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(key);
    ensureKey(HKEY_LOCAL_MACHINE, W95_FONTS);
    deleteValue(HKEY_LOCAL_MACHINE, W95_FONTS, "Pavo Old Face (TrueType)");
    std::string ini = windowsDir() + "\\WININIT.INI";
    // Starting without the file ensures that the lines read later come from this run.
    DeleteFileA(ini.c_str());

    CreateDirectoryA(app.c_str(), nullptr);
    std::string target = app + "\\busy library.dll";
    writeFile(target, bytesOf("old"));
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    TestItem face = file("pavo_e2e_old.ttf", "", DEST_FONTS);
    face.content = fontFile("Pavo Old Face", "Pavo Old Face");
    Outcome outcome = install(product({file("busy library.dll", "new"), face}), "", IDNO, exeName);
    CloseHandle(held);
    EXPECT_EQ(outcome.exitCode, -2);

    // WININIT.INI is processed before long names are available, so its lines hold short paths.
    // GetShortPathNameA needs existing files, hence the call after the run has left its .$$A copy.
    char shortTarget[MAX_PATH] = "", shortTemp[MAX_PATH] = "";
    GetShortPathNameA(target.c_str(), shortTarget, MAX_PATH);
    GetShortPathNameA((app + "\\busy library.$$A").c_str(), shortTemp, MAX_PATH);
    Bytes wininit = readFile(ini);
    std::string lines(wininit.begin(), wininit.end());
    EXPECT_NE(lines.find("[Rename]"), std::string::npos) << lines;
    // The order is target=source, the reverse of the pending renames on NT.
    EXPECT_NE(lines.find(std::string(shortTarget) + "=" + shortTemp), std::string::npos) << lines;
    std::string value;
    EXPECT_TRUE(readValue(HKEY_LOCAL_MACHINE, W95_FONTS, "Pavo Old Face (TrueType)", &value));
    EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, "Pavo Old Face (TrueType)", &value));

    DeleteFileA(ini.c_str());
    DeleteFileA((specialFolder(CSIDL_FONTS) + "\\pavo_e2e_old.ttf").c_str());
    deleteValue(HKEY_LOCAL_MACHINE, W95_FONTS, "Pavo Old Face (TrueType)");
    // Left in place, the key would make every later program of this name run as Windows 98.
    RegDeleteKeyA(HKEY_CURRENT_USER, appDefaults.c_str());
}

}  // namespace
