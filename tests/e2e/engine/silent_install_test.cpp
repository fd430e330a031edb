// Silent installers built for each case and run under Wine as a user would:
// where every destination kind puts its file, packages read from another
// file, and what stops an installation before or while it copies.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/engine/silent_install.h"

namespace {

using namespace engine_e2e;

// One installation covers every case, so the position of an item in the product's list ties it to
// its row in the table of expected paths. The folder item has index 2 and no row there, because it
// has no bytes to compare; its attributes are checked instead.
TEST_F(SilentInstall, EveryDestinationKindAndNestedFolders) {
    std::string win = windowsDir(), desktop = specialFolder(CSIDL_DESKTOPDIRECTORY),
                fonts = specialFolder(CSIDL_FONTS), shared = sharedFolder("pavo_e2e_shared.txt", app);
    std::string temp = tempFolder();
    // A value left by an earlier run would satisfy the font check near the end even if this
    // installation wrote nothing.
    deleteValue(HKEY_LOCAL_MACHINE, NT_FONTS, "Pavo Engine Face (TrueType)");

    TestItem nested = file("sub\\deeper\\nested.txt", "nested bytes");
    TestItem folder = file("empty folder\\", "", DEST_INSTALL_PATH, ITEM_FOLDER);
    TestItem bz = file("bzip2.txt", std::string(20000, 'b') + "end");
    bz.method = STREAM_BZIP2;
    TestItem custom = file("custom.txt", "custom bytes", DEST_CUSTOM);
    custom.strings[ITEM_CUSTOM_FOLDER] = "#InstallDir#\\custom place";
    TestItem timed = file("timed.txt", "timed", DEST_INSTALL_PATH, ITEM_SET_TIMES);
    // 2001-09-09 01:46:40 UTC as the last-write time.
    uint64_t when = 126444736000000000ull;
    // The six words are three low/high pairs, so the low half goes to 0, 2 and 4 and the high half
    // to 1, 3 and 5. The value counts 100-nanosecond steps from 1601: (11644473600 + 1000000000)
    // seconds times 10000000. All three times get the same value, and only the last-write time is
    // read back.
    for (int i = 0; i < 3; ++i) { timed.times[2 * i] = uint32_t(when); timed.times[2 * i + 1] = uint32_t(when >> 32); }
    TestItem face = file("pavo_e2e_face.ttf", "", DEST_FONTS);
    face.content = fontFile("Pavo Engine Face", "Pavo Engine Face");
    Bytes random(300000);
    uint32_t seed = 12345;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The first step
    // turns 12345 into 3554416254, and bits 16 to 23 of that give 220. The lowest bits of such a
    // generator repeat after a few steps, which is why the byte is taken from higher up.
    for (uint8_t& b : random) { seed = seed * 1103515245 + 12345; b = uint8_t(seed >> 16); }
    TestItem large = file("data\\random.bin", "");
    large.content = random;

    // New items belong at the end of this list: one put in the middle shifts the indices used in
    // the table below.
    TestProduct p = product({nested, file("top.txt", "top"), folder, file("x\\flat.txt", "flat", DEST_INSTALL_FLAT),
                             file("pavo_e2e_win.txt", "windows", DEST_WINDOWS),
                             file("pavo_e2e_shared.txt", "shared", DEST_SHARED),
                             file("pavo_e2e_desk.txt", "desktop", DEST_DESKTOP),
                             file("pavo_e2e_temp.txt", "temp", DEST_TEMP), custom, file("six.txt", "six", 6),
                             file("empty.txt", ""), bz, timed, face, large});
    Outcome outcome = install(p);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty());

