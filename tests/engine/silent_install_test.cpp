// Silent installers built for each case and run under Wine as a user would:
// the installed bytes, the registry, pending renames and the exit code show
// what the engine did with every item.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "format/checksum.h"
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tests/e2e/installer_run.h"
#include "tests/engine/system_folders.h"

namespace {

// Builds installers in memory, runs them and checks what they leave on disk, in the registry and
// in the exit code. A test describes its files as FileItems in a Product, buildVolumes encodes
// them, and the SilentInstall fixture writes the result into the case's folder and runs it. Some
// cases also touch state shared by the whole Wine prefix, such as system folders, font and
// SharedDLLs values and pending renames, so they clear it themselves. Cases that loop over a table
// call SetUp again, to start each round with an empty folder.
const char TITLE[] = "Pavo Engine Test";
const std::string workDir = hostToWine(ENGINE_WORK_DIR);

// The bytes carry no terminating zero, so they compare equal to a file's content.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Every ".$$?" file left under path.
std::vector<std::string> temporaryFiles(const std::string& path) {
    // Walks the folders below path as well. A path that does not exist gives an empty list, the
    // same as a folder with no leftovers.
    std::vector<std::string> left;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return left;
    do {
        std::string name = found.cFileName;
        // Without this the recursion would enter the same folder again without end.
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            for (const std::string& s : temporaryFiles(path + "\\" + name)) left.push_back(s);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 3, ".$$") == 0) {
            // The last character is left open: in "in use.$$A", 10 characters long, the three from
            // index 6 on must be ".$$".
            left.push_back(path + "\\" + name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return left;
}

// Asks Windows where a shared file of this name belongs, so that the expected path comes from the
// system and not from a fixed folder name.
std::string sharedFolder(const char* name, const std::string& application) {
    char shared[MAX_PATH] = "", current[MAX_PATH] = "", system[MAX_PATH];
    UINT a = MAX_PATH, b = MAX_PATH;
    std::string windows = windowsDir();
    VerFindFileA(VFFF_ISSHAREDFILE, const_cast<char*>(name), &windows[0], const_cast<char*>(application.c_str()),
                 current, &a, shared, &b);
    GetSystemDirectoryA(system, MAX_PATH);
    // VerFindFileA may leave the recommendation empty; the system folder then takes its place. A
    // trailing backslash is dropped because callers append "\\" and the name.
    std::string folder = shared[0] ? shared : system;
    if (folder.back() == '\\') folder.pop_back();
    return folder;
}

// ---- Registry -----------------------------------------------------------

bool readValue(HKEY root, const char* key, const std::string& name, std::string* data, DWORD* type = nullptr) {
    HKEY opened;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    // A value longer than 4096 bytes is reported like a missing one, and data then keeps what it
    // held before.
    char buffer[4096];
    DWORD size = sizeof buffer, t = 0;
    bool ok = RegQueryValueExA(opened, name.c_str(), nullptr, &t, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS;
    RegCloseKey(opened);
    // The stored bytes are handed over as they are, with the terminating zero of a string value.
    // Callers therefore compare value.c_str() and not value itself.
    if (ok && data) data->assign(buffer, size);
    if (type) *type = t;
    return ok;
}

// A missing key or value is no error, so cases call this before a run as well as after it.
void deleteValue(HKEY root, const char* key, const std::string& name) {
    HKEY opened;
    if (RegOpenKeyExA(root, key, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
    RegDeleteValueA(opened, name.c_str());
    RegCloseKey(opened);
}

// Opens the key when it exists and leaves its values alone; otherwise creates it with any missing
// parents.
void ensureKey(HKEY root, const char* key) {
    HKEY opened;
    if (RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr) == ERROR_SUCCESS)
        RegCloseKey(opened);
}

const char SESSION_MANAGER[] = "System\\CurrentControlSet\\Control\\Session Manager";
const char SHARED_DLLS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char NT_FONTS[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const char W95_FONTS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
const char TRACE_KEY[] = "Software\\PavoEngineTest";

std::string pendingRenames() {
    std::string value;
    readValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER, "PendingFileRenameOperations", &value);
    for (char& c : value) if (c == 0) c = '|';
    return value;
}

// ---- Packages -------------------------------------------------------------

enum Damage { INTACT, WRONG_CHECKSUM, UNDECODABLE };

// What a test says about one file. The defaults describe an intact zlib-packed file for the
// installation folder, so a case sets only what it is about.
struct FileItem {
    std::string name;
    Bytes content;
    uint32_t kind = DEST_INSTALL_PATH;
    uint32_t flags = 0;
    std::string customFolder;
    uint16_t status = 0;
    // Takes effect only where a stream is written: folders, items not copied and items with a
    // claimedSize ignore it.
    Damage damage = INTACT;
    uint32_t versionMS = 0, versionLS = 0, languageId = 0;
    uint8_t method = STREAM_ZLIB;
    // Three file times, each as its low half followed by its high half.
    uint32_t times[6] = {0, 0, 0, 0, 0, 0};
    uint32_t claimedSize = 0;   // non-zero: the size the list states, without data
    std::string desktopShortcut;
};

// A whole package as a test describes it: silent, with an uninstaller program and in one volume
// unless a case changes that.
struct Product {
    std::string destination;
    std::vector<FileItem> items;
    bool uninstallerRecord = true;
    Bytes uninstaller = text("MZ uninstaller program");
    bool silent = true;
    // Not -1: the data from this item's stream on lies in a second volume.
    int secondVolumeFrom = -1;
};


Bytes languageBlock(const std::string& destination, bool silent) {
    LanguageBlockSpec block;
    block.productName = "Engine Test";
    // The destination travels inside the package, so a run without arguments installs there.
    block.defaultDirectory = destination;
    // A package with a wizard starts at its progress page.
    block.pageOrder = silent ? std::vector<uint8_t>{0, 3, 4, 5, 6} : std::vector<uint8_t>{5};
    // The lists must exist before they are filled by index. Those not filled below stay empty,
    // which leaves the pages without texts of their own.
    block.groups.resize(9);
    block.groups[GROUP_MESSAGES] = defaultMessageTexts(TITLE);
    block.groups[GROUP_BUTTONS] = defaultButtonTexts();
    return buildLanguageBlock(block);
}

// The installer, and its second volume when the product asks for one.
std::vector<Bytes> buildVolumes(const Product& product) {
    PackageBuilder builder;
    std::vector<ItemSpec> specs;
    uint32_t firstVolume = 0;
    for (const FileItem& f : product.items) {
        // Taken before this item's data is added, so the item's own stream is the first of the
        // second volume. The index must be below the number of items; otherwise the split stays at
        // 0.
        if (int(specs.size()) == product.secondVolumeFrom) firstVolume = builder.dataSize();
        ItemSpec s;
        s.status = f.status;
        s.flags = f.flags;
        s.destinationKind = f.kind;
        s.versionMS = f.versionMS;
        s.versionLS = f.versionLS;
        s.languageId = f.languageId;
        for (int i = 0; i < 6; ++i) s.times[i] = f.times[i];
        // The position in this list gives each string its meaning: 0 is the name, 5 the desktop
        // shortcut and 9 the custom folder. The empty strings hold the places between.
        s.strings = {f.name, "", "", "", "", f.desktopShortcut, "", "", "", f.customFolder};
        if (f.claimedSize) {
            // Only the size is stated and no data is added, so a test can claim gigabytes with a
            // tiny installer.
            s.fileSize = f.claimedSize;
        } else if (!(f.flags & (ITEM_FOLDER | ITEM_NOT_COPIED))) {
            if (f.damage == UNDECODABLE) {
                // The stream names zlib as its method and goes on with a fixed pattern (0x5A, 0x7F
                // and so on) in place of packed data.
                Bytes garbage = {STREAM_ZLIB};
                for (int i = 0; i < 64; ++i) garbage.push_back(uint8_t(0x5A ^ (i * 37)));
                s.dataOffset = builder.dataSize();
                builder.addRawData(garbage);
                s.packedSize = uint32_t(garbage.size());
                // Size and checksum are those of the good content, so decoding is the step that
                // fails and not a comparison before it.
                s.fileSize = uint32_t(f.content.size());
                s.checksum = updateChecksum(0, f.content.data(), f.content.size());
            } else {
                DataStream d = builder.addData(f.content, f.method);
                s.dataOffset = d.offset;
                s.packedSize = d.packedSize;
                s.fileSize = d.fileSize;
                // Flipping the lowest bit makes the checksum wrong whatever its value, 0x10
                // becoming 0x11 for example, while the stream still decodes.
                s.checksum = d.checksum ^ (f.damage == WRONG_CHECKSUM ? 1u : 0u);
            }
        }
        specs.push_back(s);
    }
    AppearanceSpec look;
    // This flag and the page order in languageBlock are the two places where a silent package
    // differs from one with a wizard.
    look.flags = product.silent ? appearance::FLAG_SILENT : 0;
    builder.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(look), STREAM_ZLIB);
    builder.addRecord(RECORD_LANGUAGE_BLOCK, languageBlock(product.destination, product.silent), STREAM_ZLIB);
    // The list is built last because the offsets and packed sizes are known only once every stream
    // has been added.
    builder.addRecord(RECORD_ITEM_LIST, buildItemList(specs), STREAM_ZLIB);
    if (product.uninstallerRecord) builder.addRecord(RECORD_UNINSTALLER, product.uninstaller, STREAM_ZLIB);
    if (product.secondVolumeFrom < 0) return {builder.finish(runtimeImage())};
    return builder.finishVolumes(runtimeImage(), {firstVolume});
}

// Returns the first volume only. A product with a second volume thus becomes an installer whose
// next disk is missing.
Bytes buildInstaller(const Product& product) { return buildVolumes(product)[0]; }

// Runs an installer to its end, answering every message box with `answer`.
Outcome run(const std::string& exe, const std::string& arguments = "", int answer = IDNO) {
    // The default IDNO declines any question, and the box stays in the outcome, where a test can
    // see that it was asked.
    return runInstaller(exe, arguments, [answer](HWND, const std::string&) { return answer; }, workDir.c_str());
}

// A fresh folder for one case, with the installer's destination inside it.
class SilentInstall : public ::testing::Test {
protected:
    std::string caseDir, app;
    // May be called again within a test: it empties the case's folder each time. The destination
    // itself is not created, so a case that wants files there beforehand makes the folder first.
    void SetUp() override {
        CreateDirectoryA(workDir.c_str(), nullptr);
        // The folder bears the test's name, so cases do not meet each other's files.
        caseDir = workDir + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        removeTree(caseDir);
        CreateDirectoryA(caseDir.c_str(), nullptr);
        app = caseDir + "\\Program Folder";
    }
    Outcome install(const Product& product, const std::string& arguments = "", int answer = IDNO,
                    const char* exeName = "setup.exe") {
        // The installer lies beside the destination and not in it, so a comparison of the app
        // folder does not see it. A second call in one test overwrites the first installer.
        std::string exe = caseDir + "\\" + exeName;
        writeFile(exe, buildInstaller(product));
        return run(exe, arguments, answer);
    }
    Product product(std::vector<FileItem> items) {
        Product p;
        // Taken from app at the time of the call. A case that points app elsewhere must do so
        // before it calls this.
        p.destination = app;
        p.items = std::move(items);
        return p;
    }
};

// Content is given as text. Cases with binary content pass "" and set the content field
// afterwards.
FileItem file(const std::string& name, const std::string& content, uint32_t kind = DEST_INSTALL_PATH,
              uint32_t flags = 0) {
    FileItem f;
    f.name = name;
    f.content = text(content);
    f.kind = kind;
    f.flags = flags;
    return f;
}

// ---- Fonts ----------------------------------------------------------------

void be16(Bytes& b, unsigned v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
// Numbers in a TrueType file are stored high byte first, whatever the machine's own order:
// 0x00010203 is written as 00 01 02 03.
void putBe32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v); }
uint32_t getBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// A TrueType font the system accepts and knows by `family`: Wine's Marlett
// with its naming table replaced (Windows names only, plus a Macintosh full
// name when one is given). Made here, never stored in the tree.
Bytes fontFile(const std::string& family, const std::string& macFullName) {
    Bytes f = readFile(windowsDir() + "\\Fonts\\marlett.ttf");
    // Too short to hold the font header, as when the file could not be read; it is handed back
    // unchanged, since the code below indexes into the header.
    if (f.size() < 12) return f;
    struct Record { unsigned platform, encoding, language, id; std::string text; };
    std::vector<Record> records;
    // Goes in first because a naming table keeps its records sorted by platform, and Macintosh (1)
    // comes before Windows (3). The name ids below rise for the same reason.
    if (!macFullName.empty()) records.push_back({1, 0, 0, 4, macFullName});
    // Windows names are UTF-16 with the high byte first, so 'P' becomes 00 50. Putting a zero
    // before each character is right for ASCII names only.
    auto utf16 = [](const std::string& s) {
        std::string out;
        for (char c : s) { out += '\0'; out += c; }
        return out;
    };
    std::string postscript;
    // A PostScript name may not hold spaces: "Pavo Old Face" becomes "PavoOldFace".
    for (char c : family) if (c != ' ') postscript += c;
    for (const auto& r : {std::make_pair(1u, family), std::make_pair(2u, std::string("Regular")),
                          std::make_pair(4u, family), std::make_pair(6u, postscript)})
        records.push_back({3, 1, 0x409, r.first, utf16(r.second)});
    Bytes table;
    // The header takes 6 bytes and each record 12, and the third number says where the strings
    // begin: at 54 for the four Windows names, at 66 with the Macintosh one added.
    be16(table, 0); be16(table, unsigned(records.size())); be16(table, unsigned(6 + 12 * records.size()));
    unsigned at = 0;
    for (const Record& r : records) {
        be16(table, r.platform); be16(table, r.encoding); be16(table, r.language); be16(table, r.id);
        // Offsets count from the start of the strings. For "Pavo Old Face" with the same Macintosh
        // name the first string has 13 bytes and the second 26, so the records say 0, 13 and 39.
        be16(table, unsigned(r.text.size())); be16(table, at);
        at += unsigned(r.text.size());
    }
    for (const Record& r : records) table.insert(table.end(), r.text.begin(), r.text.end());
    // The new table goes at the end; the old one stays behind, unreferenced.
    while (f.size() % 4) f.push_back(0);
    // Bytes 4 and 5 hold the number of tables. Their 16-byte entries start at byte 12; the size
    // test keeps a wrong count from leading past the end of the file.
    unsigned tables = unsigned(f[4]) << 8 | f[5];
    for (unsigned i = 0; i < tables && 12 + 16 * (i + 1) <= f.size(); ++i) {
        uint8_t* entry = &f[12 + 16 * i];
        if (memcmp(entry, "name", 4) != 0) continue;
        // An entry holds its table's offset at byte 8 and its length at byte 12. The file's
        // present, padded size is the right offset only because the table is appended after this
        // loop.
        putBe32(entry + 8, uint32_t(f.size()));
        putBe32(entry + 12, uint32_t(table.size()));
    }
    appendBytes(f, table);
    return f;
}

// 0 when a new process knows the face, 1 when it does not.
int probeFont(const std::string& face) {
    // The face is quoted because the names used here contain spaces, and the probe must receive
    // them as one argument.
    std::string probe = hostToWine(FONT_PROBE), line = "\"" + probe + "\" \"" + face + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(probe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    WaitForSingleObject(pi.hProcess, 30000);
    // A probe that cannot be started gives -1, and one still running after 30 seconds gives 259
    // (STILL_ACTIVE). Neither can be taken for the answers 0 and 1.
    DWORD code = DWORD(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

// A hidden top-level window of this thread that counts WM_FONTCHANGE
// broadcasts while runInstaller pumps its messages.
class FontChangeCounter {
public:
    FontChangeCounter() {
        WNDCLASSA c = {};
        c.lpfnWndProc = proc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "PavoFontChangeCounter";
        // From the second counter on this fails because the class already exists, which does no
        // harm: the window is created from the earlier registration.
        RegisterClassA(&c);
        // The count is shared by all counters, as the static window procedure has no object to
        // reach. Each new counter starts it again from zero, so one at a time should exist.
        count() = 0;
        // Broadcasts reach top-level windows but not message-only ones, hence a real popup;
        // without WS_VISIBLE it stays off the screen.
        window = CreateWindowA(c.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, c.hInstance, nullptr);
    }
    ~FontChangeCounter() { DestroyWindow(window); }
    static int& count() { static int n = 0; return n; }
private:
    HWND window;
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM a, LPARAM b) {
        if (m == WM_FONTCHANGE) ++count();
        return DefWindowProcA(w, m, a, b);
    }
};

// ---- Cases ----------------------------------------------------------------

TEST_F(SilentInstall, EveryDestinationKindAndNestedFolders) {
    std::string win = windowsDir(), desktop = specialFolder(CSIDL_DESKTOPDIRECTORY),
                fonts = specialFolder(CSIDL_FONTS), shared = sharedFolder("pavo_e2e_shared.txt", app);
    char tempBuffer[MAX_PATH];
    GetTempPathA(MAX_PATH, tempBuffer);
    std::string temp = tempBuffer;
    if (temp.back() == '\\') temp.pop_back();
    // Removed first, so that finding the value later proves that this run wrote it.
    deleteValue(HKEY_LOCAL_MACHINE, NT_FONTS, "Pavo Engine Face (TrueType)");

    FileItem nested = file("sub\\deeper\\nested.txt", "nested bytes");
    FileItem folder = file("empty folder\\", "", DEST_INSTALL_PATH, ITEM_FOLDER);
    FileItem bz = file("bzip2.txt", std::string(20000, 'b') + "end");
    bz.method = STREAM_BZIP2;
    FileItem custom = file("custom.txt", "custom bytes", DEST_CUSTOM);
    // The placeholder stands for the destination, so the file is expected in "custom place" below
    // app.
    custom.customFolder = "#InstallDir#\\custom place";
    FileItem timed = file("timed.txt", "timed", DEST_INSTALL_PATH, ITEM_SET_TIMES);
    // 2001-09-09 01:46:40 UTC as the last-write time.
    uint64_t when = 126444736000000000ull;
    // All three times get the same value, split into halves: low 1157595136 and high 29440209.
    for (int i = 0; i < 3; ++i) { timed.times[2 * i] = uint32_t(when); timed.times[2 * i + 1] = uint32_t(when >> 32); }
    FileItem face = file("pavo_e2e_face.ttf", "", DEST_FONTS);
    face.content = fontFile("Pavo Engine Face", "Pavo Engine Face");
    Bytes random(300000);
    uint32_t seed = 12345;
    // A fixed seed gives the same bytes in every run, and they hardly compress, so the packed
    // stream stays large too. Bits 16 to 23 are taken because the low bits of such a generator
    // repeat quickly.
    for (uint8_t& b : random) { seed = seed * 1103515245 + 12345; b = uint8_t(seed >> 16); }
    FileItem large = file("data\\random.bin", "");
    large.content = random;

    // The order counts: the expectations below refer to these items by index. Item 2 is the
    // folder, which has no content to compare and is checked on its own.
    Product p = product({nested, file("top.txt", "top"), folder, file("x\\flat.txt", "flat", DEST_INSTALL_FLAT),
                         file("pavo_e2e_win.txt", "windows", DEST_WINDOWS),
                         file("pavo_e2e_shared.txt", "shared", DEST_SHARED),
                         file("pavo_e2e_desk.txt", "desktop", DEST_DESKTOP),
                         file("pavo_e2e_temp.txt", "temp", DEST_TEMP), custom, file("six.txt", "six", 6),
                         file("empty.txt", ""), bz, timed, face, large});
    Outcome outcome = install(p);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty());

    struct Expect { std::string path; size_t item; };
    // Two rows show a rule about paths: item 3 was packed as "x\flat.txt" but lands directly in
    // app, and destination kind 6 ends in app as well.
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
        EXPECT_EQ(readFile(e.path), p.items[e.item].content);
    }
    DWORD attributes = GetFileAttributesA((app + "\\empty folder").c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));

    HANDLE timedFile = CreateFileA((app + "\\timed.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    FILETIME written = {};
    GetFileTime(timedFile, nullptr, nullptr, &written);
    CloseHandle(timedFile);
    // Compared to the last 100-nanosecond unit, so a time rounded on the way would fail.
    EXPECT_EQ((uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime, when);

    std::string value;
    DWORD type = 0;
    EXPECT_TRUE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, "Pavo Engine Face (TrueType)", &value, &type));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(value.c_str(), std::string("pavo_e2e_face.ttf")) << "the bare file name";
    EXPECT_TRUE(temporaryFiles(app).empty());

    // SetUp empties only the case's folder. Files that went to Windows, font, desktop, shared or
    // temporary folders have to be deleted here.
    for (const Expect& e : expected)
        if (e.path.compare(0, app.size(), app) != 0) DeleteFileA(e.path.c_str());
    deleteValue(HKEY_LOCAL_MACHINE, NT_FONTS, "Pavo Engine Face (TrueType)");
}

TEST_F(SilentInstall, FontsAreAddedRegisteredUnderTheirMacintoshNameAndReplaced) {
    std::string fonts = specialFolder(CSIDL_FONTS);
    std::string named = fonts + "\\pavo_e2e_named.ttf", plain = fonts + "\\pavo_e2e_plain.ttf";
    // The first two are the names the engine should use. The family names are listed too, so that
    // a registration under one of them would not outlive the test.
    const char* values[] = {"Pavo Mac Full Name (TrueType)", "Pavo Mac Second Name (TrueType)",
                            "Pavo Named Face (TrueType)", "Pavo Plain Face (TrueType)"};
    auto cleanUp = [&] {
        DeleteFileA(named.c_str());
        DeleteFileA(plain.c_str());
        for (const char* v : values) deleteValue(HKEY_LOCAL_MACHINE, NT_FONTS, v);
    };
    // Needed at the start as well: a run that stopped halfway may have left fonts that would spoil
    // the checks.
    cleanUp();
    // Stops the test here, because a face already known would make the later probes succeed
    // without any installation.
    ASSERT_EQ(probeFont("Pavo Named Face"), 1) << "the probe must not know the face yet";
    // The value that points at a file, whatever its name.
    auto valueFor = [](const std::string& file) {
        HKEY key;
        std::string found;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, NT_FONTS, 0, KEY_READ, &key) != ERROR_SUCCESS) return found;
        char name[1024];
        BYTE data[1024];
        for (DWORD i = 0;; ++i) {
            // Both sizes are set anew in each round because RegEnumValueA replaces them with the
            // lengths it found. One byte of data is held back for the zero written at data[size].
            DWORD n = sizeof name, size = sizeof data - 1;
            if (RegEnumValueA(key, i, name, &n, nullptr, nullptr, data, &size) != ERROR_SUCCESS) break;
            data[size] = 0;
            // Compares the data and returns the value's name, so a registration under an
            // unforeseen name is found too. No match gives an empty string.
            if (lstrcmpiA(reinterpret_cast<char*>(data), file.c_str()) == 0) found = name;
        }
        RegCloseKey(key);
        return found;
    };

