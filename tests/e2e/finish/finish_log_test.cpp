// Silent installers built per case and run under Wine: the uninstall log's
// bytes, the shortcuts as the shell reads them back, self-registration, the
// uninstall entry, and the folder remembered for the next installation.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/finish/finish_product.h"

namespace {

using namespace finish_e2e;

// ---- Uninstall log ---------------------------------------------------------

TEST_F(Finish, LogOfTheWorkedExample) {
    // The smallest product with a log: the uninstaller and one library. The whole file is
    // compared, program and log together, so a single extra or missing byte fails the test.
    TestProduct p = product({uninstallerItem(), textItem("a.dll", "library")});
    Outcome r = install(p);
    EXPECT_EQ(r.exitCode, 0);
    Bytes expected = uninstallerHead(p);
    // The section is spelled out byte by byte instead of being built with section and fileRecord.
    // The other tests rely on those helpers, and this one ties the format to fixed bytes.
    Bytes log = {0x35, 0x12, 0, 0, 0x0F, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x2E, 5, 0, 'a', '.', 'd', 'l', 'l', 0};
    appendBytes(expected, log);
    appendBytes(expected, madeFolders({app}));
    appendBytes(expected, installedAt(app + "\\Uninstal.exe"));
    appendBytes(expected, completeEnd());
    Bytes actual = readFile(app + "\\Uninstal.exe");
    // Comparing hexadecimal text makes a mismatch readable in the test's output.
    EXPECT_EQ(toHex(actual), toHex(expected));

    std::string name, command;
    ASSERT_TRUE(readValue(HKEY_LOCAL_MACHINE, std::string(UNINSTALL) + PRODUCT, "DisplayName", &name));
    EXPECT_EQ(name.c_str(), std::string(PRODUCT));
    ASSERT_TRUE(readValue(HKEY_LOCAL_MACHINE, std::string(UNINSTALL) + PRODUCT, "UninstallString", &command));
    EXPECT_EQ(command.c_str(), "\"" + app + "\\Uninstal.exe\"") << "a path with a space is quoted";
}

// setup.exe with a file of 4 GiB - 1 that it keeps (only-if-absent, there as a
// sparse file): EstimatedSize counts it as 4194304 KB, in 64 bits.
TEST_F(Finish, EstimatedSizeCountsAFileOfFourGibibytesLessOne) {
    CreateDirectoryA(app.c_str(), nullptr);
    std::string bigPath = app + "\\big.bin";
    HANDLE big = CreateFileA(bigPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(big, INVALID_HANDLE_VALUE);
    LONG high = 0;
    // The low word is -1 when read as a signed number. Passing a high word of 0 makes the pair a
    // 64-bit position of 4294967295; without it, the call would take the distance as one byte
    // backwards.
    SetFilePointer(big, LONG(0xFFFFFFFFu), &high, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(big));
    CloseHandle(big);
    // The item carries no content but claims the full size. As the file is already there, its
    // stream is never needed and only the claim counts.
    TestItem kept = textItem("big.bin", "", ITEM_ONLY_IF_ABSENT);
    kept.claimedSize = 0xFFFFFFFFu;
    TestProduct p = product({uninstallerItem(), kept, textItem("a.txt", "a")});
    SoftwareEntrySpec entry;
    SoftwareValueSpec size;
    size.kind = SOFTWARE_SIZE;
    size.name = "EstimatedSize";
    entry.values.push_back(size);
    p.softwareEntry = buildSoftwareEntry(entry);
    EXPECT_EQ(install(p).exitCode, 0);
    // 4294967295 bytes round up to 4194304 KB. Done in 32 bits, adding 1023 before the division
    // would wrap to 1022 and give 0 KB. The one-byte a.txt adds at least 1 more, and the upper
    // limit leaves room for the small uninstaller.
    DWORD kb = readDword(HKEY_LOCAL_MACHINE, std::string(UNINSTALL) + PRODUCT, "EstimatedSize");
    EXPECT_GE(kb, 4194304u + 1) << "the big file and a.txt";
    EXPECT_LT(kb, 4194304u + 64) << "and the uninstaller";
    DeleteFileA(bigPath.c_str());
}

// A TrueType header with only a naming table giving the Macintosh full name.
Bytes fontFile(const std::string& macName) {
    // Numbers in a TrueType file are stored with the high byte first, the reverse of the
    // processor's order.
    auto be16 = [](Bytes& b, unsigned v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); };
    Bytes f = {0, 1, 0, 0};
    be16(f, 1); be16(f, 16); be16(f, 0); be16(f, 0);
    // The naming table starts at 28, which is the 12-byte header plus one table record of 16
    // bytes.
    f.insert(f.end(), {'n', 'a', 'm', 'e', 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 0});
    // The length is given because the text begins with a zero byte. Built from the bare literal,
    // the string would be empty.
    const std::string windowsName("\0W\0i\0n", 6);
    // The texts start 30 bytes into the table, after its 6-byte head and two records of 12 bytes
    // each.
    be16(f, 0); be16(f, 2); be16(f, 6 + 24);
    be16(f, 3); be16(f, 1); be16(f, 0x409); be16(f, 4); be16(f, unsigned(windowsName.size())); be16(f, 0);
    // The Macintosh text is stored behind the Windows one, so its offset is 6, the length of "Win"
    // in two-byte characters. The two names differ, so it is visible which of them was used.
    be16(f, 1); be16(f, 0); be16(f, 0); be16(f, 4); be16(f, unsigned(macName.size()));
    be16(f, unsigned(windowsName.size()));
    f.insert(f.end(), windowsName.begin(), windowsName.end());
    f.insert(f.end(), macName.begin(), macName.end());
    return f;
}

TEST_F(Finish, LogAndShortcutsOfAFullProduct) {
    const char* fontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    // A per-machine product's groups are every user's: the common Start menu.
    std::string programs = specialFolder(CSIDL_COMMON_PROGRAMS), startup = specialFolder(CSIDL_COMMON_STARTUP),
                startMenu = specialFolder(CSIDL_COMMON_STARTMENU), desktop = specialFolder(CSIDL_DESKTOPDIRECTORY),
                commonDesktop = specialFolder(CSIDL_COMMON_DESKTOPDIRECTORY), fonts = specialFolder(CSIDL_FONTS);
    std::string shared = sharedFolder("pavo_finish_shared.txt", app);
    std::string group = programs + "\\Pavo Finish Test";
    // This runs before the test as well as after it. A group folder left by a broken run would not
    // be made again and would then be missing from the log's list of made folders.
    auto cleanUp = [&]() {
        for (const std::string& link : {desktop + "\\Pavo Finish App.lnk", desktop + "\\Pavo Finish Kept.lnk",
                                        commonDesktop + "\\Pavo Finish Common.lnk", startup + "\\App.lnk",
                                        startMenu + "\\App.lnk"})
            DeleteFileA(link.c_str());
        removeTree(group);
        DeleteFileA((shared + "\\pavo_finish_shared.txt").c_str());
        deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, shared + "\\pavo_finish_shared.txt");
        deleteValue(HKEY_LOCAL_MACHINE, fontsKey, "Pavo Finish Face (TrueType)");
        // The font is released before its file is deleted, since a loaded font can keep the file
        // in use.
        RemoveFontResourceA((fonts + "\\pavo_finish_face.ttf").c_str());
        DeleteFileA((fonts + "\\pavo_finish_face.ttf").c_str());
    };
    cleanUp();