    struct Expect { std::string path; size_t item; };
    // Two rows show more than a plain copy. The item named x\flat.txt lands directly in the
    // destination, without its folder x, and destination kind 6 ends up in the same place as an
    // ordinary file.
    const Expect expected[] = {
        {app + "\\sub\\deeper\\nested.txt", 0}, {app + "\\top.txt", 1}, {app + "\\flat.txt", 3},
        {win + "\\pavo_e2e_win.txt", 4}, {shared + "\\pavo_e2e_shared.txt", 5},
        {desktop + "\\pavo_e2e_desk.txt", 6}, {temp + "\\pavo_e2e_temp.txt", 7},
        {app + "\\custom place\\custom.txt", 8}, {app + "\\six.txt", 9}, {app + "\\empty.txt", 10},
        {app + "\\bzip2.txt", 11}, {app + "\\timed.txt", 12}, {fonts + "\\pavo_e2e_face.ttf", 13},
        {app + "\\data\\random.bin", 14},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.path);
        EXPECT_TRUE(fileExists(e.path));
        // The expected bytes come from the product itself, so the table holds no second copy of
        // the contents that could drift from it.
        EXPECT_EQ(readFile(e.path), p.items[e.item].content);
    }
    DWORD attributes = GetFileAttributesA((app + "\\empty folder").c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));

    HANDLE timedFile = CreateFileA((app + "\\timed.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    FILETIME written = {};
    GetFileTime(timedFile, nullptr, nullptr, &written);
    CloseHandle(timedFile);
    EXPECT_EQ((uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime, when);

    std::string value;
    DWORD type = 0;
    EXPECT_TRUE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, "Pavo Engine Face (TrueType)", &value, &type));
    EXPECT_EQ(type, DWORD(REG_SZ));
    // The text read from the registry keeps its terminating zero; going through c_str() drops it
    // before the comparison.
    EXPECT_EQ(value.c_str(), std::string("pavo_e2e_face.ttf")) << "the bare file name";
    EXPECT_TRUE(temporaryFiles(app).empty());

    // Only what lies outside the destination is removed here: the Windows, shared, desktop,
    // temporary and fonts folders outlive the case. The prefix test compares the first app.size()
    // characters of each path with app.
    for (const Expect& e : expected)
        if (e.path.compare(0, app.size(), app) != 0) DeleteFileA(e.path.c_str());
    deleteValue(HKEY_LOCAL_MACHINE, NT_FONTS, "Pavo Engine Face (TrueType)");
}

// The runner is the bare runtime image with no package attached, so the file it installs can only
// come from the one named on its command line.
TEST_F(SilentInstall, PackageReadFromAnotherFile) {
    std::string data = caseDir + "\\package data.exe";
    writeFile(data, buildInstaller(product({file("from elsewhere.txt", "elsewhere")}), runtimeImage()).volumes[0]);
    std::string runner = caseDir + "\\runner.exe";
    writeFile(runner, runtimeImage());
    // The quotes keep the data file's path one argument, as its name contains a space.
    Outcome outcome = run(runner, "/S \"" + data + "\"");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(readFile(app + "\\from elsewhere.txt"), bytesOf("elsewhere"));
}

TEST_F(SilentInstall, DestinationOnAFullOrMissingDrive) {
    // The first three characters of the work folder are the root of its drive, such as Z:\, and
    // that drive's free space sets how much the product must claim.
    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExA(workDir.substr(0, 3).c_str(), &available, &total, &free));
    std::vector<TestItem> huge;
    // Each item claims 4 GiB less 4096 bytes while carrying no content. With 10 GiB free the shift
    // gives 2, so i runs from 0 to 3 and four items claim almost 16 GiB. With 4 TiB or more free
    // no item is made and the check below is skipped.
    for (uint64_t i = 0; i <= (available.QuadPart >> 32) + 1 && available.QuadPart < (uint64_t(4) << 40); ++i) {
        TestItem f = file("huge" + std::to_string(i) + ".bin", "");
        f.claimedSize = 0xFFFFF000u;
        huge.push_back(f);
    }
    // A small real file comes first, so an installer that copied before adding up the sizes would
    // leave a visible trace.
    huge.insert(huge.begin(), file("first.txt", "first"));
    if (available.QuadPart < (uint64_t(4) << 40)) {
        EXPECT_EQ(install(product(huge)).exitCode, 11);
        EXPECT_FALSE(fileExists(app)) << "the destination made for the check goes again";
    }

    // Bit 0 stands for drive A, so Q is bit 16. The search steps down from Q past letters in use
    // and stops at E at the latest.
    DWORD drives = GetLogicalDrives();
    char letter = 'Q';
    while (letter > 'E' && (drives & (1u << (letter - 'A')))) --letter;
    TestProduct missing = product({file("first.txt", "first")});
    missing.language.defaultDirectory = std::string(1, letter) + ":\\Pavo Engine Test";
    EXPECT_EQ(install(missing).exitCode, 5);
}

TEST_F(SilentInstall, NamesThatWouldLeaveTheDestinationAreDamagedData) {
    // The first two names both resolve to escaped.txt beside the destination: in the second, one
    // step up undoes sub and the next leaves the program folder. The third is an absolute path.
    const char* names[] = {"..\\escaped.txt", "sub/../../escaped.txt", "C:\\escaped.txt"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The test framework prepares the folder once per test, so the loop renews it for each
        // name.
        SetUp();
        Outcome outcome = install(product({file("fine.txt", "fine"), file(name, "escape")}));
        EXPECT_EQ(outcome.exitCode, MSG_FILE_CORRUPT);
        EXPECT_FALSE(fileExists(caseDir + "\\escaped.txt"));
        EXPECT_FALSE(fileExists("C:\\escaped.txt"));
        EXPECT_FALSE(fileExists(app + "\\fine.txt")) << "refused before anything is copied";
    }
}

