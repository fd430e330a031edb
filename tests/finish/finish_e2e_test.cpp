// Silent installers built per case and run under Wine: the uninstall log's
// bytes, shortcuts, the uninstall entry and remembered folder, launch groups,
// the restart prompt with its after-restart copy, and the CD-ROM hand-over.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/engine/item_list.h"
#include "tests/finish/finish_support.h"

namespace {

// Each case describes a package as a Product of Items; build() turns it into installer volumes,
// the fixture writes and runs the result, and the case then compares files, registry values and
// shell links with values put together by hand. The expected log bytes come from small helpers
// that mirror its record layout, so a whole uninstaller file is checked byte for byte. The
// installer runs as a child process and takes its temporary folder and record file from
// environment variables that SetUp() sets, so SetUp() has to come before a run. Folders and
// registry keys outside the case folder are shared with the system and have to be cleaned up
// explicitly.
const char TITLE[] = "Pavo Finish Test";
const char PRODUCT[] = "Pavo Finish Product";
// A path as the Windows side sees it; all case folders lie below it, and TearDown() uses it to
// pick out the pending renames that belong to these tests.
const std::string workDir = hostToWine(FINISH_WORK_DIR);

// Read from disk on the first call only and kept for the whole run, because many items embed this
// program. The reference stays valid, so callers copy the bytes only when they build an item.
const Bytes& recorderImage() {
    static Bytes image = readFile(hostToWine(RECORDER_EXE));
    return image;
}
const Bytes& libraryImage() {
    static Bytes image = readFile(hostToWine(SELFREG_DLL));
    return image;
}

// The uninstaller's own data: a texts record, then the end header the log's
// first header replaces.
Bytes uninstallerData() {
    // Both records start with an eight-byte header: type, a zero word, then the length of what
    // follows. Here that makes 8 + 9 bytes for the texts and 8 for the end header, 25 in all;
    // uninstallerHead() relies on the end header being the last 8.
    Bytes data;
    Bytes texts = {1, 0, 1, 0, 3, 0, 'B', 'y', 'e'};
    appendU16(data, LOG_UNINSTALLER_TEXTS);
    appendU16(data, 0);
    appendU32(data, uint32_t(texts.size()));
    appendBytes(data, texts);
    appendU16(data, END_RECORD);
    appendU16(data, 0);
    appendU32(data, 0);
    return data;
}

// One entry of the package before its content is packed. build() copies the fields into an
// ItemSpec and adds offset, sizes and checksum from the data stream; content is ignored for items
// with ITEM_FOLDER or ITEM_NOT_COPIED.
struct Item {
    std::vector<std::string> strings;   // 0 fileName ... 9 customFolder
    Bytes content;
    uint32_t kind = DEST_INSTALL_PATH, flags = 0;
    uint16_t status = 0, iconIndex = 0;
};

// Sets only string 0, the file name. A caller that needs a later string must first enlarge the
// vector, as program() does, or assign a whole list.
Item item(const std::string& name, const Bytes& content, uint32_t flags = 0, uint32_t kind = DEST_INSTALL_PATH) {
    Item i;
    i.strings = {name};
    i.content = content;
    i.flags = flags;
    i.kind = kind;
    return i;
}
Item textItem(const std::string& name, const std::string& content, uint32_t flags = 0) {
    return item(name, bytesOf(content), flags);
}
// The content is the recorder program, so a launch leaves a line in the record file. The arguments
// double as the mark by which the launch tests tell the programs apart, so each needs its own
// word.
Item program(const std::string& name, uint32_t flags, const std::string& arguments) {
    Item i = item(name, recorderImage(), flags);
    // The vector holds one string after item(); writing to a later index without this resize would
    // be out of bounds.
    i.strings.resize(9);
    i.strings[ITEM_RUN_ARGUMENTS] = arguments;
    return i;
}
// The content is just the uninstaller's data. Its program comes from Product::uninstaller and is
// stored as a record of its own; the installed Uninstal.exe is expected to hold the program first
// and then this data.
Item uninstallerItem() {
    Item i = item("Uninstal.exe", uninstallerData());
    i.status = UNINSTALLER_ITEM;
    return i;
}

// What a case can vary about a package. The defaults give a silent installer with an uninstall
// entry and no remembered folder; a case sets the registry and INI fields only when it needs them.
struct Product {
    std::string destination;
    std::vector<Item> items;
    uint8_t options = OPTION_UNINSTALL_ENTRY;
    uint32_t rootKeyIndex = 1;
    std::string registryKey, registryValue, iniFile, iniSection, iniKey;
    // Complete log records, header included. They go into the package as they are and are expected
    // unchanged in the log; left empty, no such record is added.
    Bytes registryList;
    // Plain text is enough, since the tests compare these bytes and do not run the uninstaller.
    Bytes uninstaller = bytesOf("MZ uninstaller program");
    bool silent = true;   // otherwise a wizard of the progress page alone
};

// Keeps the volumes in memory so that a case decides which of them to put on disk and when.
// dataAreaStart is the offset in volume 0 where the item data begins, and therefore the length of
// the temporary copy the installer makes of itself.
struct Built {
    std::vector<Bytes> volumes;   // one, or volume 0 and its .D01
    uint32_t dataAreaStart = 0;
};

// Data streams are added in item order while the entries are collected, because the item list
// needs the offsets and sizes that addData() returns. The list itself becomes a record only after
// the loop, and finish() or finishVolumes() comes last. A splitAfter of 0 gives a single volume;
// otherwise it is the number of data bytes kept in volume 0.
Built build(const Product& product, uint32_t splitAfter = 0) {
    PackageBuilder builder;
    std::vector<ItemSpec> entries;
    for (const Item& i : product.items) {
        ItemSpec s;
        s.status = i.status;
        s.iconIndex = i.iconIndex;
        s.flags = i.flags;
        s.destinationKind = i.kind;
        s.strings = i.strings;
        // Folders and items that are not copied own no data, so their offset, sizes and checksum
        // keep the defaults of ItemSpec.
        if (!(i.flags & (ITEM_FOLDER | ITEM_NOT_COPIED))) {
            DataStream d = builder.addData(i.content);
            s.dataOffset = d.offset;
            s.packedSize = d.packedSize;
            s.fileSize = d.fileSize;
            s.checksum = d.checksum;
        }
        entries.push_back(s);
    }
    LanguageBlockSpec block;
    block.options = product.options;
    block.productName = PRODUCT;
    block.defaultDirectory = product.destination;
    block.rootKeyIndex = product.rootKeyIndex;
    block.registryKey = product.registryKey;
    block.registryValue = product.registryValue;
    block.iniFile = product.iniFile;
    block.iniSection = product.iniSection;
    block.iniKey = product.iniKey;
    block.pageOrder = product.silent ? std::vector<uint8_t>{0, 3, 4, 5, 6} : std::vector<uint8_t>{5};
    // The groups are set by index below, so they must exist first; group 6 likewise gets nine
    // strings before its string 8 is set.
    block.groups.resize(9);
    block.groups[6] = std::vector<std::string>(9, "");
    // Carries markup on purpose: the restart test expects the prompt to show the sentence without
    // the tags.
    block.groups[6][8] = "Windows must <b>restart</b> now.";
    block.groups[GROUP_MESSAGES] = defaultMessageTexts(TITLE);
    block.groups[GROUP_BUTTONS] = defaultButtonTexts();
    AppearanceSpec look;
    look.flags = product.silent ? appearance::FLAG_SILENT : 0;
    builder.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(look), STREAM_ZLIB);
    builder.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(block), STREAM_ZLIB);
    builder.addRecord(RECORD_ITEM_LIST, buildItemList(entries), STREAM_ZLIB);
    if (!product.registryList.empty()) builder.addRecord(RECORD_REGISTRY_LIST, product.registryList);
    builder.addRecord(RECORD_UNINSTALLER, product.uninstaller, STREAM_ZLIB);
    Built built;
    // Both branches count back from the end of volume 0, where the data lies. With splitAfter 40
    // the data starts 40 bytes before the end; unsplit, all the data is in the one volume, so its
    // full size is subtracted.
    if (splitAfter) {
        built.volumes = builder.finishVolumes(runtimeImage(), {splitAfter});
        built.dataAreaStart = uint32_t(built.volumes[0].size() - splitAfter);
    } else {
        built.volumes = {builder.finish(runtimeImage())};
        built.dataAreaStart = uint32_t(built.volumes[0].size() - builder.dataSize());
    }
    return built;
}