    TestItem appItem = testItem("app.exe", recorderImage());
    appItem.iconIndex = 2;
    // The second string lists the groups, separated by semicolons: a folder below Programs, the
    // Startup folder and the Start menu itself. The semicolon at the end adds no fourth shortcut.
    // The later strings give the desktop shortcut its own name, arguments and icon.
    appItem.strings = {"app.exe", "Pavo Finish Test\\Sub;#Startup#;#Start Menu#;", "App.lnk", "-g \"x y\"",
                       "app.ico", "Pavo Finish App.lnk", "-d", "desk.ico"};
    TestItem common = textItem("common.txt", "common", ITEM_COMMON_DESKTOP);
    // The list is lengthened first so that the index for the shortcut's name lies inside it.
    common.strings.resize(9);
    common.strings[ITEM_DESKTOP_SHORTCUT_NAME] = "Pavo Finish Common.lnk";
    TestItem kept = textItem("kept.txt", "new", ITEM_ONLY_IF_ABSENT);
    kept.strings.resize(9);
    kept.strings[ITEM_DESKTOP_SHORTCUT_NAME] = "Pavo Finish Kept.lnk";
    TestItem reg = textItem("settings.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\PavoFinishTest\\Merged]\r\n"
                                        "\"By\"=\"regedit\"\r\n",
                        ITEM_SELF_REGISTER | ITEM_MEASURE_EXISTING);
    TestItem library = testItem("selfreg.dll", libraryImage(), ITEM_SELF_REGISTER);
    // The log lists files in the order of these items, so moving one here means moving its record
    // below.
    TestProduct p = product({uninstallerItem(), textItem("sub\\dir\\b.txt", "below"),
                             textItem("empty\\", "", ITEM_FOLDER),
                             testItem("pavo_finish_shared.txt", bytesOf("shared"), ITEM_SHARED, DEST_SHARED),
                             testItem("pavo_finish_face.ttf", fontFile("Pavo Finish Face"), 0, DEST_FONTS), reg, library,
                             appItem, common, kept});
    // A registry list as the packager prepares it, copied as it stands.
    appendU16(p.registryList, LOG_REGISTRY_KEY);
    appendU16(p.registryList, 0);
    // The size covers what follows it: a count of 4 bytes, a root key of 4, a text length of 2 and
    // the three letters of "Key", 13 in all.
    appendU32(p.registryList, 4 + 4 + 2 + 3);
    appendU32(p.registryList, 1);
    appendU32(p.registryList, 0x80000002);
    counted(p.registryList, "Key");