    FileItem withMac = file("pavo_e2e_named.ttf", "", DEST_FONTS);
    withMac.content = fontFile("Pavo Named Face", "Pavo Mac Full Name");
    FileItem withoutMac = file("pavo_e2e_plain.ttf", "", DEST_FONTS);
    withoutMac.content = fontFile("Pavo Plain Face", "");
    {
        // The scope keeps the counter's window alive for this installation only.
        FontChangeCounter broadcasts;
        EXPECT_EQ(install(product({withMac, withoutMac})).exitCode, 0);
        EXPECT_EQ(FontChangeCounter::count(), 2) << "one WM_FONTCHANGE per font";
    }
    EXPECT_EQ(readFile(named), withMac.content);
    EXPECT_EQ(readFile(plain), withoutMac.content);
    std::string value;
    DWORD type = 0;
    EXPECT_TRUE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, values[0], &value, &type));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_STREQ(value.c_str(), "pavo_e2e_named.ttf") << "the bare file name";
    EXPECT_EQ(valueFor("pavo_e2e_plain.ttf"), "") << "no Macintosh full name, no registration";
    EXPECT_EQ(probeFont("Pavo Named Face"), 0);
    EXPECT_EQ(probeFont("Pavo Plain Face"), 0);

    // A new version of the font: the old one is removed under its own name first.
    withMac.content = fontFile("Pavo Named Face", "Pavo Mac Second Name");
    EXPECT_EQ(install(product({withMac})).exitCode, 0);
    EXPECT_EQ(readFile(named), withMac.content);
    // File name and family stay the same and only the Macintosh name changes. The first value can
    // therefore vanish only if the engine took the name from the installed font and not from the
    // new one.
    EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, values[0], &value));
    EXPECT_TRUE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, values[1], &value));
    EXPECT_STREQ(value.c_str(), "pavo_e2e_named.ttf");
    EXPECT_TRUE(temporaryFiles(fonts).empty());
    cleanUp();
}