// ---- The log as the uninstaller will read it --------------------------------
void counted(Bytes& out, const std::string& s) {
    appendU16(out, uint16_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}
// Folder, name and one attribute byte. The tests expect 0 for a plain file, 1 for a shared one, 2
// for a font, 4 for self-registration and 8 in addition for ITEM_MEASURE_EXISTING. A folder item
// has an empty name.
void fileRecord(Bytes& out, const std::string& folder, const std::string& name, uint8_t attributes) {
    counted(out, folder);
    counted(out, name);
    out.push_back(attributes);
}
// The length field covers the count and the records but not the eight header bytes before it. One
// record of 11 bytes gives 4 + 11 = 15, the 0x0F in the worked example. The count is not derived
// from the bytes, so the caller must keep it in step with the records appended.
Bytes section(uint16_t type, uint32_t count, const Bytes& records) {
    Bytes out;
    appendU16(out, type);
    appendU16(out, 0);
    appendU32(out, uint32_t(4 + records.size()));
    appendU32(out, count);
    appendBytes(out, records);
    return out;
}
// The end header of a finished log. Its third byte is 2; the append test sets that byte to 0 to
// stand for a log that was never completed.
Bytes completeEnd() { return {0x7F, 0x7F, 2, 0, 0, 0, 0, 0}; }
// The last record of an installation: where it put the uninstaller.
Bytes installedAt(const std::string& path) {
    Bytes out;
    appendU16(out, LOG_INSTALLED_AT);
    appendU16(out, 0);
    // The 4 covers the word 1 and the length word that counted() writes before the path.
    appendU32(out, uint32_t(4 + path.size()));
    appendU16(out, 1);
    counted(out, path);
    return out;
}

// What the uninstaller file holds before the log: its program and its data
// without the last 8 bytes.
Bytes uninstallerHead(const Product& p) {
    Bytes head = p.uninstaller;
    Bytes data = uninstallerData();
    // Leaves out the end header of the data, because the log begins exactly there; a complete log
    // closes with completeEnd() instead.
    head.insert(head.end(), data.begin(), data.end() - 8);
    return head;
}

// Two digits and a space for each byte, so a failed comparison prints readable text in which the
// first differing byte can be found.
std::string toHex(const Bytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : b) { s += digits[v >> 4]; s += digits[v & 15]; s += ' '; }
    return s;
}