    CreateDirectoryA(app.c_str(), nullptr);
    // With an older file in place, the item that installs only if absent is left out, but its
    // desktop shortcut is still made.
    writeFile(app + "\\kept.txt", bytesOf("old"));
    Outcome r = install(p);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.boxes.empty());

    Bytes files;
    // Paths inside the destination are written relative to it, starting with a dot, and all others
    // in full. The last argument holds flags: 1 for a shared file, 2 for a font, 4 for
    // self-registration and 8 for measuring an existing file.
    fileRecord(files, ".\\sub\\dir", "b.txt", 0);
    fileRecord(files, ".\\empty", "", 0);
    fileRecord(files, shared, "pavo_finish_shared.txt", 1);
    fileRecord(files, fonts, "pavo_finish_face.ttf", 2);
    fileRecord(files, ".", "settings.reg", 4 | 8);
    fileRecord(files, ".", "selfreg.dll", 4);
    fileRecord(files, ".", "app.exe", 0);
    // A desktop shortcut is recorded as a file of its own, directly after the file it belongs to.
    // That is how eleven records come from fewer items.
    fileRecord(files, desktop, "Pavo Finish App.lnk", 0);
    fileRecord(files, ".", "common.txt", 0);
    fileRecord(files, commonDesktop, "Pavo Finish Common.lnk", 0);
    fileRecord(files, desktop, "Pavo Finish Kept.lnk", 0);   // the file stayed: only its shortcut
    Bytes shortcuts;
    // The leading byte is 1 for the group the product names itself and 0 for the two folders that
    // belong to the system.
    shortcuts.push_back(1);
    counted(shortcuts, group + "\\Sub");
    counted(shortcuts, "App.lnk");
    shortcuts.push_back(0);
    counted(shortcuts, startup);
    counted(shortcuts, "App.lnk");
    shortcuts.push_back(0);
    counted(shortcuts, startMenu);
    counted(shortcuts, "App.lnk");
    // The order of the sections is fixed: files, shortcuts, the registry list, made folders, the
    // uninstaller's place and the end.
    Bytes expected = uninstallerHead(p);
    appendBytes(expected, section(LOG_INSTALLED_FILES, 11, files));
    appendBytes(expected, section(LOG_SHORTCUTS, 3, shortcuts));
    appendBytes(expected, p.registryList);
    // The folders it made, the newest first; the destination was there before.
    appendBytes(expected, madeFolders({group + "\\Sub", group, app + "\\empty", app + "\\sub\\dir", app + "\\sub"}));
    appendBytes(expected, installedAt(app + "\\Uninstal.exe"));
    appendBytes(expected, completeEnd());
    EXPECT_EQ(toHex(readFile(app + "\\Uninstal.exe")), toHex(expected));

    // The shortcuts as the shell reads them back.
    struct LinkCase { std::string path, arguments, icon; int index; };
    // The three group shortcuts share the item's arguments, icon and index 2. The desktop shortcut
    // has its own arguments and icon, and its index is 0. An icon given without a folder is looked
    // for in the destination.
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
        // The shell may return a short 8.3 path, so both sides are compared in their long form and
        // in lower case.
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
    // The loop looks every 50 ms for up to 10 seconds and stops at the first success. The unsigned
    // difference stays right even when the tick counter wraps around to zero.
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 10000; Sleep(50))
        if (readValue(HKEY_CURRENT_USER, std::string(TEST_KEY) + "\\Merged", "By", &by)) break;
    EXPECT_EQ(by.c_str(), std::string("regedit"));
    std::string registered;
    EXPECT_TRUE(readValue(HKEY_CURRENT_USER, TEST_KEY, "Registered", &registered));
    EXPECT_EQ(lowerCase(registered.c_str()), lowerCase(app + "\\selfreg.dll"));

    cleanUp();
}