TEST_F(SilentInstall, ExistingFilesStayWhenThePackageSaysSo) {
    Bytes v1 = readFile(hostToWine(LIBRARY_V1)), v3 = readFile(hostToWine(LIBRARY_V3)),
          de = readFile(hostToWine(LIBRARY_DE));
    // An empty library would turn the version cases into comparisons of empty files, so the test
    // stops instead.
    ASSERT_FALSE(v1.empty());
    CreateDirectoryA(app.c_str(), nullptr);
    writeFile(app + "\\keep.txt", text("old"));
    writeFile(app + "\\newer.dll", v3);
    writeFile(app + "\\older.dll", v1);
    writeFile(app + "\\other language.dll", de);
    writeFile(app + "\\no version.dll", text("plain"));

    // Makes an item with the version the package states for it, the major number in the high half:
    // 0x00030000 is 3.0. The engine can set this against the version in the installed file.
    auto library = [](const std::string& name, const Bytes& bytes, uint32_t flags, uint32_t ms) {
        FileItem f = file(name, "", DEST_INSTALL_PATH, flags);
        f.content = bytes;
        f.versionMS = ms;
        f.languageId = 0x04E40409;
        return f;
    };
    // Each row meets a file placed above, save absent.txt. newer.dll is installed as v3 and packed
    // as 1.0, so it stays; older.dll is the reverse and gets replaced. "no version.dll" is plain
    // text with no version to compare and is replaced too.
    Product p = product({file("keep.txt", "new", DEST_INSTALL_PATH, ITEM_ONLY_IF_ABSENT),
                         file("absent.txt", "fresh", DEST_INSTALL_PATH, ITEM_ONLY_IF_ABSENT),
                         library("newer.dll", v1, ITEM_CHECK_VERSION, 0x00010000),
                         library("older.dll", v3, ITEM_CHECK_VERSION, 0x00030000),
                         library("other language.dll", v1, ITEM_CHECK_LANGUAGE, 0x00010000),
                         library("no version.dll", v1, ITEM_CHECK_VERSION, 0x00010000)});
    Outcome outcome = install(p);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty()) << "no questions in silent mode";
    EXPECT_EQ(readFile(app + "\\keep.txt"), text("old"));
    EXPECT_EQ(readFile(app + "\\absent.txt"), text("fresh"));
    EXPECT_EQ(readFile(app + "\\newer.dll"), v3) << "a newer installed version stays";
    EXPECT_EQ(readFile(app + "\\older.dll"), v3);
    EXPECT_EQ(readFile(app + "\\other language.dll"), v1) << "another language is replaced when silent";
    EXPECT_EQ(readFile(app + "\\no version.dll"), v1);
    EXPECT_TRUE(temporaryFiles(app).empty());
}