// ---- Fixture ---------------------------------------------------------------
class Finish : public ::testing::Test {
protected:
    std::string caseDir, app, tempDir, recordFile;

    // Order matters: workDir must exist before the case folder can be created in it, and remains
    // of an earlier run are removed before the folder is made anew. The environment variables are
    // inherited by the installer and by the programs it starts. The restart test calls this again
    // for each of its cases to get an empty folder, always paired with TearDown(), which also
    // balances CoInitialize().
    void SetUp() override {
        CoInitialize(nullptr);
        CreateDirectoryA(workDir.c_str(), nullptr);
        caseDir = workDir + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        removeTree(caseDir);
        CreateDirectoryA(caseDir.c_str(), nullptr);
        app = caseDir + "\\Program Folder";
        // The copies of the installer go here, a folder with a space in its name.
        tempDir = caseDir + "\\temp dir";
        CreateDirectoryA(tempDir.c_str(), nullptr);
        SetEnvironmentVariableA("TMP", tempDir.c_str());
        SetEnvironmentVariableA("TEMP", tempDir.c_str());
        recordFile = caseDir + "\\record.txt";
        SetEnvironmentVariableA("PAVO_RECORD", recordFile.c_str());
        clearRunOnce();
    }
    // Removes what a run leaves outside the case folder: RunOnce values, pending renames, the
    // uninstall entry and the test key. The case folder itself stays on disk until the same test
    // runs again. The result of pendingRenamesUnder() is dropped, as the call is made for its
    // effect; the checks in the tests pass false.
    void TearDown() override {
        clearRunOnce();
        pendingRenamesUnder(workDir, true);
        deleteKeyTree(HKEY_LOCAL_MACHINE, std::string(UNINSTALL) + PRODUCT);
        deleteKeyTree(HKEY_CURRENT_USER, TEST_KEY);
        CoUninitialize();
    }
    // Writes volume 0 only; a case with a second volume places that file itself. An empty folder
    // stands for caseDir, because a default argument cannot name a member of the fixture.
    std::string write(const Built& built, const std::string& name = "setup.exe", std::string folder = "") {
        if (folder.empty()) folder = caseDir;
        std::string exe = folder + "\\" + name;
        writeFile(exe, built.volumes[0]);
        return exe;
    }
    // Builds, writes and runs setup.exe in one step, overwriting the one from an earlier call in
    // the same case. The program path is quoted and the arguments follow unquoted, so an argument
    // with spaces needs its own quotes.
    RunResult install(const Product& p, const std::string& arguments = "", const BoxAnswer& answer = answerOkToAll) {
        std::string exe = write(build(p));
        return runCommand("\"" + exe + "\" " + arguments, caseDir.c_str(), answer);
    }
    Product product(std::vector<Item> items) {
        Product p;
        p.destination = app;
        p.items = std::move(items);
        return p;
    }
};

// ---- Uninstall log ---------------------------------------------------------

TEST_F(Finish, LogOfTheWorkedExample) {
    Product p = product({uninstallerItem(), textItem("a.dll", "library")});
    RunResult r = install(p);
    EXPECT_EQ(r.exitCode, 0);
    Bytes expected = uninstallerHead(p);
    // Written out in full rather than with section() and fileRecord(), which gives a check
    // independent of those helpers: type, zero word, length 15, count 1, then ".", "a.dll" and
    // attribute 0. The uninstaller item comes first in the package but gets no file record.
    Bytes log = {0x35, 0x12, 0, 0, 0x0F, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x2E, 5, 0, 'a', '.', 'd', 'l', 'l', 0};
    appendBytes(expected, log);
    appendBytes(expected, installedAt(app + "\\Uninstal.exe"));
    appendBytes(expected, completeEnd());
    Bytes actual = readFile(app + "\\Uninstal.exe");
    EXPECT_EQ(toHex(actual), toHex(expected));

    std::string name, command;
    ASSERT_TRUE(readValue(HKEY_LOCAL_MACHINE, std::string(UNINSTALL) + PRODUCT, "DisplayName", &name));
    // readValue() returns the string with its stored terminator, so a direct comparison would
    // fail; c_str() stops at the terminator.
    EXPECT_EQ(name.c_str(), std::string(PRODUCT));
    ASSERT_TRUE(readValue(HKEY_LOCAL_MACHINE, std::string(UNINSTALL) + PRODUCT, "UninstallString", &command));
    EXPECT_EQ(command.c_str(), "\"" + app + "\\Uninstal.exe\"") << "a path with a space is quoted";
}

// A TrueType header with only a naming table giving the Macintosh full name.
Bytes fontFile(const std::string& macName) {
    auto be16 = [](Bytes& b, unsigned v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); };
    Bytes f = {0, 1, 0, 0};
    be16(f, 1); be16(f, 16); be16(f, 0); be16(f, 0);
    f.insert(f.end(), {'n', 'a', 'm', 'e', 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 0});
    // The length is given because the text contains zero bytes; without it the string would end at
    // the first one and be empty. It holds "Win" in two-byte characters, deliberately different
    // from the Macintosh name.
    const std::string windowsName("\0W\0i\0n", 6);
    // The strings start after the 6-byte table header and two 12-byte records, at 30. Both records
    // carry name 4, the full font name: the Windows one at string offset 0, the Macintosh one
    // right behind it at offset 6.
    be16(f, 0); be16(f, 2); be16(f, 6 + 24);
    be16(f, 3); be16(f, 1); be16(f, 0x409); be16(f, 4); be16(f, unsigned(windowsName.size())); be16(f, 0);
    be16(f, 1); be16(f, 0); be16(f, 0); be16(f, 4); be16(f, unsigned(macName.size()));
    be16(f, unsigned(windowsName.size()));
    f.insert(f.end(), windowsName.begin(), windowsName.end());
    f.insert(f.end(), macName.begin(), macName.end());
    return f;
}