TEST_F(SilentInstall, DataErrors) {
    // A wizard asks about a data error; a silent run cannot ask anybody and
    // fails at once. Both go on with /R.
    struct Case { const char* name; bool silent; DataDamage damage; const char* arguments; int answer; int exitCode; size_t boxes; bool installed; };
    // /R gets past a wrong checksum but not past a stream that fails to decode, which gives 31
    // either way. Silent rows that expect a failure answer IDYES, so a box shown by mistake would
    // not be turned into the expected stop.
    const Case cases[] = {
        {"checksum differs, user stops", false, WRONG_CHECKSUM, "", IDNO, 21, 1, false},
        {"checksum differs, user goes on", false, WRONG_CHECKSUM, "", IDYES, 0, 1, true},
        {"checksum differs, /R", false, WRONG_CHECKSUM, "/R", IDNO, 0, 0, true},
        {"checksum differs, silent", true, WRONG_CHECKSUM, "", IDYES, 21, 0, false},
        {"checksum differs, silent, /R", true, WRONG_CHECKSUM, "/R", IDNO, 0, 0, true},
        {"stream cannot be decoded", true, UNDECODABLE, "", IDYES, 31, 0, false},
        {"stream cannot be decoded, /R", true, UNDECODABLE, "/R", IDYES, 31, 0, false},
        {"stream without its end", true, LOST_END, "/R", IDYES, 31, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CreateDirectoryA(app.c_str(), nullptr);
        // An older file is already in place, so each failing row also proves that the old content
        // survives until the new content is complete.
        writeFile(app + "\\data.bin", bytesOf("previous version"));
        TestItem damaged = file("data.bin", "fresh content");
        damaged.damage = c.damage;
        std::vector<TestItem> items = {damaged, file("later.txt", "later")};
        Outcome outcome = install(c.silent ? product(items) : wizard(items), c.arguments, c.answer);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        // This has to be an assertion that ends the test, because the next line reads the first
        // box.
        ASSERT_EQ(outcome.boxes.size(), c.boxes);
        if (c.boxes) EXPECT_NE(outcome.boxes[0].find(app + "\\data.bin"), std::string::npos) << outcome.boxes[0];
        EXPECT_EQ(readFile(app + "\\data.bin"), bytesOf(c.installed ? "fresh content" : "previous version"));
        EXPECT_EQ(fileExists(app + "\\later.txt"), c.installed) << "a failure stops the installation";
        EXPECT_TRUE(temporaryFiles(app).empty());
    }
}

TEST_F(SilentInstall, UninstallerItemReceivesTheProgramThenItsStream) {
    TestItem uninstaller = file("Uninstal.exe", "stream after the program");
    uninstaller.status = UNINSTALLER_ITEM;
    TestProduct p = product({uninstaller, file("app.txt", "app")});
    EXPECT_EQ(install(p).exitCode, 0);
    Bytes expected = p.uninstaller;
    // This text is 24 bytes long. The cut below leaves 16 of them, "stream after the", as the part
    // the log does not overwrite.
    appendBytes(expected, bytesOf("stream after the program"));
    // The uninstall log follows; its first header takes the place of the
    // stream's last 8 bytes.
    expected.resize(expected.size() - 8);
    Bytes installed = readFile(app + "\\Uninstal.exe");
    // The log behind the program is not compared here, so the file is cut to the expected length.
    // Taking the smaller size keeps a file that is too short from being padded with zeros.
    installed.resize(std::min(installed.size(), expected.size()));
    EXPECT_EQ(installed, expected);

    // Its stream is not checked by size and checksum: the stream's own check must hold.
    SetUp();
    TestItem damaged = uninstaller;
    damaged.damage = LOST_END;
    EXPECT_EQ(install(product({damaged, file("app.txt", "app")})).exitCode, MSG_DAMAGED_PACKAGE);
    EXPECT_FALSE(fileExists(app + "\\Uninstal.exe"));

    SetUp();
    TestProduct without = product({uninstaller, file("app.txt", "app")});
    // The item is still in the list but there is no program to put before its stream. The item
    // after it must install all the same, which shows that skipping one does not upset the next.
    without.uninstallerRecord = false;
    EXPECT_EQ(install(without).exitCode, 0);
    EXPECT_FALSE(fileExists(app + "\\Uninstal.exe")) << "no program, no uninstaller";
    EXPECT_EQ(readFile(app + "\\app.txt"), bytesOf("app"));
}

}  // namespace