// Appending or not, the uninstaller the package carries takes the place of
// the one there, with the earlier installations' sections before its own.
TEST_F(Finish, AnInstallationOverAnotherKeepsItsLog) {
    TestProduct first = product({uninstallerItem(), textItem("a.txt", "first")});
    ASSERT_EQ(install(first).exitCode, 0);
    Bytes afterFirst = readFile(app + "\\Uninstal.exe");
    Bytes head = uninstallerHead(first);
    // The slice taken further down runs from the end of the head to 8 bytes before the end of the
    // file, so the file has to be longer than both together.
    ASSERT_GT(afterFirst.size(), head.size() + 8);

    TestProduct second = product({uninstallerItem(), textItem("b.txt", "second")});
    second.language.options |= OPTION_APPEND_UNINSTALLER;
    // A different program makes it visible which one ends up in the file: the old one staying in
    // place would fail the comparison.
    second.uninstaller = bytesOf("MZ a different program");
    Bytes records;
    fileRecord(records, ".", "b.txt", 0);
    Bytes own = section(LOG_INSTALLED_FILES, 1, records);
    // The destination exists by now, so the second installation makes no folder and its list is
    // empty.
    appendBytes(own, madeFolders({}));
    appendBytes(own, installedAt(app + "\\Uninstal.exe"));
    appendBytes(own, completeEnd());
    for (bool append : {true, false}) {
        SCOPED_TRACE(append ? "appending" : "not appending");
        if (!append) second.language.options &= ~OPTION_APPEND_UNINSTALLER;
        // Each pass starts from the state after the first installation. Without this, the second
        // pass would also carry the log written by the first pass.
        writeFile(app + "\\Uninstal.exe", afterFirst);
        ASSERT_EQ(install(second).exitCode, 0);
        Bytes expected = uninstallerHead(second);
        // What is carried over is the earlier log without the old program and without its last 8
        // bytes. The new sections follow directly, and the one end in own closes the whole log.
        expected.insert(expected.end(), afterFirst.begin() + long(head.size()), afterFirst.end() - 8);
        appendBytes(expected, own);
        EXPECT_EQ(toHex(readFile(app + "\\Uninstal.exe")), toHex(expected));
    }

    // An uninstaller whose log was never completed has nothing to carry: the
    // new one holds this installation's log alone.
    Bytes broken = afterFirst;
    // The third of the file's last 8 bytes is cleared, which is enough for the log to count as
    // unfinished.
    broken[broken.size() - 6] = 0;
    writeFile(app + "\\Uninstal.exe", broken);
    ASSERT_EQ(install(second).exitCode, 0);
    Bytes fresh = uninstallerHead(second);
    appendBytes(fresh, own);
    EXPECT_EQ(toHex(readFile(app + "\\Uninstal.exe")), toHex(fresh));
}

