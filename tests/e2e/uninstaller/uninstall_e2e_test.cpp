// The real uninstaller under Wine, each case in its own prefix copy without
// the host's drive (run_in_clone.sh): installations are laid down as the
// installer leaves them, with a log built by the log writer's layout (or by the
// real runtime), then removed; the file tree and the registry are compared
// with the state before, and the difference is printed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/uninstaller/removal_fixture.h"

namespace {

using namespace fixture;

// Lays out a product's files, registry values and log by hand, or lets the real runtime do it,
// runs the uninstaller and compares the system before and after. In a hand-made case the log
// sections are joined first, writeUninstaller puts them behind the program, and the software-list
// entry follows because it needs the uninstaller's path. The expected exit codes are 0 for a
// complete removal, 2 for a refusal that changes nothing and 4 when something waits for the
// restart. Where a case has a starting state of its own, it compares with its own snapshot instead
// of the fixture's.
const char FONTS[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// A TrueType file reduced to what the uninstaller reads: one Macintosh full name.
Bytes fontFile(const std::string& fullName) {
    // TrueType numbers are big-endian, so the helpers push the high byte first.
    Bytes f;
    auto be16 = [&](uint16_t v) { f.push_back(uint8_t(v >> 8)); f.push_back(uint8_t(v)); };
    auto be32 = [&](uint32_t v) { be16(uint16_t(v >> 16)); be16(uint16_t(v)); };
    // The header takes 12 bytes and announces one table; its single 16-byte directory entry
    // follows, so the name table starts at offset 28. Its length is 18 bytes of header and record
    // plus the name: "Pavo UTest Font" has 15 letters, which gives 33.
    be32(0x00010000); be16(1); be16(16); be16(0); be16(0);
    f.insert(f.end(), {'n', 'a', 'm', 'e'}); be32(0); be32(28); be32(uint32_t(18 + fullName.size()));
    // The name table's header is 6 bytes and its one record 12, so the string storage begins at
    // 18.
    be16(0); be16(1); be16(18);
    // Platform 1 is Macintosh and name 4 the full font name. Macintosh Roman text takes one byte
    // per letter, so the string's size is also its length in the record.
    be16(1); be16(0); be16(0); be16(4); be16(uint16_t(fullName.size())); be16(0);
    f.insert(f.end(), fullName.begin(), fullName.end());
    return f;
}

// writeUninstaller appends the data stream right after the program's last byte, so the end
// computed from the image's headers has to be the file's length.
TEST(UninstallerImage, EndsWhereItsFileEnds) {
    Bytes image = readFile(testDrive() + "\\uninstaller.exe");
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.size(), peImageEnd(image.data(), image.size()));
}

// Puts down one item of each kind the log can describe here, among them nested and empty folders,
// a shared library, a font and shortcuts, and expects no trace of them after one quiet run.
TEST_F(Uninstall, QuietRemovalLeavesTheSystemAsItWas) {
    Product p("Pavo UTest");
    std::string system = specialFolder(CSIDL_SYSTEM), fonts = specialFolder(CSIDL_FONTS);
    std::string programs = specialFolder(CSIDL_PROGRAMS), startup = specialFolder(CSIDL_STARTUP), desktop = specialFolder(CSIDL_DESKTOPDIRECTORY);
    writeText(p.folder + "\\app.exe", "program");
    writeText(p.folder + "\\docs\\readme.txt", "read me");
    writeText(p.folder + "\\data\\deep\\x.dat", "data");
    makeFolders(p.folder + "\\logs");
    writeText(p.folder + "\\locked.txt", "read-only");
    // DeleteFile refuses a read-only file, so this one only goes if the removal deals with the
    // attribute.
    SetFileAttributesA((p.folder + "\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    writeText(system + "\\pavo_utest_shared.dll", "shared");
    // A count of 1 makes this product the library's last user, so the file and its count both have
    // to go.
    setCount(system + "\\pavo_utest_shared.dll", 1);
    writeFile(p.folder + "\\selfreg.dll", readFile(testDrive() + "\\uninstaller_test_library.dll"));
    // Stands for what registering the library would have left. The log doesn't mention this key,
    // so it has to disappear through the library's own unregistration.
    setText(HKEY_CURRENT_USER, "Software\\PavoUninstallTest", "Registered", "yes");
    writeFile(fonts + "\\pavoutst.ttf", fontFile("Pavo UTest Font"));
    setText(HKEY_LOCAL_MACHINE, FONTS, "Pavo UTest Font (TrueType)", "pavoutst.ttf");
    writeText(desktop + "\\Pavo UTest.lnk", "link");
    writeText(programs + "\\Pavo Company\\Pavo UTest\\App.lnk", "link");
    writeText(startup + "\\Pavo UTest.lnk", "link");
    setText(HKEY_CURRENT_USER, "Software\\Pavo UTest Co\\Pavo UTest", "InstallDir", p.folder);

    // Folders starting with "." are relative to the product's folder, the others are absolute. The
    // logs folder is listed with an empty file name because it holds no file.
    Bytes sections = filesSection({{".", "app.exe"},
                                   {".\\docs", "readme.txt"},
                                   {".\\data\\deep", "x.dat"},
                                   {".\\logs", ""},
                                   {".", "locked.txt"},
                                   {system, "pavo_utest_shared.dll", LOG_FILE_SHARED},
                                   {".", "selfreg.dll", LOG_FILE_SELF_REGISTER},
                                   {fonts, "pavoutst.ttf", LOG_FILE_FONT},
                                   {desktop, "Pavo UTest.lnk"}});
    // The "Pavo Company" folder above the program's shortcut exists only because of this product
    // and has to go with it, while the Startup folder belongs to the system.
    appendBytes(sections, shortcutSection({{1, programs + "\\Pavo Company\\Pavo UTest", "App.lnk"}, {0, startup, "Pavo UTest.lnk"}}));
    appendBytes(sections, registryFor(p));
    // The log names just the value, yet the two keys made for it, "Pavo UTest" and "Pavo UTest
    // Co", must be gone as well for the difference to be empty.
    appendBytes(sections, deleteValue(HKCU, "Software\\Pavo UTest Co\\Pavo UTest", "InstallDir", 2));
    std::string uninstaller = writeUninstaller(p.folder, {sections});
    enterInSoftwareList(p, uninstaller);

    EXPECT_EQ(0, run(uninstaller, "/Q"));
    EXPECT_EQ("", difference(before, snapshot()));
    EXPECT_TRUE(fileExists(startup)) << "the Startup folder itself stays";
    // Only the temporary copy waits for the restart.
    std::string pending = pendingRenames();
    // Snapshots leave out both the temporary copy and the list of pending renames, so the empty
    // difference above says nothing about them and they are checked here.
    EXPECT_NE(std::string::npos, lowerCase(pending).find(lowerCase(tempFolder()) + "\\pvu")) << pending;
    EXPECT_EQ(std::string::npos, lowerCase(pending).find("pavo utest")) << pending;
}

TEST_F(Uninstall, WhatOthersStillUseOrTheUserMadeStays) {
    Product p("Pavo UTest Keep");
    std::string system = specialFolder(CSIDL_SYSTEM), fonts = specialFolder(CSIDL_FONTS);
    // Before the installation: a shared library another product counts, and a font.
    writeText(system + "\\pavo_keep_shared.dll", "shared");
    setCount(system + "\\pavo_keep_shared.dll", 1);
    writeFile(fonts + "\\pavokeep.ttf", fontFile("Pavo Keep Font"));
    setText(HKEY_LOCAL_MACHINE, FONTS, "Pavo Keep Font (TrueType)", "pavokeep.ttf");
    // The library and the first font belong to the starting state here, so the comparison needs
    // this snapshot; the fixture's was taken before they existed.
    Snapshot beforeInstall = snapshot();

    writeText(p.folder + "\\app.exe", "program");
    writeText(p.folder + "\\docs\\manual.txt", "manual");
    // Installing raises the count from 1 to 2. Removal has to bring it back to 1 and leave the
    // file, since the other product still counts on it.
    setCount(system + "\\pavo_keep_shared.dll", 2);
    // A font of the same name, under another file: its entry is not this file's.
    writeFile(fonts + "\\pavokep2.ttf", fontFile("Pavo Keep Font"));
    Bytes sections = filesSection({{".", "app.exe"}, {".\\docs", "manual.txt"},
                                   {system, "pavo_keep_shared.dll", LOG_FILE_SHARED},
                                   {fonts, "pavokep2.ttf", LOG_FILE_FONT}});
    appendBytes(sections, registryFor(p));
    std::string uninstaller = writeUninstaller(p.folder, {sections});
    enterInSoftwareList(p, uninstaller);
    // Written after the log was built, so no record names it. It keeps its docs folder, and
    // thereby the product's folder, from being removed.
    writeText(p.folder + "\\docs\\my notes.txt", "the user's own");

    EXPECT_EQ(0, run(uninstaller, "/Q"));
    // The order is that of the snapshot's map: both folders sort before the file.
    EXPECT_EQ("+ dir  " + p.folder + "\n+ dir  " + p.folder + "\\docs\n+ file " + p.folder + "\\docs\\my notes.txt\n",
              difference(beforeInstall, snapshot()));
    EXPECT_EQ(1u, sharedCount(system + "\\pavo_keep_shared.dll"));
}

// The count starts at 2, one for each product. The first removal lowers it to 1 and keeps the
// library, the second takes the library and the count away.
TEST_F(Uninstall, TwoProductsSharingALibraryAreRemovedOneAfterTheOther) {
    Product a("Pavo UTest A"), b("Pavo UTest B");
    std::string shared = specialFolder(CSIDL_SYSTEM) + "\\pavo_ab_shared.dll";
    writeText(shared, "shared");
    setCount(shared, 2);
    std::string ua, ub;
    for (Product* p : {&a, &b}) {
        writeText(p->folder + "\\app.exe", p->name);
        // Both logs list the same library as shared, so neither uninstaller can tell from its own
        // log whether it is the last user; the count decides.
        Bytes s = filesSection({{".", "app.exe"}, {specialFolder(CSIDL_SYSTEM), "pavo_ab_shared.dll", LOG_FILE_SHARED}});
        appendBytes(s, registryFor(*p));
        std::string u = writeUninstaller(p->folder, {s});
        enterInSoftwareList(*p, u);
        (p == &a ? ua : ub) = u;
    }
    EXPECT_EQ(0, run(ua, "/Q"));
    EXPECT_TRUE(fileExists(shared));
    EXPECT_EQ(1u, sharedCount(shared));
    EXPECT_FALSE(fileExists(a.folder));
    EXPECT_TRUE(fileExists(b.folder + "\\app.exe"));
    EXPECT_EQ(0, run(ub, "/Q"));
    EXPECT_EQ("", difference(before, snapshot()));
}

// One uninstaller carries two sets of sections, as after an add-on installed over its product, and
// a single run has to work through both.
TEST_F(Uninstall, TwoInstallationsAppendedToOneUninstallerAreBothRemoved) {
    Product p("Pavo UTest Twice");
    writeText(p.folder + "\\app.exe", "first");
    Bytes first = filesSection({{".", "app.exe"}});
    appendBytes(first, registryFor(p));
    writeText(p.folder + "\\addon\\more.txt", "second");
    setText(HKEY_CURRENT_USER, "Software\\Pavo UTest Twice\\Addon", "Folder", p.folder);
    // Both logs list app.exe, so one of them finds it already gone. That must not spoil the exit
    // code of 0.
    Bytes second = filesSection({{".\\addon", "more.txt"}, {".", "app.exe"}});
    appendBytes(second, registryHeader());
    // The key is deleted with what lies below it: the value was written to its Addon subkey, which
    // the log doesn't name.
    appendBytes(second, deleteKey(HKCU, "Software\\Pavo UTest Twice"));
    std::string uninstaller = writeUninstaller(p.folder, {first, second});
    enterInSoftwareList(p, uninstaller);

    EXPECT_EQ(0, run(uninstaller, "/Q"));
    EXPECT_EQ("", difference(before, snapshot()));
}

TEST_F(Uninstall, AFileInUseGoesAtTheNextRestart) {
    Product p("Pavo UTest Busy");
    writeText(p.folder + "\\app.exe", "program");
    writeText(p.folder + "\\busy.dll", "in use");
    Bytes s = filesSection({{".", "app.exe"}, {".", "busy.dll"}});
    appendBytes(s, registryFor(p));
    std::string uninstaller = writeUninstaller(p.folder, {s});
    enterInSoftwareList(p, uninstaller);
    // A share mode of 0 denies others every access, deletion included, for as long as this handle
    // is open.
    HANDLE busy = CreateFileA((p.folder + "\\busy.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, busy);

    EXPECT_EQ(4, run(uninstaller, "/Q"));
    // Closing the handle only now keeps the file locked for the whole run. It is still there
    // afterwards because its removal was left to the restart.
    CloseHandle(busy);
    EXPECT_TRUE(fileExists(p.folder + "\\busy.dll"));
    EXPECT_FALSE(fileExists(p.folder + "\\app.exe"));
    EXPECT_FALSE(fileExists(p.folder + "\\Uninstal.exe"));
    std::string pending = lowerCase(pendingRenames());
    // The bar at the end of the second search text makes it match the folder's own entry; without
    // it the longer path of busy.dll would match too.
    size_t file = pending.find(lowerCase(p.folder) + "\\busy.dll"), folder = pending.find(lowerCase(p.folder) + "|");
    EXPECT_NE(std::string::npos, file) << pending;
    EXPECT_NE(std::string::npos, folder) << pending;
    // Windows works through the list in order at the restart, and a folder can only be removed
    // once it is empty.
    EXPECT_LT(file, folder) << "the file goes before its folder";
}

TEST_F(Uninstall, ADamagedLogRemovesNothing) {
    struct Damage { const char* name; void (*apply)(Bytes&); };
    // The first damage cuts the file short. The second also puts an end record back, so finding
    // one at the end of the file isn't enough to accept the log.
    const Damage damages[] = {
        {"truncated", [](Bytes& f) { f.resize(f.size() - 5); }},
        {"last section cut off", [](Bytes& f) { f.resize(f.size() - 20); appendBytes(f, header(END_RECORD, 2, 0)); }},
    };
    Product p("Pavo UTest Damaged");
    writeText(p.folder + "\\app.exe", "program");
    writeText(p.folder + "\\sub\\data.txt", "data");
    Bytes s = filesSection({{".", "app.exe"}, {".\\sub", "data.txt"}});
    appendBytes(s, registryFor(p));
    std::string uninstaller = writeUninstaller(p.folder, {s});
    enterInSoftwareList(p, uninstaller);
    Bytes good = readFile(uninstaller);
    for (const Damage& d : damages) {
        // Each damage starts from the intact bytes, so the cases don't add up.
        Bytes damaged = good;
        d.apply(damaged);
        writeFile(uninstaller, damaged);
        // Taken after the damaged uninstaller is written, so its changed size isn't part of the
        // difference.
        Snapshot written = snapshot();
        EXPECT_EQ(2, run(uninstaller, "/Q")) << d.name;
        EXPECT_EQ("", difference(written, snapshot())) << d.name;
    }
    // A hostile record: the whole log is refused before anything goes.
    Bytes hostile = readFile(testDrive() + "\\uninstaller.exe");
    appendBytes(hostile, dataStream("Uninstal.exe"));
    // The path ".\.." climbs from the product's folder to Program Files. The acceptable app.exe
    // record in front of it shows that the whole log is checked before the first file is deleted.
    appendInstallation(hostile, filesSection({{".", "app.exe"}, {".\\..", "Common Files"}}));
    writeFile(uninstaller, hostile);
    Snapshot written = snapshot();
    EXPECT_EQ(2, run(uninstaller, "/Q"));
    EXPECT_EQ("", difference(written, snapshot()));
}

// A log may name some product's software-list entry: only the one that names
// this uninstaller goes. A log that names a key the system shares is refused
// whole, before anything goes.
TEST_F(Uninstall, OnlyItsOwnSoftwareListEntryGoesAndNeverASharedKey) {
    Product p("Pavo UTest Own"), other("Pavo UTest Other");
    // This entry names the other product's uninstaller, which is how the removal can tell that it
    // isn't its own.
    setText(HKEY_LOCAL_MACHINE, other.uninstallKey(), "UninstallString", "\"" + other.folder + "\\Uninstal.exe\"");
    Snapshot withOther = snapshot();
    writeText(p.folder + "\\app.exe", "program");
    Bytes s = filesSection({{".", "app.exe"}});
    appendBytes(s, registryFor(p));
    // The log asks for the other product's entry too. That record is passed over and the run still
    // ends with 0, unlike the shared key further down, which makes it refuse the log.
    appendBytes(s, deleteKey(HKLM, other.uninstallKey()));
    std::string uninstaller = writeUninstaller(p.folder, {s});
    enterInSoftwareList(p, uninstaller);
    EXPECT_EQ(0, run(uninstaller, "/Q"));
    EXPECT_EQ("", difference(withOther, snapshot()));

    HKEY shared;
    // Creating the key opens it if it is already there, so the test has one to protect in either
    // case.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "txtfile", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &shared, nullptr));
    RegCloseKey(shared);
    // The first run removed the product, so its file is put back; otherwise the refusal would have
    // nothing to spare.
    writeText(p.folder + "\\app.exe", "program");
    Bytes hostile = filesSection({{".", "app.exe"}});
    appendBytes(hostile, registryFor(p));
    // 0x80000000 is HKEY_CLASSES_ROOT, the root under which the key was created above.
    appendBytes(hostile, deleteKey(0x80000000, "txtfile"));
    uninstaller = writeUninstaller(p.folder, {hostile});
    enterInSoftwareList(p, uninstaller);
    Snapshot written = snapshot();
    EXPECT_EQ(2, run(uninstaller, "/Q"));
    EXPECT_EQ("", difference(written, snapshot()));
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "txtfile", 0, KEY_READ, &shared));
    RegCloseKey(shared);
}

// A copy of an installed uninstaller somewhere else takes nothing of that
// folder for the product's, though the log names the same files relatively.
TEST_F(Uninstall, ACopyElsewhereRemovesNothing) {
    Product p("Pavo UTest Copied");
    writeText(p.folder + "\\a.txt", "product");
    writeText(p.folder + "\\big.txt", "product");
    Bytes s = filesSection({{".", "a.txt"}, {".", "big.txt"}});
    appendBytes(s, registryFor(p));
    std::string uninstaller = writeUninstaller(p.folder, {s});
    enterInSoftwareList(p, uninstaller);
    std::string data = "C:\\Data";
    // These files bear the names from the log, so a removal that resolved "." to the folder it
    // runs from would delete them.
    writeText(data + "\\a.txt", "the user's");
    writeText(data + "\\big.txt", "the user's");
    ASSERT_TRUE(CopyFileA(uninstaller.c_str(), (data + "\\Uninstal.exe").c_str(), FALSE));
    Snapshot copied = snapshot();

    // The refusal covers the product as well: neither the files beside the copy nor those in the
    // product's folder may change.
    EXPECT_EQ(2, run(data + "\\Uninstal.exe", "/Q"));
    EXPECT_EQ("", difference(copied, snapshot()));
    // Where its installation put it, the same uninstaller removes the product.
    EXPECT_EQ(0, run(uninstaller, "/Q"));
    EXPECT_FALSE(fileExists(p.folder));
    EXPECT_EQ("the user's", readText(data + "\\a.txt"));
}

// The real runtime installs the example product silently, the uninstaller it
// carries removes it: nothing is left.
TEST_F(Uninstall, TheExampleProductInstalledByTheRuntimeIsRemovedCompletely) {
    std::string setup = testDrive() + "\\example_setup.exe";
    if (!fileExists(setup)) GTEST_SKIP() << "no example installer was built";
    ASSERT_EQ(0, run(setup, ""));
    std::string folder = specialFolder(CSIDL_PROGRAM_FILES) + "\\Pavo Example";
    ASSERT_TRUE(fileExists(folder + "\\Uninstal.exe"));
    Snapshot installed = snapshot();
    // Makes sure the installation did something, since otherwise the empty difference at the end
    // would prove nothing.
    EXPECT_NE("", difference(before, installed));
    // The runtime recorded where it put the uninstaller: a copy elsewhere refuses.
    std::string copy = specialFolder(CSIDL_PERSONAL) + "\\Uninstal.exe";
    ASSERT_TRUE(CopyFileA((folder + "\\Uninstal.exe").c_str(), copy.c_str(), FALSE));
    EXPECT_EQ(2, run(copy, "/Q"));
    // The copy was made after the installed snapshot, so it has to go before the two states are
    // compared.
    DeleteFileA(copy.c_str());
    EXPECT_EQ("", difference(installed, snapshot()));
    EXPECT_EQ(0, run(folder + "\\Uninstal.exe", "/Q"));
    EXPECT_EQ("", difference(before, snapshot()));
}

}  // namespace