// Asks Windows where a shared file belongs instead of assuming a folder, since the expected log
// must name the same one. The lengths a and b are both input and output, so they start at the
// buffer size. With no recommendation the system folder is used, and a final backslash is dropped
// because callers add their own.
std::string sharedFolderFor(const char* name, const std::string& application) {
    char shared[MAX_PATH] = "", current[MAX_PATH] = "", system[MAX_PATH];
    UINT a = MAX_PATH, b = MAX_PATH;
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    VerFindFileA(VFFF_ISSHAREDFILE, const_cast<char*>(name), windows, const_cast<char*>(application.c_str()), current,
                 &a, shared, &b);
    GetSystemDirectoryA(system, MAX_PATH);
    std::string folder = shared[0] ? shared : system;
    if (folder.back() == '\\') folder.pop_back();
    return folder;
}

TEST_F(Finish, LogAndShortcutsOfAFullProduct) {
    const char* fontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    const char* sharedKey = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    std::string programs = specialFolder(CSIDL_PROGRAMS), startup = specialFolder(CSIDL_STARTUP),
                startMenu = specialFolder(CSIDL_STARTMENU), desktop = specialFolder(CSIDL_DESKTOPDIRECTORY),
                commonDesktop = specialFolder(CSIDL_COMMON_DESKTOPDIRECTORY), fonts = specialFolder(CSIDL_FONTS);
    std::string shared = sharedFolderFor("pavo_finish_shared.txt", app);
    std::string group = programs + "\\Pavo Finish Test";
    // Runs both before and after the test, since these links, the shared file, the font and their
    // registry values lie outside the case folder. The first run also makes sure the program group
    // does not exist yet. Calls on things that are absent simply fail and are ignored.
    auto cleanUp = [&]() {
        for (const std::string& link : {desktop + "\\Pavo Finish App.lnk", desktop + "\\Pavo Finish Kept.lnk",
                                        commonDesktop + "\\Pavo Finish Common.lnk", startup + "\\App.lnk",
                                        startMenu + "\\App.lnk"})
            DeleteFileA(link.c_str());
        removeTree(group);
        DeleteFileA((shared + "\\pavo_finish_shared.txt").c_str());
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, sharedKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, (shared + "\\pavo_finish_shared.txt").c_str());
            RegCloseKey(key);
        }
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, fontsKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "Pavo Finish Face (TrueType)");
            RegCloseKey(key);
        }
        // The font is released before its file is deleted, because a loaded font can keep the file
        // in use.
        RemoveFontResourceA((fonts + "\\pavo_finish_face.ttf").c_str());
        DeleteFileA((fonts + "\\pavo_finish_face.ttf").c_str());
    };
    cleanUp();

    Item appItem = item("app.exe", recorderImage());
    appItem.iconIndex = 2;
    // Strings 1 to 4 describe the menu shortcut: folders separated by semicolons, link name,
    // arguments and icon file. Strings 5 to 7 are name, arguments and icon of the desktop
    // shortcut. A plain folder lies below Programs, while #Startup# and #Start Menu# name system
    // folders; the final semicolon adds no fourth shortcut.
    appItem.strings = {"app.exe", "Pavo Finish Test\\Sub;#Startup#;#Start Menu#;", "App.lnk", "-g \"x y\"",
                       "app.ico", "Pavo Finish App.lnk", "-d", "desk.ico"};
    Item common = textItem("common.txt", "common", ITEM_COMMON_DESKTOP);
    common.strings.resize(9);
    common.strings[ITEM_DESKTOP_SHORTCUT_NAME] = "Pavo Finish Common.lnk";
    Item kept = textItem("kept.txt", "new", ITEM_ONLY_IF_ABSENT);
    kept.strings.resize(9);
    kept.strings[ITEM_DESKTOP_SHORTCUT_NAME] = "Pavo Finish Kept.lnk";
    Item reg = textItem("settings.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\PavoFinishTest\\Merged]\r\n"
                                        "\"By\"=\"regedit\"\r\n",
                        ITEM_SELF_REGISTER | ITEM_MEASURE_EXISTING);
    Item library = item("selfreg.dll", libraryImage(), ITEM_SELF_REGISTER);
    Product p = product({uninstallerItem(), textItem("sub\\dir\\b.txt", "below"),
                         textItem("empty\\", "", ITEM_FOLDER),
                         item("pavo_finish_shared.txt", bytesOf("shared"), ITEM_SHARED, DEST_SHARED),
                         item("pavo_finish_face.ttf", fontFile("Pavo Finish Face"), 0, DEST_FONTS), reg, library,
                         appItem, common, kept});
    // A registry list as the packager prepares it, copied as it stands.
    appendU16(p.registryList, LOG_REGISTRY_KEY);
    appendU16(p.registryList, 0);
    // The length of the record's body: count 4, root key 4, string length 2 and the three letters
    // of "Key", 13 in all.
    appendU32(p.registryList, 4 + 4 + 2 + 3);
    appendU32(p.registryList, 1);
    appendU32(p.registryList, 0x80000002);
    counted(p.registryList, "Key");

    // Must happen before the installation: kept.txt has to exist already for ITEM_ONLY_IF_ABSENT
    // to leave it alone. Its old content is checked at the end.
    CreateDirectoryA(app.c_str(), nullptr);
    writeFile(app + "\\kept.txt", bytesOf("old"));
    RunResult r = install(p);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.boxes.empty());

    Bytes files;
    fileRecord(files, ".\\sub\\dir", "b.txt", 0);
    fileRecord(files, ".\\empty", "", 0);
    fileRecord(files, shared, "pavo_finish_shared.txt", 1);
    fileRecord(files, fonts, "pavo_finish_face.ttf", 2);
    fileRecord(files, ".", "settings.reg", 4 | 8);
    fileRecord(files, ".", "selfreg.dll", 4);
    fileRecord(files, ".", "app.exe", 0);
    fileRecord(files, desktop, "Pavo Finish App.lnk", 0);
    fileRecord(files, ".", "common.txt", 0);
    fileRecord(files, commonDesktop, "Pavo Finish Common.lnk", 0);
    fileRecord(files, desktop, "Pavo Finish Kept.lnk", 0);   // the file stayed: only its shortcut
    Bytes shortcuts;
    // The byte before each folder is 1 for the subfolder of the new program group and 0 for
    // Startup and Start Menu.
    shortcuts.push_back(1);
    counted(shortcuts, group + "\\Sub");
    counted(shortcuts, "App.lnk");
    shortcuts.push_back(0);
    counted(shortcuts, startup);
    counted(shortcuts, "App.lnk");
    shortcuts.push_back(0);
    counted(shortcuts, startMenu);
    counted(shortcuts, "App.lnk");
    Bytes expected = uninstallerHead(p);
    // Eleven records although the package has ten items: the uninstaller has none, kept.txt is
    // represented by its link alone, and app.exe and common.txt each add a second record for their
    // desktop link.
    appendBytes(expected, section(LOG_INSTALLED_FILES, 11, files));
    appendBytes(expected, section(LOG_SHORTCUTS, 3, shortcuts));
    appendBytes(expected, p.registryList);
    appendBytes(expected, installedAt(app + "\\Uninstal.exe"));
    appendBytes(expected, completeEnd());
    EXPECT_EQ(toHex(readFile(app + "\\Uninstal.exe")), toHex(expected));

    // The shortcuts as the shell reads them back.
    struct LinkCase { std::string path, arguments, icon; int index; };
    const LinkCase links[] = {
        {group + "\\Sub\\App.lnk", "-g \"x y\"", app + "\\app.ico", 2},
        {startup + "\\App.lnk", "-g \"x y\"", app + "\\app.ico", 2},
        {startMenu + "\\App.lnk", "-g \"x y\"", app + "\\app.ico", 2},
        {desktop + "\\Pavo Finish App.lnk", "-d", app + "\\desk.ico", 0},
    };
    for (const LinkCase& l : links) {
        SCOPED_TRACE(l.path);
        LinkInfo info = readLink(l.path);
        EXPECT_TRUE(info.loaded);
        // The same file can be named in short or long form and in either case, so both sides are
        // brought to one form before comparing.
        EXPECT_EQ(lowerCase(longPath(info.target)), lowerCase(app + "\\app.exe"));
        EXPECT_EQ(info.arguments, l.arguments);
        EXPECT_EQ(lowerCase(info.workingFolder), lowerCase(app));
        EXPECT_EQ(info.iconFile, l.icon);
        EXPECT_EQ(info.iconIndex, l.index);
        EXPECT_EQ(info.showCommand, uint32_t(SW_SHOWNORMAL));
    }
    LinkInfo commonLink = readLink(commonDesktop + "\\Pavo Finish Common.lnk");
    EXPECT_TRUE(commonLink.loaded) << "ITEM_COMMON_DESKTOP on NT: the all-users desktop";
    EXPECT_EQ(commonLink.iconFile, "") << "no icon string and index 0: no icon location";
    LinkInfo keptLink = readLink(desktop + "\\Pavo Finish Kept.lnk");
    EXPECT_EQ(lowerCase(longPath(keptLink.target)), lowerCase(app + "\\kept.txt"));
    EXPECT_EQ(readFile(app + "\\kept.txt"), bytesOf("old"));

    // Self-registration: regedit merged the file (started, not waited for),
    // the library registered itself.
    std::string by;
    // The installer may end before regedit has written its value, so this looks every 50 ms for up
    // to 10 seconds. The unsigned subtraction stays right even if the tick counter wraps round
    // meanwhile.
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 10000; Sleep(50))
        if (readValue(HKEY_CURRENT_USER, std::string(TEST_KEY) + "\\Merged", "By", &by)) break;
    EXPECT_EQ(by.c_str(), std::string("regedit"));
    std::string registered;
    EXPECT_TRUE(readValue(HKEY_CURRENT_USER, TEST_KEY, "Registered", &registered));
    EXPECT_EQ(lowerCase(registered.c_str()), lowerCase(app + "\\selfreg.dll"));

    // The checks above are all EXPECT, which continue after a failure, so this is reached even
    // when one of them fails.
    cleanUp();
}

