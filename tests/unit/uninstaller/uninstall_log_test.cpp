// The log reader: a chain the tool and the installer wrote reads back record
// for record; a damaged or hostile one is refused as a whole.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "format/uninstall_log.h"
#include "tests/support/portable/log_fixture.h"

namespace {

using namespace fixture;

// A LogText is a start and a length with no terminating NUL, so the length has to be passed along.
std::string str(LogText t) { return std::string(t.at, t.length); }
// The result points into `s` and is valid only as long as `s` is; passing a temporary works within
// one call expression. The length is 16 bits wide, so longer strings would be cut.
LogText text(const std::string& s) { return LogText{s.data(), uint16_t(s.size())}; }

// The chain of one installation with every section, and a second one appended.
Bytes sampleChain(bool second = false) {
    // The stream holds the texts and the uninstaller's place below the installation folder. It
    // must come first in a chain: one that begins with a files section is refused with
    // LOG_BAD_TEXTS.
    Bytes chain = dataStream("bin\\Uninstal.exe");
    // An entry is folder, name and attributes. An empty name makes it a record of the folder
    // itself, as with .\logs.
    Bytes one = filesSection({{".", "app.exe", 0},
                              {".\\data", "a.txt", 0},
                              {".\\logs", "", 0},
                              {"C:\\WINDOWS\\SYSTEM", "shared.dll", LOG_FILE_SHARED | LOG_FILE_SELF_REGISTER},
                              {"C:\\WINDOWS\\Fonts", "test.ttf", LOG_FILE_FONT}});
    appendBytes(one, shortcutSection({{1, "C:\\Start Menu\\Programs\\Company\\Product", "App.lnk"}}));
    appendBytes(one, registryHeader());
    // 0x80000002 is HKEY_LOCAL_MACHINE and 0x80000001 HKEY_CURRENT_USER, the numbers Windows gives
    // these roots.
    appendBytes(one, deleteKey(0x80000002, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Product"));
    appendBytes(one, deleteValue(0x80000001, "Software\\Company\\Product", "InstallDir", 2));
    // The inner folder comes before the one around it, the order in which emptied folders can be
    // removed.
    appendBytes(one, createdFolders({"C:\\Program Files\\Company\\Product", "C:\\Program Files\\Company"}));
    appendInstallation(chain, one);
    // The second installation has a files section alone, which gives the reader a case where
    // shortcuts, registry and made folders are absent.
    if (second) appendInstallation(chain, filesSection({{".", "extra.txt", 0}}));
    return chain;
}

TEST(UninstallLog, ReadsBackWhatTheToolAndTheInstallerWrote) {
    Bytes chain = sampleChain(true);
    UninstallLog log;
    ASSERT_EQ(LOG_OK, readUninstallLog(chain.data(), chain.size(), &log));
    EXPECT_EQ("Test Uninstall", str(log.texts[LOG_TEXT_CAPTION]));
    EXPECT_EQ("Finishing...", str(log.texts[LOG_TEXT_PROGRESS_FINISHING]));
    EXPECT_EQ("bin\\Uninstal.exe", str(log.uninstallerPlace));
    EXPECT_TRUE(log.relativeRecords);
    // Stops the test here, because both installations are indexed below.
    ASSERT_EQ(2, log.installationCount);

    const LogInstallation& first = log.installations[0];
    EXPECT_EQ(5u, first.files.count);
    // A section is held as its start, size and count, and its entries are decoded one at a time
    // through a cursor. The next... functions return false at the end.
    ByteCursor c = makeCursor(first.files.at, first.files.size);
    LogFileEntry e;
    std::vector<std::string> seen;
    while (nextFileEntry(c, e)) seen.push_back(str(e.folder) + "|" + str(e.name) + "|" + std::to_string(e.attributes));
    // The attributes read back as bits: shared together with self-registering gives 5, and a font
    // gives 2.
    EXPECT_EQ((std::vector<std::string>{".|app.exe|0", ".\\data|a.txt|0", ".\\logs||0", "C:\\WINDOWS\\SYSTEM|shared.dll|5",
                                        "C:\\WINDOWS\\Fonts|test.ttf|2"}),
              seen);

    c = makeCursor(first.shortcuts.at, first.shortcuts.size);
    LogShortcut s;
    ASSERT_TRUE(nextShortcut(c, s));
    EXPECT_EQ(1, s.depth);
    EXPECT_EQ("App.lnk", str(s.name));
    EXPECT_FALSE(nextShortcut(c, s));

    // The registry header adds nothing to the count: the two actions are the deleted key and the
    // deleted value.
    EXPECT_EQ(2u, first.registry.count);
    c = makeCursor(first.registry.at, first.registry.size);
    LogRegistryAction a;
    ASSERT_TRUE(nextRegistryAction(c, a));
    EXPECT_EQ(LOG_DELETE_KEY, a.action);
    EXPECT_EQ(0x80000002u, a.root);
    ASSERT_TRUE(nextRegistryAction(c, a));
    EXPECT_EQ(LOG_DELETE_VALUE, a.action);
    EXPECT_EQ("InstallDir", str(a.value));
    EXPECT_EQ(2u, a.depth);
    EXPECT_FALSE(nextRegistryAction(c, a));

    // This flag tells a log without the made-folders record from one that has it; the count alone
    // could not.
    ASSERT_TRUE(first.foldersLogged);
    EXPECT_EQ(2u, first.createdFolders.count);
    c = makeCursor(first.createdFolders.at, first.createdFolders.size);
    LogText folder;
    ASSERT_TRUE(nextCreatedFolder(c, folder));
    EXPECT_EQ("C:\\Program Files\\Company\\Product", str(folder));
    ASSERT_TRUE(nextCreatedFolder(c, folder));
    EXPECT_EQ("C:\\Program Files\\Company", str(folder));
    EXPECT_FALSE(nextCreatedFolder(c, folder));
    // A log from before the record: its installation folder keeps its old meaning.
    EXPECT_FALSE(log.installations[1].foldersLogged);

    // sampleChain passes no path, so this is the one appendInstallation puts in by itself.
    EXPECT_EQ("C:\\Program Files\\Test\\Uninstal.exe", str(first.installedAt));
    EXPECT_EQ(1u, log.installations[1].files.count);
    EXPECT_EQ(0u, log.installations[1].shortcuts.count);
    EXPECT_EQ(0u, log.installations[1].registry.count);
}

TEST(UninstallLog, EveryTruncationIsRefused) {
    Bytes chain = sampleChain(true);
    // Tries each length from 0 to one byte short of the whole. With two installations in the
    // chain, cuts behind the first are covered too: one intact installation does not make up for a
    // missing end.
    for (size_t n = 0; n < chain.size(); ++n) {
        UninstallLog log;
        EXPECT_NE(LOG_OK, readUninstallLog(chain.data(), n, &log)) << "cut at " << n;
    }
}

// The tool's data stream alone, or a log that an installation never finished.
TEST(UninstallLog, NoCompletedInstallationIsNotALog) {
    Bytes stream = dataStream();
    UninstallLog log;
    EXPECT_EQ(LOG_NOT_COMPLETE, readUninstallLog(stream.data(), stream.size(), &log));
    EXPECT_TRUE(log.textsRead);   // the invalid-log text can still be shown
    Bytes chain = sampleChain();
    // The last 8 bytes are the end header: two for the type, two for the flags, four for the
    // length. Six bytes from the end is therefore the low byte of the flags.
    chain[chain.size() - 6] = 0;   // end header flags 2 -> 0
    EXPECT_EQ(LOG_NOT_COMPLETE, readUninstallLog(chain.data(), chain.size(), &log));
}

// `make` is a plain function pointer, which a lambda without captures converts to, so a chain is
// built when its case runs. `expected` is the exact result, so a chain refused for a different
// kind of reason fails the test.
struct Damage {
    const char* name;
    Bytes (*make)();
    int expected;
};

// Puts the sections into an otherwise complete installation, including the uninstaller's path
// after them. Cases that change that path or what follows it call appendInstallation themselves
// with an empty path, which leaves the record out.
Bytes withSections(const Bytes& sections) {
    Bytes chain = dataStream();
    appendInstallation(chain, sections);
    return chain;
}

// Cases that patch bytes rely on the record layout: type in bytes 0 and 1, flags in 2 and 3,
// length in 4 to 7, low byte first, and the body from byte 8. The order cases pin down that files
// come first, made folders after the registry, and the uninstaller's path after those.
const Damage damages[] = {
    {"bytes after the end header", [] { Bytes c = sampleChain(); c.push_back(0); return c; }, LOG_BAD_RECORD},
    {"end header with a length", [] { Bytes c = sampleChain(); c[c.size() - 4] = 1; return c; }, LOG_BAD_RECORD},
    {"unknown record", [] { return withSections(record(0x123D, {})); }, LOG_BAD_RECORD},
    {"made folders before the files", [] { return withSections(createdFolders({"C:\\A"})); }, LOG_BAD_RECORD},
    {"made folders twice", [] {
         Bytes s = filesSection({{".", "a", 0}});
         appendBytes(s, createdFolders({"C:\\A"}));
         appendBytes(s, createdFolders({"C:\\B"}));
         return withSections(s); }, LOG_BAD_RECORD},
    {"registry after the made folders", [] {
         Bytes s = filesSection({{".", "a", 0}});
         appendBytes(s, createdFolders({"C:\\A"}));
         appendBytes(s, registryHeader());
         return withSections(s); }, LOG_BAD_RECORD},
    {"made folder relative", [] {
         // A made folder must be an absolute path, although a file's folder may be relative.
         Bytes s = filesSection({{".", "a", 0}});
         appendBytes(s, createdFolders({".\\sub"}));
         return withSections(s); }, LOG_BAD_PATH},
    {"made folder a drive root", [] {
         // classifyLogFolder takes "C:" as absolute, since a file may lie directly in a drive's
         // root, so a folder to be removed needs this further check.
         Bytes s = filesSection({{".", "a", 0}});
         appendBytes(s, createdFolders({"C:"}));
         return withSections(s); }, LOG_BAD_PATH},
    {"made folder a share", [] {
         Bytes s = filesSection({{".", "a", 0}});
         appendBytes(s, createdFolders({"\\\\server\\share"}));
         return withSections(s); }, LOG_BAD_PATH},
    {"made folder leaving by ..", [] {
         // The path starts inside C:\A but ends up at C:\Windows, so a .. is refused even in an
         // absolute path.
         Bytes s = filesSection({{".", "a", 0}});
         appendBytes(s, createdFolders({"C:\\A\\..\\Windows"}));
         return withSections(s); }, LOG_BAD_PATH},
    {"made folders counted beyond their strings", [] {
         Bytes s = filesSection({{".", "a", 0}});
         Bytes f = createdFolders({"C:\\A"});
         // Byte 8 is the low byte of the count: the record now claims two folders but carries one
         // string.
         f[8] = 2;
         appendBytes(s, f);
         return withSections(s); }, LOG_BAD_PATH},
    {"padding before the files", [] { return withSections(record(LOG_PADDING, {0, 0})); }, LOG_BAD_RECORD},
    {"padding before the uninstaller's path", [] {
         Bytes s = filesSection({{".", "a", 0}});
         // withSections adds the uninstaller's path after this, so the padding stands too early.
         appendBytes(s, record(LOG_PADDING, {0, 0}));
         return withSections(s); }, LOG_BAD_RECORD},
    {"padding of 8 bytes", [] {
         Bytes c = dataStream();
         appendInstallation(c, filesSection({{".", "a", 0}}), "");
         // Takes off the 8-byte end header so that more records can go before a new one.
         c.resize(c.size() - RECORD_HEADER_SIZE);
         appendBytes(c, installedAt("C:\\App\\Uninstal.exe"));
         // Padding fills up to a multiple of 8, so more than 7 bytes are never needed and 8 are
         // refused.
         appendBytes(c, record(LOG_PADDING, Bytes(8, 0)));
         appendBytes(c, header(END_RECORD, END_FLAG_LOG_COMPLETE, 0));
         return c; }, LOG_BAD_RECORD},
    {"installation without the uninstaller's path", [] {
         Bytes c = dataStream();
         appendInstallation(c, filesSection({{".", "a", 0}}), "");
         return c; }, LOG_BAD_RECORD},
    {"records after the uninstaller's path", [] {
         Bytes s = filesSection({{".", "a", 0}});
         appendBytes(s, installedAt("C:\\App\\Uninstal.exe"));
         appendBytes(s, registryHeader());
         return withSections(s); }, LOG_BAD_RECORD},
    {"uninstaller's path twice", [] {
         Bytes s = filesSection({{".", "a", 0}});
         // withSections appends the second path record.
         appendBytes(s, installedAt("C:\\App\\Uninstal.exe"));
         return withSections(s); }, LOG_BAD_RECORD},
    {"uninstaller's path empty", [] {
         Bytes c = dataStream();
         appendInstallation(c, filesSection({{".", "a", 0}}), "");
         c.resize(c.size() - RECORD_HEADER_SIZE);
         appendBytes(c, installedAt(""));
         appendBytes(c, header(END_RECORD, END_FLAG_LOG_COMPLETE, 0));
         return c; }, LOG_BAD_PATH},
    {"uninstaller's path with a line break", [] {
         Bytes c = dataStream();
         appendInstallation(c, filesSection({{".", "a", 0}}), "C:\\App\n\\Uninstal.exe");
         return c; }, LOG_BAD_PATH},
    {"shortcuts before files", [] {
         Bytes c = dataStream();
         appendInstallation(c, shortcutSection({{0, "C:\\Menu\\P", "a.lnk"}}));
         return c; }, LOG_BAD_RECORD},
    {"registry before files", [] {
         Bytes c = dataStream();
         appendInstallation(c, registryHeader());
         return c; }, LOG_BAD_RECORD},
    {"compressed section", [] {
         Bytes s = filesSection({{".", "a", 0}});
         // Byte 2 is the low byte of the files record's flags.
         s[2] = 1;
         return withSections(s); }, LOG_BAD_RECORD},
    {"count beyond the records", [] {
         Bytes s = filesSection({{".", "a", 0}});
         // The count says two entries while the record holds one, so reading would run past its
         // end.
         s[8] = 2;
         return withSections(s); }, LOG_BAD_RECORD},
    {"bytes left after the records", [] {
         Bytes s = filesSection({{".", "a", 0}});
         // With a count of 0 the one entry is left over. This is reported as LOG_BAD_PATH, unlike
         // the count that is too high.
         s[8] = 0;
         return withSections(s); }, LOG_BAD_PATH},
    {"texts missing", [] {
         Bytes c = filesSection({{".", "a", 0}});
         appendBytes(c, header(END_RECORD, END_FLAG_LOG_COMPLETE, 0));
         return c; }, LOG_BAD_TEXTS},
    {"fourteen texts", [] {
         std::vector<std::string> t = englishTexts();
         t.pop_back();
         Bytes c = dataStream("Uninstal.exe", t);
         // Sets the stored count to match the shortened list, so the chain agrees with itself and
         // is refused because the reader wants the full set of fifteen.
         c[RECORD_HEADER_SIZE + 2] = 14;
         appendInstallation(c, filesSection({{".", "a", 0}}));
         return c; }, LOG_BAD_TEXTS},
    {"place with ..", [] {
         Bytes c = dataStream("..\\Uninstal.exe");
         appendInstallation(c, filesSection({{".", "a", 0}}));
         return c; }, LOG_BAD_PATH},
    {"file above the installation folder", [] { return withSections(filesSection({{".\\..", "boot.ini", 0}})); }, LOG_BAD_PATH},
    {"name that is a path", [] { return withSections(filesSection({{".", "sub\\a", 0}})); }, LOG_BAD_PATH},
    {"wildcard name", [] { return withSections(filesSection({{"C:\\WINDOWS", "*.dll", 0}})); }, LOG_BAD_PATH},
    {"relative folder without the dot", [] { return withSections(filesSection({{"sub", "a", 0}})); }, LOG_BAD_PATH},
    {"folder record of a drive root", [] { return withSections(filesSection({{"C:", "", 0}})); }, LOG_BAD_PATH},
    {"folder record of a share", [] { return withSections(filesSection({{"\\\\srv\\share", "", 0}})); }, LOG_BAD_PATH},
    {"NUL inside a name", [] { return withSections(filesSection({{"C:\\WINDOWS", std::string("a\0b", 3), 0}})); }, LOG_BAD_PATH},
    {"path too long", [] { return withSections(filesSection({{".", std::string(300, 'a'), 0}})); }, LOG_BAD_PATH},
    {"relative shortcut folder", [] {
         // An empty files section is valid and has to be there, or the chain would be refused for
         // its order before the shortcut is looked at.
         Bytes s = filesSection({});
         appendBytes(s, shortcutSection({{0, ".\\menu", "a.lnk"}}));
         return withSections(s); }, LOG_BAD_PATH},
    {"registry root outside the four", [] {
         Bytes s = filesSection({});
         // 0x80000005 is HKEY_CURRENT_CONFIG.
         appendBytes(s, deleteKey(0x80000005, "Software\\X"));
         return withSections(s); }, LOG_BAD_REGISTRY},
    {"registry action 3", [] {
         Bytes s = filesSection({});
         // Built by hand to hold an action number that deleteKey and deleteValue do not write:
         // action, root, then the key as a counted string.
         Bytes body;
         appendU32(body, 3);
         appendU32(body, 0x80000002);
         counted(body, "Software\\X");
         appendBytes(s, record(LOG_REGISTRY_KEY, body));
         return withSections(s); }, LOG_BAD_REGISTRY},
    {"whole Software\\Microsoft", [] {
         Bytes s = filesSection({});
         // Written in lower case because registry names ignore case, and the check must do so too.
         appendBytes(s, deleteKey(0x80000002, "software\\microsoft"));
         return withSections(s); }, LOG_BAD_REGISTRY},
    {"a first-level key", [] {
         Bytes s = filesSection({});
         appendBytes(s, deleteKey(0x80000001, "Software"));
         return withSections(s); }, LOG_BAD_REGISTRY},
    {"value depth reaching the first level", [] {
         Bytes s = filesSection({});
         // Two levels up from Software\Company are Company and Software itself. The same depth is
         // accepted for Software\Company\Product in sampleChain, where it ends at Company.
         appendBytes(s, deleteValue(0x80000001, "Software\\Company", "v", 2));
         return withSections(s); }, LOG_BAD_REGISTRY},
    {"a shared class", [] {
         Bytes s = filesSection({});
         // 0x80000000 is HKEY_CLASSES_ROOT, where file types of the whole system lie side by side.
         appendBytes(s, deleteKey(0x80000000, "txtfile"));
         return withSections(s); }, LOG_BAD_REGISTRY},
    // A log naming Windows Installer's package type once removed it with its DefaultIcon.
    {"Windows Installer's package type", [] {
         Bytes s = filesSection({});
         appendBytes(s, deleteKey(0x80000000, "Msi.Package"));
         return withSections(s); }, LOG_BAD_REGISTRY},
    {"the settings protocol", [] {
         Bytes s = filesSection({});
         // Software\Classes under HKEY_CURRENT_USER is the user's part of the classes, so
         // protected classes have to be recognised there as well.
         appendBytes(s, deleteKey(0x80000001, "Software\\Classes\\ms-settings"));
         return withSections(s); }, LOG_BAD_REGISTRY},
    {"the compatibility layer's settings", [] {
         Bytes s = filesSection({});
         appendBytes(s, deleteKey(0x80000001, "Software\\Wine"));
         return withSections(s); }, LOG_BAD_REGISTRY},
    {"the system's own value", [] {
         Bytes s = filesSection({});
         // Depth 0 takes no key along, yet the value is refused, because Windows itself keeps it
         // there.
         appendBytes(s, deleteValue(0x80000002, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", 0));
         return withSections(s); }, LOG_BAD_REGISTRY},
    {"value depth reaching a shared level", [] {
         Bytes s = filesSection({});
         // Three levels up from P are P, Company and Wow6432Node. The last holds the 32-bit
         // programs' Software keys, so the depth must end before it.
         appendBytes(s, deleteValue(0x80000001, "Software\\Wow6432Node\\Company\\P", "v", 3));
         return withSections(s); }, LOG_BAD_REGISTRY},
    {"registry header of another version", [] {
         Bytes s = filesSection({});
         Bytes body;
         // The first number of the options record is its version; 3 is one the reader does not
         // accept.
         appendU32(body, 3);
         appendU32(body, 0);
         appendU32(body, 0);
         appendBytes(s, record(LOG_REGISTRY_OPTIONS, body));
         return withSections(s); }, LOG_BAD_REGISTRY},
};

TEST(UninstallLog, DamagedOrHostileChainsAreRefused) {
    for (const Damage& d : damages) {
        Bytes chain = d.make();
        UninstallLog log;
        EXPECT_EQ(d.expected, readUninstallLog(chain.data(), chain.size(), &log)) << d.name;
    }
}

struct FolderCase {
    const char* folder;
    int kind;
};

TEST(UninstallLog, FolderRules) {
    const FolderCase cases[] = {
        {".", LOG_FOLDER_RELATIVE},          {".\\sub\\dir", LOG_FOLDER_RELATIVE},
        {".\\", LOG_FOLDER_BAD},             {".\\..", LOG_FOLDER_BAD},
        {".\\a\\..\\b", LOG_FOLDER_BAD},     {".\\a\\\\b", LOG_FOLDER_BAD},
        {"..", LOG_FOLDER_BAD},              {".sub", LOG_FOLDER_BAD},
        {".\\. .", LOG_FOLDER_BAD},          {".\\a.", LOG_FOLDER_BAD},
        {".\\a/..", LOG_FOLDER_BAD},         {"C:", LOG_FOLDER_ABSOLUTE},
        {"C:\\WINDOWS\\SYSTEM", LOG_FOLDER_ABSOLUTE}, {"C:x", LOG_FOLDER_BAD},
        {"C:\\", LOG_FOLDER_BAD},            {"C:\\a:b", LOG_FOLDER_BAD},
        {"1:\\a", LOG_FOLDER_BAD},           {"\\\\server\\share\\dir", LOG_FOLDER_ABSOLUTE},
        {"\\\\server", LOG_FOLDER_BAD},      {"\\\\?\\C:\\x", LOG_FOLDER_BAD},
        {"\\\\.\\pipe", LOG_FOLDER_BAD},     {"\\Windows", LOG_FOLDER_BAD},
        {"sub\\dir", LOG_FOLDER_BAD},        {"", LOG_FOLDER_BAD},
    };
    for (const FolderCase& c : cases)
        EXPECT_EQ(c.kind, classifyLogFolder(text(c.folder))) << c.folder;
    EXPECT_TRUE(validLogName(text("read me.txt")));
    // A name must be a single path component without wildcards. "x." and "x " are refused because
    // Windows would open plain x for both.
    for (const char* bad : {"", ".", "..", "a\\b", "a/b", "a?", "x.", "x "}) EXPECT_FALSE(validLogName(text(bad))) << bad;
}

TEST(UninstallLog, PathsBelowTheInstallationFolder) {
    char out[LOG_PATH_CAPACITY];
    ASSERT_TRUE(composeLogPath(out, sizeof out, "C:\\Prog\\App", text("."), text("a.dll")));
    EXPECT_STREQ("C:\\Prog\\App\\a.dll", out);
    // An empty name gives the folder itself, with no backslash at the end.
    ASSERT_TRUE(composeLogPath(out, sizeof out, "C:\\Prog\\App", text(".\\sub"), text("")));
    EXPECT_STREQ("C:\\Prog\\App\\sub", out);
    // An absolute folder stands on its own, and the installation folder is ignored.
    ASSERT_TRUE(composeLogPath(out, sizeof out, "C:\\Prog\\App", text("C:\\WINDOWS"), text("c.dll")));
    EXPECT_STREQ("C:\\WINDOWS\\c.dll", out);
    // C:\Prog\App\a.dll has 17 characters and needs 18 bytes with its NUL. A path that does not
    // fit in 12 is refused, since a cut one would name another file.
    EXPECT_FALSE(composeLogPath(out, 12, "C:\\Prog\\App", text("."), text("a.dll")));

    // The installation folder is the uninstaller's full path with its logged place taken off the
    // end, compared without regard to case.
    ASSERT_TRUE(installFolderFromPlace(out, sizeof out, "C:\\Prog\\App\\bin\\UNINSTAL.EXE", text("bin\\Uninstal.exe")));
    EXPECT_STREQ("C:\\Prog\\App", out);
    EXPECT_FALSE(installFolderFromPlace(out, sizeof out, "C:\\Other\\Setup.exe", text("Uninstal.exe")));
    // The text ends in Uninstal.exe, but no backslash comes before it, so the match is not a whole
    // path component. The next case leaves no folder at all.
    EXPECT_FALSE(installFolderFromPlace(out, sizeof out, "C:\\ProgUninstal.exe", text("Uninstal.exe")));
    EXPECT_FALSE(installFolderFromPlace(out, sizeof out, "Uninstal.exe", text("Uninstal.exe")));
}

// A PE32 image of two sections, optionally signed, with the log behind it.
Bytes peImage(bool signedImage) {
    Bytes pe(0x400, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    // The dword at 0x3C holds the offset of the PE header, 0x80. The offsets below follow from it:
    // file header at 0x84, optional header at 0x98.
    putU32(&pe[0x3C], 0x80);
    memcpy(&pe[0x80], "PE\0\0", 4);
    putU16(&pe[0x86], 2);          // sections
    putU16(&pe[0x94], 0xE0);       // optional header size
    putU16(&pe[0x98], 0x10B);
    // The section table follows the optional header, at 0x178, with 40 bytes for each section.
    size_t table = 0x98 + 0xE0;
    putU32(&pe[table + 16], 0x200);   // first: raw size, raw offset
    putU32(&pe[table + 20], 0x400);
    // The second section ends at 0x600 + 0x100 = 0x700, which is where the unsigned image ends.
    putU32(&pe[table + 40 + 16], 0x100);
    putU32(&pe[table + 40 + 20], 0x600);
    pe.resize(0x700, 0x90);
    if (signedImage) {
        // Data directories start 96 bytes into a PE32 optional header and take 8 bytes each, so
        // +32 is entry 4, the certificate table. It holds a file offset and a size, and the image
        // now ends at 0x700 + 0x48 = 0x748.
        putU32(&pe[0x98 + 96 + 32], 0x700);
        putU32(&pe[0x98 + 96 + 36], 0x48);
        pe.resize(0x748, 0x33);
    }
    return pe;
}

TEST(UninstallLog, TheChainStartsWhereTheImageEnds) {
    Bytes plain = peImage(false), signedImage = peImage(true);
    Bytes withLog = plain;
    appendBytes(withLog, sampleChain());
    EXPECT_EQ(0x700u, peImageEnd(withLog.data(), withLog.size()));
    appendBytes(signedImage, sampleChain());
    EXPECT_EQ(0x748u, peImageEnd(signedImage.data(), signedImage.size()));
    EXPECT_EQ(0u, peImageEnd(plain.data(), 0x6FF));   // a section beyond the file
    Bytes noPe = plain;
    // Spoils the PE signature. An input that is no image gives 0, the same answer as for a damaged
    // one.
    noPe[0x81] = 'X';
    EXPECT_EQ(0u, peImageEnd(noPe.data(), noPe.size()));
    // Changes `plain` itself, so this check has to stay the last one that uses it.
    putU16(&plain[0x86], 0xFFFF);                     // more sections than the file holds
    EXPECT_EQ(0u, peImageEnd(plain.data(), plain.size()));
}

// A signed uninstaller's table extended over the log by the installer: the
// chain starts after the signature itself, and the padding that keeps the
// table a multiple of 8 bytes reads as part of the installation.
TEST(UninstallLog, ASignatureExtendedOverTheLogStillStartsTheChain) {
    Bytes file = peImage(false);
    Bytes signature = {0x48, 0, 0, 0, 0, 2, 2, 0, 0x30, 0x82, 0x00, 0x3C};   // WIN_CERTIFICATE, DER SEQUENCE
    // The sizes must agree: the DER length 0x3C, its 4 header bytes and the 8 bytes of
    // WIN_CERTIFICATE before them make 0x48.
    signature.resize(0x48, 0x55);
    appendBytes(file, signature);
    Bytes sections = filesSection({{".", "app.exe", 0}});
    appendBytes(sections, registryHeader());
    // The path is added by hand, and appendInstallation gets an empty one, so that the padding can
    // stand behind it. Three bytes are within the limit of 7.
    appendBytes(sections, installedAt("C:\\App\\Uninstal.exe"));
    appendBytes(sections, record(LOG_PADDING, {0, 0, 0}));
    Bytes chain = dataStream();
    appendInstallation(chain, sections, "");
    appendBytes(file, chain);
    putU32(&file[0x98 + 96 + 32], 0x700);
    // The table's size now covers the log as well, so it no longer shows where the signature ends;
    // the length inside the signature has to.
    putU32(&file[0x98 + 96 + 36], uint32_t(file.size() - 0x700));   // the table reaches the end
    EXPECT_EQ(0x748u, peImageEnd(file.data(), file.size()));
    EXPECT_EQ(0x48u, signatureLength(file.data(), file.size(), 0x700));
    // This is the place of the directory entry within the file, 0x118, and not the offset of the
    // table it points to.
    EXPECT_EQ(size_t(0x98 + 96 + 32), certificateEntryOffset(file.data(), file.size()));
    UninstallLog log;
    EXPECT_EQ(LOG_OK, readUninstallLog(file.data() + 0x748, file.size() - 0x748, &log));
    EXPECT_EQ(1, log.installationCount);
    // A DER length beyond the file is no signature: the table's own length counts.
    file[0x700 + 10] = 0x7F;
    // Byte 10 is the high byte of the DER length, which becomes 0x7F3C, or 32572 bytes. With the
    // table's own length used instead, the image ends at the end of the file and leaves no room
    // for a chain.
    EXPECT_EQ(0u, signatureLength(file.data(), file.size(), 0x700));
    EXPECT_EQ(file.size(), peImageEnd(file.data(), file.size()));
}

TEST(UninstallLog, DataStreamEndsInTheHeaderTheInstallerOverwrites) {
    Bytes stream = dataStream("Uninstal.exe");
    ASSERT_GE(stream.size(), 8u);
    // The end header has type 0x7F7F with flags and length zero. Without the completion flag in
    // it, a bare stream reads as LOG_NOT_COMPLETE.
    EXPECT_EQ(Bytes({0x7F, 0x7F, 0, 0, 0, 0, 0, 0}), Bytes(stream.end() - 8, stream.end()));
    EXPECT_EQ(0x34, stream[0]);
    EXPECT_EQ(0x12, stream[1]);
    // The place record follows the texts.
    uint32_t textsLength = getU32(&stream[4]);
    // The texts record takes 8 header bytes and the length stored at byte 4, so the next record's
    // type lies right behind.
    EXPECT_EQ(LOG_UNINSTALLER_PLACE, getU16(&stream[8 + textsLength]));
}

}  // namespace

// An installation's registry view rides on its LOG_INSTALLED_AT record: the
// 64-bit flag is read, any other flag is a damaged log, none is the 32-bit view.
TEST(UninstallLog, TheInstallationsRegistryView) {
    auto chainWithFlags = [](uint16_t flags) {
        Bytes c = dataStream();
        appendInstallation(c, filesSection({{".", "a", 0}}), "");
        // The end header comes off so that a path record with chosen flags can go in before it,
        // and a new end header closes the chain.
        c.resize(c.size() - RECORD_HEADER_SIZE);
        Bytes at = installedAt("C:\\App\\Uninstal.exe");
        // The flags are the second 16-bit field of the record's header, at byte 2.
        putU16(at.data() + 2, flags);
        appendBytes(c, at);
        appendBytes(c, header(END_RECORD, END_FLAG_LOG_COMPLETE, 0));
        return c;
    };
    // Both 2 and 3 contain the bit of value 2, which the reader does not know. The log is refused,
    // not read with that bit ignored.
    const struct { uint16_t flags; int rc; bool view64; } cases[] = {
        {0, LOG_OK, false}, {LOG_FLAG_VIEW_64, LOG_OK, true}, {2, LOG_BAD_RECORD, false}, {3, LOG_BAD_RECORD, false}};
    for (const auto& k : cases) {
        Bytes chain = chainWithFlags(k.flags);
        UninstallLog log;
        EXPECT_EQ(k.rc, readUninstallLog(chain.data(), chain.size(), &log)) << k.flags;
        // The installation is looked at only after LOG_OK, since a refused log gives nothing to
        // compare.
        if (k.rc == LOG_OK) EXPECT_EQ(k.view64, log.installations[0].view64) << k.flags;
    }
}