TEST_F(SilentInstall, OldSelfRegisteringLibraryUnregistersBeforeReplacement) {
    Bytes v1 = readFile(hostToWine(LIBRARY_V1)), v3 = readFile(hostToWine(LIBRARY_V3));
    CreateDirectoryA(app.c_str(), nullptr);
    writeFile(app + "\\server.dll", v1);
    writeFile(app + "\\types.tlb", v1);   // a library in disguise: must not be called
    // The installed library records its call in this value. It is cleared so that an earlier run
    // cannot answer for this one.
    deleteValue(HKEY_CURRENT_USER, TRACE_KEY, "Unregistered");
    FileItem server = file("server.dll", "", DEST_INSTALL_PATH, ITEM_SELF_REGISTER);
    server.content = v3;
    FileItem types = file("types.tlb", "new types", DEST_INSTALL_PATH, ITEM_SELF_REGISTER);
    Outcome outcome = install(product({server, types}));
    EXPECT_EQ(outcome.exitCode, 0);
    std::string unregistered;
    ASSERT_TRUE(readValue(HKEY_CURRENT_USER, TRACE_KEY, "Unregistered", &unregistered));
    // Must name server.dll, the one library of the two that may be called. Case is ignored because
    // Windows paths may differ in it.
    EXPECT_EQ(lstrcmpiA(unregistered.c_str(), (app + "\\server.dll").c_str()), 0) << unregistered;
    EXPECT_EQ(readFile(app + "\\server.dll"), v3);
    EXPECT_EQ(readFile(app + "\\types.tlb"), text("new types"));
}