TEST_F(Finish, RememberedFolderIsWhereTheNextInstallationStarts) {
    std::string key = std::string(TEST_KEY) + "\\Remembered";
    // The product's own INI file, which Windows keeps in its folder (in the prefix).
    std::string ini = "pavo_finish_remember.ini";
    TestProduct first = product({textItem("one.txt", "1")});
    // The folder is stored in two places at once, so that the cases below can each read it back
    // from one of them.
    first.language.options = OPTION_STORE_REGISTRY | OPTION_STORE_INI;
    first.language.rootKeyIndex = 7;   // any unknown root is the current user's
    first.language.registryKey = key;
    first.language.registryValue = "Folder";
    first.language.iniFile = ini;
    first.language.iniSection = "Paths";
    first.language.iniKey = "Folder";
    ASSERT_EQ(install(first).exitCode, 0);
    std::string stored;
    DWORD type = 0;
    ASSERT_TRUE(readValue(HKEY_CURRENT_USER, key, "Folder", &stored, &type));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(stored, app + std::string(1, '\0')) << "no final backslash, stored with its terminator";
    char fromIni[MAX_PATH];
    // The default is empty, so a missing entry gives an empty text and fails the comparison
    // instead of passing unnoticed.
    GetPrivateProfileStringA("Paths", "Folder", "", fromIni, MAX_PATH, ini.c_str());
    EXPECT_EQ(std::string(fromIni), app);
    EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, std::string(UNINSTALL) + PRODUCT, "DisplayName", nullptr))
        << "no uninstaller item, no uninstall entry";

    struct Case { const char* name; const char* defaultFolder; bool registry, iniOnly; std::string expected; };
    // Each row names one source. In the second, the remembered folder is the program folder, so
    // its parent is the case folder.
    const Case cases[] = {
        {"from the registry value", "Other Folder", true, false, app},
        {"#parent# of the registry value", "#parent#", true, false, caseDir},
        {"from the INI entry", "Other Folder", false, true, app},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is named after the case, so a file from an earlier round cannot pass for this
        // one.
        TestProduct next = product({textItem(std::string("next ") + c.name + ".txt", "n")});
        // For the first and third rows this is a folder that must not be used, because the
        // remembered one takes precedence. The row with #parent# needs the word alone, without a
        // folder before it, so the next line replaces the path.
        next.language.defaultDirectory = caseDir + "\\" + c.defaultFolder;
        if (std::string(c.defaultFolder) == "#parent#") next.language.defaultDirectory = "#parent#";
        // With this index the registry rows have to find the value that index 7 stored under the
        // current user.
        next.language.rootKeyIndex = 1;
        if (c.registry) {
            next.language.registryKey = key;
            next.language.registryValue = "Folder";
        }
        if (c.iniOnly) {
            next.language.iniFile = ini;
            next.language.iniSection = "Paths";
            next.language.iniKey = "Folder";
        }
        EXPECT_EQ(install(next).exitCode, 0);
        EXPECT_TRUE(fileExists(c.expected + "\\next " + c.name + ".txt"));
    }
    // A call with all names null makes Windows let go of any cached copy of the INI file, so that
    // it is not written back after the deletion below.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    DeleteFileA((std::string(windows) + "\\" + ini).c_str());
}

}  // namespace