TEST_F(Finish, SecondInstallationAppendsToTheUninstaller) {
    Product first = product({uninstallerItem(), textItem("a.txt", "first")});
    ASSERT_EQ(install(first).exitCode, 0);
    Bytes afterFirst = readFile(app + "\\Uninstal.exe");

    Product second = product({uninstallerItem(), textItem("b.txt", "second")});
    second.options |= OPTION_APPEND_UNINSTALLER;
    // A different program on purpose: if the second installation replaced the file instead of
    // appending to it, the comparison would show these bytes.
    second.uninstaller = bytesOf("MZ a different program");
    ASSERT_EQ(install(second).exitCode, 0);
    // Drops the first installation's end header of 8 bytes; the new sections take its place and a
    // new end header follows them.
    Bytes expected(afterFirst.begin(), afterFirst.end() - 8);
    Bytes records;
    fileRecord(records, ".", "b.txt", 0);
    appendBytes(expected, section(LOG_INSTALLED_FILES, 1, records));
    appendBytes(expected, installedAt(app + "\\Uninstal.exe"));
    appendBytes(expected, completeEnd());
    EXPECT_EQ(toHex(readFile(app + "\\Uninstal.exe")), toHex(expected))
        << "the first sections stay, one end header closes the file";

    // An uninstaller whose log was never completed does not take a second log:
    // it is installed afresh, without one.
    Bytes broken = afterFirst;
    // Six bytes from the end is the third byte of the end header, the 2 in completeEnd(). Set to
    // 0, the log counts as incomplete.
    broken[broken.size() - 6] = 0;
    writeFile(app + "\\Uninstal.exe", broken);
    ASSERT_EQ(install(second).exitCode, 0);
    Bytes fresh = second.uninstaller;
    // The full data with its own end header, unlike uninstallerHead(), because no log follows
    // here.
    appendBytes(fresh, uninstallerData());
    EXPECT_EQ(toHex(readFile(app + "\\Uninstal.exe")), toHex(fresh));
}