TEST_F(SilentInstall, LockedDestinations) {
    struct Case { const char* name; const char* installed; const char* packaged; int exitCode; };
    const Case cases[] = {
        {"identical", "same bytes", "same bytes", 0},
        {"different", "old bytes", "new bytes", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CreateDirectoryA(app.c_str(), nullptr);
        // The name the engine is expected to pick while it writes: the target's base name with
        // ".$$" and the first free letter.
        std::string target = app + "\\in use.dll", temp = app + "\\in use.$$A";
        writeFile(target, text(c.installed));
        deleteValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER, "PendingFileRenameOperations");
        // Others may still read the file but neither write nor delete it. The engine can thus
        // compare the contents, yet cannot replace them.
        HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        // after.txt follows the locked file in the list, so its presence shows that the engine did
        // not stop there.
        Outcome outcome = install(product({file("in use.dll", c.packaged), file("after.txt", "after")}));
        CloseHandle(held);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(readFile(target), text(c.installed));
        EXPECT_EQ(readFile(app + "\\after.txt"), text("after")) << "the installation goes on";
        std::string pending = pendingRenames();
        // -2 tells the caller that a restart is needed. With identical bytes there is nothing to
        // replace, and the code stays 0.
        if (c.exitCode == -2) {
            EXPECT_EQ(readFile(temp), text(c.packaged)) << "waits for the restart";
            // Source first, then target; the "!" lets the rename replace an existing file.
            EXPECT_NE(pending.find("\\??\\" + temp + "|!\\??\\" + target + "|"), std::string::npos) << pending;
            EXPECT_EQ(temporaryFiles(app), std::vector<std::string>{temp});
        } else {
            EXPECT_EQ(pending.find(target), std::string::npos) << pending;
            EXPECT_TRUE(temporaryFiles(app).empty());
        }
        // Left in place, the entry would ask for a rename at the next restart and would show up in
        // later cases.
        deleteValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER, "PendingFileRenameOperations");
    }
}

TEST_F(SilentInstall, ReadOnlyDestinationIsReplacedAndStaysReadOnly) {
    CreateDirectoryA(app.c_str(), nullptr);
    std::string target = app + "\\protected.txt";
    writeFile(target, text("old"));
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    Outcome outcome = install(product({file("protected.txt", "new")}));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(readFile(target), text("new"));
    EXPECT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY);
    // Windows refuses to delete a read-only file, so the bit is cleared for the next clean-up.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SilentInstall, SharedLibraryCountsOncePerInstallation) {
    ensureKey(HKEY_LOCAL_MACHINE, SHARED_DLLS);
    std::string shared = sharedFolder("pavo_e2e_count.dll", app) + "\\pavo_e2e_count.dll";
    std::string private_ = app + "\\pavo_e2e_private.dll";
    deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, shared);
    Product p = product({file("pavo_e2e_count.dll", "shared code", DEST_SHARED, ITEM_SHARED),
                         file("pavo_e2e_private.dll", "private code", DEST_INSTALL_PATH, ITEM_SHARED)});
    // The same package is installed twice on purpose: the first run sets the count to 1 and the
    // second raises it to 2.
    EXPECT_EQ(install(p).exitCode, 0);
    EXPECT_EQ(install(p).exitCode, 0);
    std::string value;
    DWORD type = 0;
    ASSERT_TRUE(readValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, shared, &value, &type));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    ASSERT_EQ(value.size(), 4u);
    // The lowest byte comes first in a stored DWORD, so it alone holds a count this small.
    EXPECT_EQ(uint8_t(value[0]), 2);
    EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, private_, &value)) << "installation-folder items are not counted";
    deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, shared);
    DeleteFileA(shared.c_str());
}

TEST_F(SilentInstall, DataErrors) {
    // A package with a wizard asks about a data error; a silent one cannot
    // ask anybody and fails at once (both go on with /R).
    struct Case { const char* name; bool silent; Damage damage; const char* arguments; int answer; int exitCode; size_t boxes; bool installed; };
    // Some silent rows answer IDYES although no box is expected: had the engine asked after all,
    // it would have gone on, and both the exit code and the box count would be wrong.
    const Case cases[] = {
        {"checksum differs, user stops", false, WRONG_CHECKSUM, "", IDNO, 21, 1, false},
        {"checksum differs, user goes on", false, WRONG_CHECKSUM, "", IDYES, 0, 1, true},
        {"checksum differs, /R", false, WRONG_CHECKSUM, "/R", IDNO, 0, 0, true},
        {"checksum differs, silent", true, WRONG_CHECKSUM, "", IDYES, 21, 0, false},
        {"checksum differs, silent, /R", true, WRONG_CHECKSUM, "/R", IDNO, 0, 0, true},
        {"stream cannot be decoded", true, UNDECODABLE, "", IDYES, 31, 0, false},
        {"stream cannot be decoded, /R", true, UNDECODABLE, "/R", IDYES, 31, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CreateDirectoryA(app.c_str(), nullptr);
        // With an older file in place, the content afterwards tells whether the damaged item was
        // written or the previous version was kept or restored.
        writeFile(app + "\\data.bin", text("previous version"));
        FileItem damaged = file("data.bin", "fresh content");
        damaged.damage = c.damage;
        // later.txt comes after the damaged item, so whether it exists shows if the installation
        // went on.
        Product p = product({damaged, file("later.txt", "later")});
        p.silent = c.silent;
        Outcome outcome = install(p, c.arguments, c.answer);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        // Stops here on a mismatch, because the next check reads the first box.
        ASSERT_EQ(outcome.boxes.size(), c.boxes);
        if (c.boxes) EXPECT_NE(outcome.boxes[0].find(app + "\\data.bin"), std::string::npos) << outcome.boxes[0];
        EXPECT_EQ(readFile(app + "\\data.bin"), text(c.installed ? "fresh content" : "previous version"));
        EXPECT_EQ(fileExists(app + "\\later.txt"), c.installed) << "a failure stops the installation";
        EXPECT_TRUE(temporaryFiles(app).empty());
    }
}

TEST_F(SilentInstall, SilentTemporaryCopyDoesNotAskForAMissingDisk) {
    Product p = product({file("first.txt", "first"), file("second.txt", "second")});
    // The data of second.txt starts the second volume, and only the first volume is written below.
    // The installer therefore runs out of data after first.txt.
    p.secondVolumeFrom = 1;
    std::string exe = caseDir + "\\setup.exe";
    writeFile(exe, buildVolumes(p)[0]);
    Outcome outcome = run(exe, "/DEL", IDCANCEL);
    EXPECT_EQ(outcome.exitCode, MSG_FILE_CORRUPT) << "as from a fixed disk";
    EXPECT_TRUE(outcome.boxes.empty());
    // The first file's data was at hand, yet the failure must leave no trace of it.
    EXPECT_FALSE(fileExists(app + "\\first.txt"));
    deleteValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER, "PendingFileRenameOperations");
}

