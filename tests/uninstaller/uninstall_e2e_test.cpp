// The real uninstaller under Wine, each case in its own prefix copy without
// the host's drive (run_in_clone.sh): installations are laid down as the
// installer leaves them, with a log built by the log writer's layout (or by the
// real runtime), then removed; the file tree and the registry are compared
// with the state before, and the difference is printed.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/uninstall_log.h"
#include "tests/uninstaller/system_state.h"
#include "tests/uninstaller_native/log_fixture.h"

namespace {

using namespace fixture;

const char SHARED_DLLS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char UNINSTALL[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Each installed font is a value here: the name shown to users, such as "Pavo Keep Font
// (TrueType)", with the font's file name as data.
const char FONTS[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr uint32_t HKLM = 0x80000002, HKCU = 0x80000001;

std::string testDrive() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.rfind('\\'));
}

// Tests check for emptiness where a missing file matters, because it reads as no bytes and raises
// no error.
Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void makeFolders(const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    makeFolders(path.substr(0, path.rfind('\\')));
    // Needed when a test rewrites a file in place; on a first write there is no file yet and the
    // call fails without effect.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
void writeText(const std::string& path, const std::string& text) { writeBytes(path, Bytes(text.begin(), text.end())); }
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string special(int csidl) {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
    return path;
}

void setText(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegSetValueExA(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(k);
}

void setCount(const std::string& path, DWORD count) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegSetValueExA(k, path.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
    RegCloseKey(k);
}

// Zero also stands for "no entry", which is what a fully released library is expected to have.
DWORD sharedCount(const std::string& path) {
    HKEY k;
    DWORD count = 0, size = 4;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
    if (RegQueryValueExA(k, path.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS)
        count = 0;
    RegCloseKey(k);
    return count;
}

// A TrueType file reduced to what the uninstaller reads: one Macintosh full name.
Bytes fontFile(const std::string& fullName) {
    Bytes f;
    // TrueType numbers are stored high byte first, so each value is taken apart by hand; be32 is
    // two be16 calls, upper half first.
    auto be16 = [&](uint16_t v) { f.push_back(uint8_t(v >> 8)); f.push_back(uint8_t(v)); };
    auto be32 = [&](uint32_t v) { be16(uint16_t(v >> 16)); be16(uint16_t(v)); };
    // The 12-byte file header: version 1.0, one table, then the three search fields, which for a
    // single table are 16, 0 and 0.
    be32(0x00010000); be16(1); be16(16); be16(0); be16(0);
    // The 16-byte table entry: tag, checksum left at 0, offset and length. The table starts at 12
    // + 16 = 28. For "Pavo UTest Font", 15 letters, its length is 18 + 15 = 33 and the whole file
    // has 61 bytes.
    f.insert(f.end(), {'n', 'a', 'm', 'e'}); be32(0); be32(28); be32(uint32_t(18 + fullName.size()));
    // The name table's header: format 0, one record, and text starting at 18, which is 6 bytes of
    // header plus 12 of record.
    be16(0); be16(1); be16(18);
    // The record: platform 1 (Macintosh), encoding 0 (Roman), language 0, name 4 (full name), then
    // the text's length and its offset of 0 within the text area. One byte per letter suffices for
    // this platform.
    be16(1); be16(0); be16(0); be16(4); be16(uint16_t(fullName.size())); be16(0);
    f.insert(f.end(), fullName.begin(), fullName.end());
    return f;
}

// Waits until no temporary copy of the uninstaller runs any more.
void waitForFinisher() {
    // Each round looks at a fresh list of processes, since a snapshot does not follow later starts
    // and ends.
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 30000; Sleep(50)) {
        HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 p;
        p.dwSize = sizeof p;
        bool running = false;
        for (BOOL ok = Process32First(all, &p); ok; ok = Process32Next(all, &p))
            if (lower(p.szExeFile).rfind("pvu", 0) == 0) running = true;
        CloseHandle(all);
        if (!running) return;
    }
    ADD_FAILURE() << "the uninstaller's temporary copy did not end";
}

// Returns the exit code of the process started here, not that of the temporary copy, or -1 if it
// could not be started.
int run(const std::string& exe, const std::string& arguments) {
    std::string line = "\"" + exe + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "cannot start " << exe;
        return -1;
    }
    // A program that waits for input would block the whole test run, so after a minute it is ended
    // by force and the test is marked as failed.
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        ADD_FAILURE() << exe << " did not end";
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Must come before the return: callers take their snapshots right afterwards.
    waitForFinisher();
    return int(code);
}

// The uninstaller as the installer leaves it: the program, the tool's data
// stream, one set of sections per installation.
std::string writeUninstaller(const std::string& folder, const std::vector<Bytes>& installations) {
    // Always starts from the bare program beside the test, so nothing from an earlier uninstaller
    // is carried over.
    Bytes file = readAll(testDrive() + "\\uninstaller.exe");
    appendBytes(file, dataStream("Uninstal.exe"));
    for (const Bytes& sections : installations) appendInstallation(file, sections);
    std::string path = folder + "\\Uninstal.exe";
    writeBytes(path, file);
    return path;
}

// Only computes names; nothing is created on disk or in the registry until a test writes there.
struct Product {
    std::string name, folder;
    explicit Product(const std::string& n) : name(n), folder(special(CSIDL_PROGRAM_FILES) + "\\" + n) {}
    std::string uninstallKey() const { return UNINSTALL + name; }
};

// The registry section finalisation copies from the package's list.
Bytes registryFor(const Product& p) {
    // Every test that calls enterInSoftwareList needs this record in its log, or the product's key
    // would remain after removal.
    Bytes r = registryHeader();
    appendBytes(r, deleteKey(HKLM, p.uninstallKey()));
    return r;
}

void enterInSoftwareList(const Product& p, const std::string& uninstaller) {
    setText(HKEY_LOCAL_MACHINE, p.uninstallKey(), "DisplayName", p.name);
    setText(HKEY_LOCAL_MACHINE, p.uninstallKey(), "UninstallString", uninstaller);
}

class Uninstall : public ::testing::Test {
protected:
    void SetUp() override {
        // The installer counts only where the key exists; the prefix may lack it.
        HKEY k;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        RegCloseKey(k);
        // Each test gets its own starting state, taken before it lays down any file.
        before = snapshot();
    }
    Snapshot before;
};

// writeUninstaller appends straight after the last byte of the program. If the file went on past
// the end that peImageEnd computes, the appended data would not begin there. The check for
// emptiness comes first because a missing file would read as no bytes.
TEST(UninstallerImage, EndsWhereItsFileEnds) {
    Bytes image = readAll(testDrive() + "\\uninstaller.exe");
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.size(), peImageEnd(image.data(), image.size()));
}

// Lays down one of each kind of thing a log can name: plain and nested files, an empty folder, a
// read-only file, a shared library, a self-registering library, a font, shortcuts and registry
// entries. After a quiet run the snapshot must equal the one from SetUp.
TEST_F(Uninstall, QuietRemovalLeavesTheSystemAsItWas) {
    Product p("Pavo UTest");
    std::string system = special(CSIDL_SYSTEM), fonts = special(CSIDL_FONTS);
    std::string programs = special(CSIDL_PROGRAMS), startup = special(CSIDL_STARTUP), desktop = special(CSIDL_DESKTOPDIRECTORY);
    writeText(p.folder + "\\app.exe", "program");
    writeText(p.folder + "\\docs\\readme.txt", "read me");
    writeText(p.folder + "\\data\\deep\\x.dat", "data");
    makeFolders(p.folder + "\\logs");
    writeText(p.folder + "\\locked.txt", "read-only");
    SetFileAttributesA((p.folder + "\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    writeText(system + "\\pavo_utest_shared.dll", "shared");
    // A count of 1 means this product is the only user, so both the library and its count have to
    // go.
    setCount(system + "\\pavo_utest_shared.dll", 1);
    writeBytes(p.folder + "\\selfreg.dll", readAll(testDrive() + "\\uninstaller_test_library.dll"));
    // Stands for what the library's registration would have written. No log record names this key,
    // so it can only vanish through the library's own unregistration.
    setText(HKEY_CURRENT_USER, "Software\\PavoUninstallTest", "Registered", "yes");
    writeBytes(fonts + "\\pavoutst.ttf", fontFile("Pavo UTest Font"));
    setText(HKEY_LOCAL_MACHINE, FONTS, "Pavo UTest Font (TrueType)", "pavoutst.ttf");
    writeText(desktop + "\\Pavo UTest.lnk", "link");
    writeText(programs + "\\Pavo Company\\Pavo UTest\\App.lnk", "link");
    writeText(startup + "\\Pavo UTest.lnk", "link");
    setText(HKEY_CURRENT_USER, "Software\\Pavo UTest Co\\Pavo UTest", "InstallDir", p.folder);

    // Folders starting with "." are relative to the product's folder, while the others are
    // absolute. An empty file name, as for logs, records a folder with nothing in it. The third
    // field marks files that need more than deletion.
    Bytes sections = filesSection({{".", "app.exe"},
                                   {".\\docs", "readme.txt"},
                                   {".\\data\\deep", "x.dat"},
                                   {".\\logs", ""},
                                   {".", "locked.txt"},
                                   {system, "pavo_utest_shared.dll", LOG_FILE_SHARED},
                                   {".", "selfreg.dll", LOG_FILE_SELF_REGISTER},
                                   {fonts, "pavoutst.ttf", LOG_FILE_FONT},
                                   {desktop, "Pavo UTest.lnk"}});
    // The product's own program folder is recorded with 1 and the Startup folder with 0. Both
    // shortcuts must go, but the Startup folder has to survive, which is checked after the run.
    appendBytes(sections, shortcutSection({{1, programs + "\\Pavo Company\\Pavo UTest", "App.lnk"}, {0, startup, "Pavo UTest.lnk"}}));
    appendBytes(sections, registryFor(p));
    // setText created two key levels under Software for this value; deleting the value alone would
    // leave both behind as empty keys.
    appendBytes(sections, deleteValue(HKCU, "Software\\Pavo UTest Co\\Pavo UTest", "InstallDir", 2));
    // The uninstaller sits in the product's folder without a record in the files section, yet it
    // has to be gone too for the folder to disappear.
    std::string uninstaller = writeUninstaller(p.folder, {sections});
    enterInSoftwareList(p, uninstaller);

    EXPECT_EQ(0, run(uninstaller, "/Q"));
    EXPECT_EQ("", difference(before, snapshot()));
    EXPECT_TRUE(exists(startup)) << "the Startup folder itself stays";
    // Only the temporary copy waits for the restart.
    std::string pending = pendingRenames();
    // Paths are compared in lower case, as Windows ignores case in file names. The product's name
    // must not occur at all: whatever belongs to it has to be gone already, not merely scheduled.
    EXPECT_NE(std::string::npos, lower(pending).find(lower(tempFolder()) + "\\pvu")) << pending;
    EXPECT_EQ(std::string::npos, lower(pending).find("pavo utest")) << pending;
}

TEST_F(Uninstall, WhatOthersStillUseOrTheUserMadeStays) {
    Product p("Pavo UTest Keep");
    std::string system = special(CSIDL_SYSTEM), fonts = special(CSIDL_FONTS);
    // Before the installation: a shared library another product counts, and a font.
    writeText(system + "\\pavo_keep_shared.dll", "shared");
    setCount(system + "\\pavo_keep_shared.dll", 1);
    writeBytes(fonts + "\\pavokeep.ttf", fontFile("Pavo Keep Font"));
    setText(HKEY_LOCAL_MACHINE, FONTS, "Pavo Keep Font (TrueType)", "pavokeep.ttf");
    // The library and the font above belong to the time before this installation, so the
    // comparison needs its own snapshot; the one from SetUp would report them as added.
    Snapshot beforeInstall = snapshot();

    writeText(p.folder + "\\app.exe", "program");
    writeText(p.folder + "\\docs\\manual.txt", "manual");
    // Now two products use the library; removal must bring the count back to 1 and leave the file.
    setCount(system + "\\pavo_keep_shared.dll", 2);
    // A font of the same name, under another file: its entry is not this file's.
    writeBytes(fonts + "\\pavokep2.ttf", fontFile("Pavo Keep Font"));
    Bytes sections = filesSection({{".", "app.exe"}, {".\\docs", "manual.txt"},
                                   {system, "pavo_keep_shared.dll", LOG_FILE_SHARED},
                                   {fonts, "pavokep2.ttf", LOG_FILE_FONT}});
    appendBytes(sections, registryFor(p));
    std::string uninstaller = writeUninstaller(p.folder, {sections});
    enterInSoftwareList(p, uninstaller);
    // Written after the log was built, so no record names it. It keeps docs from being empty, and
    // docs in turn keeps the product's folder.
    writeText(p.folder + "\\docs\\my notes.txt", "the user's own");

    EXPECT_EQ(0, run(uninstaller, "/Q"));
    // Exactly three additions may remain: the user's file and the two folders above it. The
    // program, the manual, the second font file and the software list entry must be gone, and the
    // first font's entry must be unchanged.
    EXPECT_EQ("+ dir  " + p.folder + "\n+ dir  " + p.folder + "\\docs\n+ file " + p.folder + "\\docs\\my notes.txt\n",
              difference(beforeInstall, snapshot()));
    EXPECT_EQ(1u, sharedCount(system + "\\pavo_keep_shared.dll"));
}

TEST_F(Uninstall, TwoProductsSharingALibraryAreRemovedOneAfterTheOther) {
    Product a("Pavo UTest A"), b("Pavo UTest B");
    std::string shared = special(CSIDL_SYSTEM) + "\\pavo_ab_shared.dll";
    writeText(shared, "shared");
    // Set once for both products, as if each installation had added 1.
    setCount(shared, 2);
    std::string ua, ub;
    // Both products record the same library as shared; only their folders and keys differ.
    for (Product* p : {&a, &b}) {
        writeText(p->folder + "\\app.exe", p->name);
        Bytes s = filesSection({{".", "app.exe"}, {special(CSIDL_SYSTEM), "pavo_ab_shared.dll", LOG_FILE_SHARED}});
        appendBytes(s, registryFor(*p));
        std::string u = writeUninstaller(p->folder, {s});
        enterInSoftwareList(*p, u);
        (p == &a ? ua : ub) = u;
    }
    // The first removal takes the count from 2 to 1 and must leave the library and all of product
    // B. The second releases the last use, so library and count go and the starting state is
    // reached.
    EXPECT_EQ(0, run(ua, "/Q"));
    EXPECT_TRUE(exists(shared));
    EXPECT_EQ(1u, sharedCount(shared));
    EXPECT_FALSE(exists(a.folder));
    EXPECT_TRUE(exists(b.folder + "\\app.exe"));
    EXPECT_EQ(0, run(ub, "/Q"));
    EXPECT_EQ("", difference(before, snapshot()));
}

// Models an add-on installed over a product: one uninstaller carries two logs, and one run must
// work through both.
TEST_F(Uninstall, TwoInstallationsAppendedToOneUninstallerAreBothRemoved) {
    Product p("Pavo UTest Twice");
    writeText(p.folder + "\\app.exe", "first");
    Bytes first = filesSection({{".", "app.exe"}});
    appendBytes(first, registryFor(p));
    writeText(p.folder + "\\addon\\more.txt", "second");
    setText(HKEY_CURRENT_USER, "Software\\Pavo UTest Twice\\Addon", "Folder", p.folder);
    // app.exe is named in both logs although it exists once, so whichever record is handled second
    // finds it gone; the run must still end with 0.
    Bytes second = filesSection({{".\\addon", "more.txt"}, {".", "app.exe"}});
    // Each installation brings its own registry header. The record names the parent of the Addon
    // key, so the subkey and its value have to go with it.
    appendBytes(second, registryHeader());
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
    // A share mode of 0 keeps every other process from opening the file, even for deletion, for as
    // long as this handle is open. It therefore has to stay open during the run.
    HANDLE busy = CreateFileA((p.folder + "\\busy.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, busy);

    // Exit code 4 instead of 0 is expected when something is left for the restart.
    EXPECT_EQ(4, run(uninstaller, "/Q"));
    // Closing the handle does not remove the file: the deletion was only scheduled, so the file
    // must still be there while everything not in use is gone.
    CloseHandle(busy);
    EXPECT_TRUE(exists(p.folder + "\\busy.dll"));
    EXPECT_FALSE(exists(p.folder + "\\app.exe"));
    EXPECT_FALSE(exists(p.folder + "\\Uninstal.exe"));
    std::string pending = lower(pendingRenames());
    // The "|" after the folder's name makes the search match the entry of the folder itself, not
    // one for a file below it. Scheduled operations run in order and a folder can only be removed
    // when empty, so the file's position must be the smaller one.
    size_t file = pending.find(lower(p.folder) + "\\busy.dll"), folder = pending.find(lower(p.folder) + "|");
    EXPECT_NE(std::string::npos, file) << pending;
    EXPECT_NE(std::string::npos, folder) << pending;
    EXPECT_LT(file, folder) << "the file goes before its folder";
}

TEST_F(Uninstall, ADamagedLogRemovesNothing) {
    // The lambdas below capture nothing, so they convert to plain function pointers.
    struct Damage { const char* name; void (*apply)(Bytes&); };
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
    // Kept unchanged so that each kind of damage is applied to an intact file, not on top of the
    // one before.
    Bytes good = readAll(uninstaller);
    for (const Damage& d : damages) {
        Bytes damaged = good;
        d.apply(damaged);
        writeBytes(uninstaller, damaged);
        // Taken after the damaged file is written, so only what the run itself does can show up as
        // a difference.
        Snapshot written = snapshot();
        // Exit code 2 is expected for a refused log, and an empty difference shows that not even
        // the uninstaller or its list entry was touched.
        EXPECT_EQ(2, run(uninstaller, "/Q")) << d.name;
        EXPECT_EQ("", difference(written, snapshot())) << d.name;
    }
    // A hostile record: the whole log is refused before anything goes.
    Bytes hostile = readAll(testDrive() + "\\uninstaller.exe");
    appendBytes(hostile, dataStream("Uninstal.exe"));
    // From the product's folder, ".\.." leads up to Program Files, so the second record names
    // "Common Files" there. The first record is valid: if records were carried out as they were
    // read, app.exe would be gone before the second was refused, and the difference would show it.
    appendInstallation(hostile, filesSection({{".", "app.exe"}, {".\\..", "Common Files"}}));
    writeBytes(uninstaller, hostile);
    Snapshot written = snapshot();
    EXPECT_EQ(2, run(uninstaller, "/Q"));
    EXPECT_EQ("", difference(written, snapshot()));
}

// The real runtime installs the example product silently, the uninstaller it
// carries removes it: nothing is left.
TEST_F(Uninstall, TheExampleProductInstalledByTheRuntimeIsRemovedCompletely) {
    std::string setup = testDrive() + "\\example_setup.exe";
    if (!exists(setup)) GTEST_SKIP() << "no example installer was built";
    // The steps after this are meaningless without an installation, so failure here ends the test
    // at once.
    ASSERT_EQ(0, run(setup, ""));
    std::string folder = special(CSIDL_PROGRAM_FILES) + "\\Pavo Example";
    ASSERT_TRUE(exists(folder + "\\Uninstal.exe"));
    Snapshot installed = snapshot();
    // Guards the last check: had the installer changed nothing, the final comparison would pass
    // without proving any removal.
    EXPECT_NE("", difference(before, installed));
    EXPECT_EQ(0, run(folder + "\\Uninstal.exe", "/Q"));
    // Compares with the state before the installer ran, so anything the real runtime creates but
    // does not log shows up here.
    EXPECT_EQ("", difference(before, snapshot()));
}

}  // namespace