TEST_F(Finish, RememberedFolderIsWhereTheNextInstallationStarts) {
    std::string key = std::string(TEST_KEY) + "\\Remembered";
    std::string ini = caseDir + "\\remember.ini";
    Product first = product({textItem("one.txt", "1")});
    first.options = OPTION_STORE_REGISTRY | OPTION_STORE_INI;
    first.rootKeyIndex = 7;   // any unknown root is the current user's
    first.registryKey = key;
    first.registryValue = "Folder";
    first.iniFile = ini;
    first.iniSection = "Paths";
    first.iniKey = "Folder";
    ASSERT_EQ(install(first).exitCode, 0);
    std::string stored;
    DWORD type = 0;
    ASSERT_TRUE(readValue(HKEY_CURRENT_USER, key, "Folder", &stored, &type));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(stored, app + std::string(1, '\0')) << "no final backslash, stored with its terminator";
    char fromIni[MAX_PATH];
    GetPrivateProfileStringA("Paths", "Folder", "", fromIni, MAX_PATH, ini.c_str());
    EXPECT_EQ(std::string(fromIni), app);
    EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, std::string(UNINSTALL) + PRODUCT, "DisplayName", nullptr))
        << "no uninstaller item, no uninstall entry";

    // The cases share what the first installation stored. Their products set no store options, so
    // the remembered folder stays the same throughout, and each file name contains the case name,
    // so a file from an earlier case cannot satisfy a later check.
    struct Case { const char* name; const char* defaultFolder; bool registry, iniOnly; std::string expected; };
    const Case cases[] = {
        {"from the registry value", "Other Folder", true, false, app},
        {"#parent# of the registry value", "#parent#", true, false, caseDir},
        {"from the INI entry", "Other Folder", false, true, app},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Product next = product({textItem(std::string("next ") + c.name + ".txt", "n")});
        next.destination = caseDir + "\\" + c.defaultFolder;
        // The placeholder has to be the whole destination, so the path put together above is
        // replaced. The remembered folder is caseDir\Program Folder, hence its parent caseDir is
        // expected.
        if (std::string(c.defaultFolder) == "#parent#") next.destination = "#parent#";
        // The value was stored with root index 7 and is found again with index 1, so both lead to
        // the current user's key.
        next.rootKeyIndex = 1;
        if (c.registry) {
            next.registryKey = key;
            next.registryValue = "Folder";
        }
        if (c.iniOnly) {
            next.iniFile = ini;
            next.iniSection = "Paths";
            next.iniKey = "Folder";
        }
        EXPECT_EQ(install(next).exitCode, 0);
        EXPECT_TRUE(fileExists(c.expected + "\\next " + c.name + ".txt"));
    }
}