// ---- A failed or cancelled installation is undone ---------------------------

// Every file and folder under path with its bytes and read-only bit: what a
// rolled-back installation must leave exactly as it found it.
std::map<std::string, std::string> snapshot(const std::string& path, const std::string& prefix = "") {
    // Keys are relative paths. A folder's key ends in a backslash, as in "sub\deeper\", so empty
    // folders are compared too and do not look like empty files.
    std::map<std::string, std::string> tree;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return tree;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[prefix + name + "\\"] = "";
            for (const auto& entry : snapshot(path + "\\" + name, prefix + name + "\\")) tree.insert(entry);
        } else {
            Bytes content = readFile(path + "\\" + name);
            bool readOnly = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
            // The read-only bit becomes part of the text, so one comparison of two maps covers
            // both content and attribute.
            tree[prefix + name] = std::string(content.begin(), content.end()) + (readOnly ? " (read-only)" : "");
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return tree;
}

// The ways to make the installation fail. Two of them damage the item itself, others act on the
// disk, the folder or the volumes, and CANCEL leaves it to the answers given to the message boxes.
enum Fault { NO_FAULT, BAD_CHECKSUM, BAD_STREAM, MISSING_VOLUME, NO_TEMPORARY_NAME, DISK_FULL, CANCEL };

// A host folder on a 1 MB file system of its own (tests/engine/small_disk.sh
// mounts it before the tests), seen through Wine's Z: drive.
std::string smallDisk() {
    std::string path = hostToWine(SMALL_DISK_DIR);
    ULARGE_INTEGER available, total, free;
    // Without the mount the path lies on the host's ordinary disk, whose size is far above 4 MB.
    // An empty result then tells the caller that the small disk is missing.
    if (!GetDiskFreeSpaceExA((path + "\\").c_str(), &available, &total, &free) || total.QuadPart > (4u << 20))
        return "";
    return path;
}

TEST_F(SilentInstall, FailedOrCancelledInstallationLeavesNothingBehind) {
    struct Case { const char* name; Fault fault; int exitCode; };
    const Case cases[] = {
        {"checksum differs", BAD_CHECKSUM, MSG_CHECKSUM_ERROR},
        {"stream cannot be decoded", BAD_STREAM, MSG_DAMAGED_PACKAGE},
        {"volume missing", MISSING_VOLUME, MSG_FILE_CORRUPT},
        {"no temporary name free", NO_TEMPORARY_NAME, MSG_CANNOT_CREATE},
        {"disk full", DISK_FULL, MSG_DAMAGED_PACKAGE},
        {"cancelled at the disk prompt", CANCEL, MSG_NOT_COMPLETED},
    };
    // Each fault strikes at three places, which makes 18 runs. The later the faulty item, the more
    // finished work the engine has to undo.
    const char* positions[] = {"first", "middle", "last"};
    std::string system = sharedFolder("pavo_rollback_shared.dll", app);
    std::string sharedFile = system + "\\pavo_rollback_shared.dll";
    std::string desktopLink = specialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Pavo Rollback.lnk";
    ensureKey(HKEY_LOCAL_MACHINE, SHARED_DLLS);
    std::string disk = smallDisk();
    // 2 MB of bytes that hardly compress, twice what the small disk can hold.
    Bytes noise(2u << 20);
    uint32_t seed = 99;
    for (uint8_t& b : noise) { seed = seed * 1103515245 + 12345; b = uint8_t(seed >> 16); }

    for (const Case& c : cases) {
        for (int position = 0; position < 3; ++position) {
            SCOPED_TRACE(std::string(c.name) + ", " + positions[position] + " item");
            SetUp();
            if (c.fault == DISK_FULL) {
                if (disk.empty()) {
                    ADD_FAILURE() << "no small disk mounted at " << SMALL_DISK_DIR;
                    continue;
                }
                // SetUp empties the case's folder only, so the one on the small disk is removed
                // here. app must be changed after SetUp, which sets it, and before product reads
                // it.
                removeTree(disk + "\\app");
                app = disk + "\\app";
            }
            // What was there before: a file the package replaces, a read-only
            // one, one it keeps, a shared-library count and foreign temporary names.
            CreateDirectoryA(app.c_str(), nullptr);
            writeFile(app + "\\replaced.txt", text("old"));
            writeFile(app + "\\protected.txt", text("old protected"));
            SetFileAttributesA((app + "\\protected.txt").c_str(), FILE_ATTRIBUTE_READONLY);
            writeFile(app + "\\kept.txt", text("the user's"));
            writeFile(app + "\\in use.dll", text("running"));
            // Takes all 26 names from "victim.$$A" to "victim.$$Z", so the engine finds none for
            // its temporary file.
            if (c.fault == NO_TEMPORARY_NAME)
                for (char letter = 'A'; letter <= 'Z'; ++letter) writeFile(app + "\\victim.$$" + letter, text("foreign"));
            // These lie outside the folder that is compared, so traces of an earlier round are
            // removed one by one.
            DeleteFileA(sharedFile.c_str());
            DeleteFileA(desktopLink.c_str());
            deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, sharedFile);
            deleteValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER, "PendingFileRenameOperations");
            // Taken after all preparation, so foreign temporary names and the read-only bit belong
            // to what must be found again.
            auto before = snapshot(app);

            FileItem uninstaller = file("Uninstal.exe", "uninstaller data");
            uninstaller.status = UNINSTALLER_ITEM;
            FileItem fresh = file("sub\\deeper\\new.txt", "new");
            // The nested path makes the engine create two folders, and the shortcut puts a link on
            // the desktop; the undoing must remove both.
            fresh.desktopShortcut = "Pavo Rollback.lnk";
            std::vector<FileItem> items = {uninstaller, fresh, file("replaced.txt", "new replaced"),
                                           file("protected.txt", "new protected"),
                                           file("kept.txt", "packaged", DEST_INSTALL_PATH, ITEM_ONLY_IF_ABSENT),
                                           file("pavo_rollback_shared.dll", "shared", DEST_SHARED, ITEM_SHARED),
                                           file("in use.dll", "new library")};
            FileItem victim = file("victim.txt", "victim");
            if (c.fault == BAD_CHECKSUM) victim.damage = WRONG_CHECKSUM;
            if (c.fault == BAD_STREAM) victim.damage = UNDECODABLE;
            if (c.fault == DISK_FULL) victim.content = noise;
            // There are seven other items, so the victim goes to index 0, 4 or 7. In the middle it
            // follows protected.txt; at the end the shared count and the library in use have
            // already been dealt with.
            size_t at = position == 0 ? 0 : position == 1 ? 4 : items.size();
            items.insert(items.begin() + long(at), victim);
            Product p = product(items);
            // at is the victim's index in the finished list, so its data and that of every later
            // item lie in the volume that is not written.
            if (c.fault == MISSING_VOLUME || c.fault == CANCEL) p.secondVolumeFrom = int(at);
            // A silent package would not ask for the disk, so only the cancelled case gets a
            // wizard.
            p.silent = c.fault != CANCEL;
            std::vector<Bytes> volumes = buildVolumes(p);
            std::string exe = caseDir + "\\setup.exe";
            // Only the first volume is written, whether or not there is a second.
            writeFile(exe, volumes[0]);

            // Held without sharing: the library can only be replaced at the restart.
            HANDLE held = CreateFileA((app + "\\in use.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            Outcome outcome;
            if (c.fault == CANCEL) {
                // The temporary copy asks for the missing disk: Cancel, then yes, cancel the installation.
                outcome = runInstaller(exe, "/DEL", [](HWND, const std::string& box) {
                    // Two boxes are expected: the request for the disk, answered with Cancel, and
                    // the question that follows, answered with Yes.
                    return box.find("Please insert disk") != std::string::npos ? IDCANCEL : IDYES;
                }, workDir.c_str());
            } else {
                outcome = run(exe);
            }
            // Must come before the comparison: while the handle allows no sharing, the library
            // cannot be read.
            CloseHandle(held);
            EXPECT_EQ(outcome.exitCode, c.exitCode);
            EXPECT_EQ(outcome.boxes.size(), c.fault == CANCEL ? 2u : 0u) << "a silent run asks nothing";
            EXPECT_EQ(snapshot(app), before) << "everything as it was";
            EXPECT_FALSE(fileExists(sharedFile));
            EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, sharedFile, nullptr)) << "the count is undone";
            EXPECT_FALSE(fileExists(desktopLink));
            // What waits for the restart has nothing left to move.
            std::string pending = pendingRenames();
            for (size_t from = 0, pair = 0; from < pending.size(); ++pair) {
                size_t end = pending.find('|', from);
                if (end == std::string::npos) break;
                std::string path = pending.substr(from, end - from);
                from = end + 1;
                if (pair % 2 == 0 && path.rfind("\\??\\" + app, 0) == 0) EXPECT_FALSE(fileExists(path.substr(4))) << path;
            }
            deleteValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER, "PendingFileRenameOperations");
        }
    }
    if (!disk.empty()) removeTree(disk + "\\app");
}