// ---- Launching -------------------------------------------------------------

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(Finish, LaunchGroupsAtTheEndAndAtExit) {
    const std::string docKey = ".pavofinishdoc";
    const std::string typeKey = "PavoFinishDocument";
    // A null name sets a key's default value. The extension points to the type and the type holds
    // the open command, which names the viewer.exe that the package itself installs.
    setValue(HKEY_CLASSES_ROOT, docKey, nullptr, "PavoFinishDocument");
    setValue(HKEY_CLASSES_ROOT, typeKey + "\\shell\\open\\command", nullptr,
             "\"" + app + "\\viewer.exe\" \"%1\" --opened");
    Item document = textItem("read me.pavofinishdoc", "doc", ITEM_DOCUMENT | RUN_AT_END);
    // Never present on disk: its launch cannot succeed, yet the installer must still end with exit
    // code 0.
    Item absent = item("absent.exe", Bytes(), ITEM_NOT_COPIED | RUN_AT_END);
    Product p = product({program("at end.exe", RUN_AT_END, "end #InstallDir#"),
                         program("exit.exe", RUN_AT_EXIT, "exit"), program("request.exe", RUN_ON_REQUEST, "request"),
                         program("finish.exe", RUN_AT_FINISH_PAGE, "finish"),
                         program("later.exe", RUN_AT_END | ITEM_AFTER_RESTART, "later"),
                         item("viewer.exe", recorderImage()), document, absent});
    struct Case { const char* arguments; std::vector<std::string> started; };
    // finish.exe is in neither list, as the silent installation shows no finish page. /N takes
    // away only the program run on request. later.exe runs at once despite its after-restart flag,
    // because nothing here requires a restart.
    const Case cases[] = {
        {"", {"at end", "exit", "later", "request", "viewer"}},
        {"/N", {"at end", "exit", "later", "viewer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        DeleteFileA(recordFile.c_str());
        EXPECT_EQ(install(p, c.arguments).exitCode, 0);
        std::vector<std::string> lines = recordedLines(recordFile, c.started.size());
        std::vector<std::string> who;
        for (const std::string& line : lines) {
            // A recorded line is the command line, a bar and the current folder. The last bar is
            // the divider.
            size_t bar = line.rfind('|');
            ASSERT_NE(bar, std::string::npos);
            EXPECT_EQ(lowerCase(line.substr(bar + 1)), lowerCase(app)) << "started in the installation folder";
            std::string command = lowerCase(line.substr(0, bar));
            // The command holds the program path as well, so each mark is searched with a space
            // before it: in "exit.exe exit" only the argument matches. The at-end program is
            // recognised by the expanded #InstallDir# after "end", which also shows that the
            // placeholder was replaced.
            if (command.find("end z:") != std::string::npos || command.find("end " + lowerCase(app)) != std::string::npos)
                who.push_back("at end");
            else if (command.find(" exit") != std::string::npos) who.push_back("exit");
            else if (command.find(" request") != std::string::npos) who.push_back("request");
            else if (command.find(" finish") != std::string::npos) who.push_back("finish");
            else if (command.find(" later") != std::string::npos) who.push_back("later");
            else if (command.find("--opened") != std::string::npos) who.push_back("viewer");
            else who.push_back("? " + line);
        }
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
    struct Case { uint32_t waitFlag; std::vector<std::string> order; };
    // slow.exe leaves two lines and quick.exe one. With ITEM_WAIT both lines of slow.exe come
    // before quick.exe's; without it, the line of quick.exe comes first although it is second in
    // the item list.
    const Case cases[] = {
        {ITEM_WAIT, {"first", "end", "second"}},
        {0, {"second", "first", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitFlag ? "ITEM_WAIT" : "no wait");
        DeleteFileA(recordFile.c_str());
        Product p = product({program("slow.exe", RUN_AT_END | c.waitFlag, "first --sleep"),
                             program("quick.exe", RUN_AT_END, "second")});
        EXPECT_EQ(install(p).exitCode, 0);
        std::vector<std::string> order;
        // The line "end" is compared as a whole before the search for words, since it carries no
        // mark of its own.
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
        // SetUp() has already run once for the test; calling it again gives each case an empty
        // folder, no RunOnce values and no record file.
        SetUp();
        CreateDirectoryA(app.c_str(), nullptr);
        writeFile(app + "\\locked.txt", bytesOf("old"));
        writeFile(app + "\\selfreg.dll", bytesOf("old library"));
        Product p = product({textItem("locked.txt", "new"), item("selfreg.dll", libraryImage(), ITEM_SELF_REGISTER),
                             program("now.exe", RUN_AT_END, "now"), program("later.exe", RUN_AT_END | ITEM_AFTER_RESTART, "later"),
                             program("exit.exe", RUN_AT_EXIT, "exit"), program("request.exe", RUN_ON_REQUEST, "request")});
        Built built = build(p);
        std::string exe = write(built);
        RunResult r;
        {
            // Held open without sharing: both files can only be replaced at the restart.
            HANDLE locked = CreateFileA((app + "\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            HANDLE library = CreateFileA((app + "\\selfreg.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            r = runCommand("\"" + exe + "\" " + c.arguments, caseDir.c_str());
            CloseHandle(locked);
            CloseHandle(library);
        }
        EXPECT_EQ(r.exitCode, -2);
        ASSERT_EQ(r.restartPrompt.size(), 4u) << "the restart prompt was shown";
        EXPECT_EQ(r.restartPrompt[0], TITLE);
        EXPECT_EQ(r.restartPrompt[1], "Windows must restart now.") << "markup removed";
        EXPECT_EQ(r.restartPrompt[2], defaultButtonTexts()[6]);
        EXPECT_EQ(r.restartPrompt[3], defaultButtonTexts()[2]);
        // One for each locked file. Looking under the program folder alone keeps renames in the
        // temporary folder out of the count.
        EXPECT_EQ(pendingRenamesUnder(app, false).size(), 2u);

        // Only the item without the after-restart flag ran now; nothing at exit.
        std::vector<std::string> now = recordedLines(recordFile, 1, 3000);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_NE(now[0].find(" now"), std::string::npos);

        auto values = runOnceValues();
        // Two entries in this order: the library is registered first, as its new file is in place
        // only after the restart, then the installer's copy starts the remaining programs.
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0].first, "MirelLaunch000");
        // rfind from position 0 tests whether the text begins with this prefix. The prefix is 12
        // characters long, which is why the path is taken from position 12 below.
        EXPECT_EQ(values[0].second.rfind("regsvr32 /s ", 0), 0u) << values[0].second;
        EXPECT_EQ(lowerCase(longPath(values[0].second.substr(12))), lowerCase(app + "\\selfreg.dll"));
        EXPECT_EQ(values[1].first, "MirelLaunch001");
        std::string copy = tempDir + "\\_inst1.exe";
        // The path is quoted because the temporary folder has a space in its name. /N is passed
        // on, otherwise the program run on request would start after the restart in spite of it.
        EXPECT_EQ(values[1].second, "\"" + copy + "\" /B1 /DEL" + (c.requestRuns ? "" : " /N"));
        Bytes head(built.volumes[0].begin(), built.volumes[0].begin() + built.dataAreaStart);
        EXPECT_TRUE(readFile(copy) == head) << "the copy is the installer up to its data area";

        // The run after the restart: the copy with its own command line.
        DeleteFileA(recordFile.c_str());
        clearRunOnce();
        RunResult after = runCommand(values[1].second, caseDir.c_str());
        EXPECT_EQ(after.exitCode, 0);
        EXPECT_TRUE(after.boxes.empty());
        std::vector<std::string> lines = recordedLines(recordFile, c.requestRuns ? 3 : 2);
        std::vector<std::string> who;
        // The words are searched with their leading space, so that they match an argument and not
        // a file name; name + 1 then skips the space.
        for (const std::string& line : lines)
            for (const char* name : {" now", " later", " exit", " request"})
                if (line.find(name) != std::string::npos) who.push_back(name + 1);
        std::vector<std::string> expected = {"exit", "later"};
        if (c.requestRuns) expected.push_back("request");
        EXPECT_EQ(sorted(who), expected);
        bool deletesItself = false;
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
    // The same folder seen by its host path. The test writes the files through this path and
    // starts the installer as D:\setup.exe, so that it finds itself on a CD-ROM.
    std::string cd = hostToWine(std::string(session) + "/cd");
    ASSERT_EQ(GetDriveTypeA("D:\\"), UINT(DRIVE_CDROM)) << "the session maps D: as a CD-ROM";
    std::string big(5000, 'v');
    Product p = product({textItem("first.txt", "first"), textItem("second.txt", big)});
    // Only a package with a wizard asks for a missing volume; a silent one
    // has nobody to ask.
    p.silent = false;
    // Only 40 bytes of item data stay in the first volume, so the copy must ask for the second.
    // The check for two volumes makes sure that the packed data really exceeds that.
    Built built = build(p, 40);
    ASSERT_EQ(built.volumes.size(), 2u);
    writeFile(cd + "\\setup.exe", built.volumes[0]);
    // A second volume left by an earlier run would be found at once, and the request for the disk
    // would not appear.
    DeleteFileA((cd + "\\setup.D01").c_str());

    RunResult r = runCommand("\"D:\\setup.exe\" /N", caseDir.c_str());
    EXPECT_EQ(r.exitCode, 0) << "handed over";
    // The first process ends while its copy is still at work, so the copy has to be looked up by
    // name and followed through a handle of its own.
    DWORD pid = findProcess("_inst1.exe", 10000);
    ASSERT_NE(pid, 0u) << "the temporary copy runs";
    HANDLE copy = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    ASSERT_NE(copy, nullptr);
    // Yes, create the destination. The second volume is missing: the copy
    // asks for it; it appears, OK.
    RunResult run = driveProcess(copy, pid, [&](const std::string& box) {
        if (box.find("insert disk") == std::string::npos) return IDYES;
        // Written before the answer is returned, because after OK the copy looks for the volume
        // again. If it were still missing, the request would not be settled and the count of two
        // boxes would not hold.
        writeFile(cd + "\\setup.D01", built.volumes[1]);
        return IDOK;
    });
    CloseHandle(copy);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.boxes.size(), 2u);
    // The second box names the number of the volume it wants.
    EXPECT_NE(run.boxes[1].find("2"), std::string::npos) << run.boxes[1];
    EXPECT_EQ(readFile(app + "\\first.txt"), bytesOf("first"));
    EXPECT_EQ(readFile(app + "\\second.txt"), bytesOf(big));
    // The temporary copy ends where the data area begins; the item data is read from the disk
    // volumes.
    Bytes head(built.volumes[0].begin(), built.volumes[0].begin() + built.dataAreaStart);
    EXPECT_TRUE(readFile(tempDir + "\\_inst1.exe") == head);
    bool deletesItself = false;
    for (const std::string& pair : pendingRenamesUnder(tempDir, false))
        deletesItself |= lowerCase(pair).find("_inst1.exe|") != std::string::npos;
    EXPECT_TRUE(deletesItself);
    // The mapped CD folder belongs to the session and not to the case folder, so SetUp() would not
    // clear these files.
    DeleteFileA((cd + "\\setup.exe").c_str());
    DeleteFileA((cd + "\\setup.D01").c_str());
}

}  // namespace