TEST_F(SilentInstall, FinishedInstallationDropsTheReplacedFiles) {
    CreateDirectoryA(app.c_str(), nullptr);
    writeFile(app + "\\replaced.txt", text("old"));
    writeFile(app + "\\protected.txt", text("old protected"));
    SetFileAttributesA((app + "\\protected.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ensureKey(HKEY_LOCAL_MACHINE, SHARED_DLLS);
    std::string sharedFile = sharedFolder("pavo_rollback_shared.dll", app) + "\\pavo_rollback_shared.dll";
    deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, sharedFile);
    Product p = product({file("replaced.txt", "new replaced"), file("protected.txt", "new protected"),
                         file("pavo_rollback_shared.dll", "shared", DEST_SHARED, ITEM_SHARED)});
    EXPECT_EQ(install(p).exitCode, 0);
    // The shared library went to another folder and is not listed. protected.txt has the new
    // content but keeps its read-only bit.
    std::map<std::string, std::string> expected = {{"replaced.txt", "new replaced"},
                                                   {"protected.txt", "new protected (read-only)"}};
    EXPECT_EQ(snapshot(app), expected) << "no old file kept aside";
    std::string value;
    // The counterpart to the rollback case: after success the count must stay.
    EXPECT_TRUE(readValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, sharedFile, &value));
    SetFileAttributesA((app + "\\protected.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, sharedFile);
    DeleteFileA(sharedFile.c_str());
}

TEST_F(SilentInstall, PackageReadFromAnotherFile) {
    std::string data = caseDir + "\\package data.exe";
    writeFile(data, buildInstaller(product({file("from elsewhere.txt", "elsewhere")})));
    std::string runner = caseDir + "\\runner.exe";
    // The runner is the bare runtime with no package attached, so the installed file can only come
    // from the one named after /S.
    writeFile(runner, runtimeImage());
    Outcome outcome = run(runner, "/S \"" + data + "\"");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(readFile(app + "\\from elsewhere.txt"), text("elsewhere"));
}

TEST_F(SilentInstall, DestinationOnAFullOrMissingDrive) {
    ULARGE_INTEGER available, total, free;
    // The first three characters are the drive's root, such as "Z:\". The free space there decides
    // how much the package has to claim.
    ASSERT_TRUE(GetDiskFreeSpaceExA(workDir.substr(0, 3).c_str(), &available, &total, &free));
    std::vector<FileItem> huge;
    // Each item claims almost 4 GB, as far as a 32-bit size goes. With 10 GB free the shift gives
    // 2, so i runs from 0 to 3 and four items claim nearly 16 GB. From 4 TB on the loop adds
    // nothing and the check below is skipped.
    for (uint64_t i = 0; i <= (available.QuadPart >> 32) + 1 && available.QuadPart < (uint64_t(4) << 40); ++i) {
        FileItem f = file("huge" + std::to_string(i) + ".bin", "");
        f.claimedSize = 0xFFFFF000u;
        huge.push_back(f);
    }
    // A small real file goes first: it would exist if the engine copied anything before it
    // compared the sizes with the free space.
    huge.insert(huge.begin(), file("first.txt", "first"));
    if (available.QuadPart < (uint64_t(4) << 40)) {
        EXPECT_EQ(install(product(huge)).exitCode, 11);
        EXPECT_FALSE(fileExists(app + "\\first.txt"));
    }

    DWORD drives = GetLogicalDrives();
    // Looks for a letter without a drive from Q downwards; bit 0 of the mask is A, so Q is bit 16.
    // The search ends at E at the latest.
    char letter = 'Q';
    while (letter > 'E' && (drives & (1u << (letter - 'A')))) --letter;
    Product missing = product({file("first.txt", "first")});
    missing.destination = std::string(1, letter) + ":\\Pavo Engine Test";
    EXPECT_EQ(install(missing).exitCode, 5);
}

TEST_F(SilentInstall, NamesThatWouldLeaveTheDestinationAreDamagedData) {
    // The first climbs out directly; the second enters "sub", leaves it and climbs once more, with
    // forward slashes; the third names a drive. The first two would end in caseDir, beside the
    // destination.
    const char* names[] = {"..\\escaped.txt", "sub/../../escaped.txt", "C:\\escaped.txt"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        SetUp();
        // The good file comes first in the list, so it would be there if names were checked only
        // when their turn came.
        Outcome outcome = install(product({file("fine.txt", "fine"), file(name, "escape")}));
        EXPECT_EQ(outcome.exitCode, MSG_FILE_CORRUPT);
        EXPECT_FALSE(fileExists(caseDir + "\\escaped.txt"));
        EXPECT_FALSE(fileExists("C:\\escaped.txt"));
        EXPECT_FALSE(fileExists(app + "\\fine.txt")) << "refused before anything is copied";
    }
}

TEST_F(SilentInstall, TemporaryNamesAvoidForeignFiles) {
    CreateDirectoryA(app.c_str(), nullptr);
    // With A taken, the engine has to pass on to another letter for tool.exe and may not overwrite
    // the foreign file.
    writeFile(app + "\\tool.$$A", text("not ours"));
    // All 26 letters are taken for this base name, which is what the second installation runs
    // into.
    for (char c = 'A'; c <= 'Z'; ++c) writeFile(app + "\\full.$$" + c, text("not ours"));
    Outcome first = install(product({file("tool.exe", "tool")}));
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(readFile(app + "\\tool.exe"), text("tool"));
    EXPECT_EQ(readFile(app + "\\tool.$$A"), text("not ours"));
    // No temporary file of the engine's own may remain once tool.exe has its final name.
    EXPECT_FALSE(fileExists(app + "\\tool.$$B"));

    Outcome second = install(product({file("full.exe", "full")}));
    EXPECT_EQ(second.exitCode, MSG_CANNOT_CREATE);
    EXPECT_FALSE(fileExists(app + "\\full.exe"));
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(readFile(app + "\\full.$$" + c), text("not ours")) << c;
}

TEST_F(SilentInstall, UninstallerItemReceivesTheProgramThenItsStream) {
    FileItem uninstaller = file("Uninstal.exe", "stream after the program");
    uninstaller.status = UNINSTALLER_ITEM;
    Product p = product({uninstaller, file("app.txt", "app")});
    EXPECT_EQ(install(p).exitCode, 0);
    // The program has 22 bytes and the stream 24, so 46 bytes are put together here and 38 are
    // left to compare after the cut.
    Bytes expected = p.uninstaller;
    appendBytes(expected, text("stream after the program"));
    // The uninstall log follows; its first header takes the place of the
    // stream's last 8 bytes.
    expected.resize(expected.size() - 8);
    Bytes installed = readFile(app + "\\Uninstal.exe");
    // Cuts off the log, whose content is not checked here. Taking the smaller size keeps a file
    // that is too short from being padded with zeros.
    installed.resize(std::min(installed.size(), expected.size()));
    EXPECT_EQ(installed, expected);

    SetUp();
    Product without = product({uninstaller, file("app.txt", "app")});
    // The package still lists the uninstaller item with its stream, but the program that belongs
    // before it is absent. The item is left out without an error, and the rest is installed.
    without.uninstallerRecord = false;
    EXPECT_EQ(install(without).exitCode, 0);
    EXPECT_FALSE(fileExists(app + "\\Uninstal.exe")) << "no program, no uninstaller";
    EXPECT_EQ(readFile(app + "\\app.txt"), text("app"));
}

TEST_F(SilentInstall, Windows98UsesWininitAndTheOlderFontsKey) {
    const char exeName[] = "pavo98setup.exe";
    // Wine can set the Windows version by executable name, so the installer must run under exactly
    // this name to see Windows 98.
    std::string appDefaults = std::string("Software\\Wine\\AppDefaults\\") + exeName;
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, appDefaults.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr), ERROR_SUCCESS);
    // Six bytes: the five characters and the terminating zero.
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
    RegCloseKey(key);
    ensureKey(HKEY_LOCAL_MACHINE, W95_FONTS);
    deleteValue(HKEY_LOCAL_MACHINE, W95_FONTS, "Pavo Old Face (TrueType)");
    std::string ini = windowsDir() + "\\WININIT.INI";
    // Old lines in the file could satisfy the checks below without this run having written any.
    DeleteFileA(ini.c_str());

    CreateDirectoryA(app.c_str(), nullptr);
    std::string target = app + "\\busy library.dll";
    writeFile(target, text("old"));
    // Keeps the library from being replaced, so the engine has to leave the exchange to the next
    // start.
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FileItem face = file("pavo_e2e_old.ttf", "", DEST_FONTS);
    face.content = fontFile("Pavo Old Face", "Pavo Old Face");
    Outcome outcome = install(product({file("busy library.dll", "new"), face}), "", IDNO, exeName);
    CloseHandle(held);
    EXPECT_EQ(outcome.exitCode, -2);

    char shortTarget[MAX_PATH] = "", shortTemp[MAX_PATH] = "";
    // WININIT.INI is expected to hold short paths. Both files must exist to have one: the old
    // library still does, and so does the temporary file that waits for the restart.
    GetShortPathNameA(target.c_str(), shortTarget, MAX_PATH);
    GetShortPathNameA((app + "\\busy library.$$A").c_str(), shortTemp, MAX_PATH);
    Bytes wininit = readFile(ini);
    std::string lines(wininit.begin(), wininit.end());
    EXPECT_NE(lines.find("[Rename]"), std::string::npos) << lines;
    // The target comes first and the source second, the reverse of the pending renames on Windows
    // NT.
    EXPECT_NE(lines.find(std::string(shortTarget) + "=" + shortTemp), std::string::npos) << lines;
    std::string value;
    EXPECT_TRUE(readValue(HKEY_LOCAL_MACHINE, W95_FONTS, "Pavo Old Face (TrueType)", &value));
    // The value must appear under the older key alone, not under both.
    EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, "Pavo Old Face (TrueType)", &value));

    DeleteFileA(ini.c_str());
    DeleteFileA((specialFolder(CSIDL_FONTS) + "\\pavo_e2e_old.ttf").c_str());
    deleteValue(HKEY_LOCAL_MACHINE, W95_FONTS, "Pavo Old Face (TrueType)");
    // Left behind, the key would make Wine show Windows 98 to any later program of this name.
    RegDeleteKeyA(HKEY_CURRENT_USER, appDefaults.c_str());
}

}  // namespace
