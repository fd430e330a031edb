// Default destination folders from the block, the registry and INI files;
// canonical path forms; the machine's path variables; language switches.
#include "test_support.h"

#include "runtime/package/path_variables.h"
#include "runtime/package/language.h"

namespace {

// Checks how the destination folder is settled from the default text, a registry value or an INI
// entry, how paths take their on-disk letter case, and how #name# variables expand. Tests feed a
// language block or a whole package to the runtime and then read the shared ownStartup() and
// ownPackage() state. That state carries over between calls inside a test, so some tests empty it
// first and others plant a value to see whether it survives.
class DefaultDirectory : public StateTest {
protected:
    std::string key;

    void SetUp() override {
        StateTest::SetUp();
        // The process id and test name keep parallel runs from overwriting each other's value.
        key = "Software\\PavoTest\\" + std::to_string(GetCurrentProcessId()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        // RegDeleteKeyA refuses a key that has subkeys, so the test's own key goes before the
        // shared parent.
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PavoTest");   // fails while other tests use it
        StateTest::TearDown();
    }

    void storeValue(const std::string& value) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        // The length includes the terminating zero, as REG_SZ data should.
        RegSetValueExA(k, "InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD(value.size() + 1));
        RegCloseKey(k);
    }

    std::string resolve(const LanguageBlockSpec& desc) {
        Bytes block = buildLanguageBlock(desc);
        resolveDefaultDirectory(block.data());
        return ownStartup().destinationDir;
    }

    LanguageBlockSpec registrySpec(const std::string& defaultDirectory) {
        LanguageBlockSpec desc = englishLanguage();
        desc.defaultDirectory = defaultDirectory;
        // Index 1 has to select HKEY_CURRENT_USER, the root under which storeValue writes.
        desc.rootKeyIndex = 1;
        desc.registryKey = key;
        desc.registryValue = "InstallDir";
        return desc;
    }
};

TEST_F(DefaultDirectory, RegistryValueCases) {
    std::string app = path("App");
    CreateDirectoryA(app.c_str(), nullptr);
    writeFile(app + "\\app.exe", Bytes{1});
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    // A stored file counts as its folder, and a stored path that does not exist gives way to the
    // default. With #parent# as the default, in either letter case, the result is one level
    // higher: App\app.exe becomes App and then the case folder, the same place the stored folder
    // App leads to.
    struct Case { const char* name; std::string stored, defaultDirectory, expected; } cases[] = {
        {"an existing folder", app, "C:\\Default", app},
        {"a file in an existing folder", app + "\\app.exe", "C:\\Default", app},
        {"a file with #parent#", app + "\\app.exe", "#PARENT#", folder},
        {"a folder with #parent#", app, "#parent#", folder},
        {"a folder that is gone", path("Gone"), "#Windows#\\Default", std::string(windows) + "\\Default"},
        {"a gone file", path("Gone\\x.exe"), "C:\\Default", "C:\\Default"},
        {"an empty value", "", "C:\\Default", "C:\\Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied so that a case cannot pass on the result of the one before.
        ownStartup().destinationDir[0] = 0;
        storeValue(c.stored);
        EXPECT_EQ(resolve(registrySpec(c.defaultDirectory)), c.expected);
    }
}

TEST_F(DefaultDirectory, RegistryValueGetsTheOnDiskCase) {
    std::string app = path("MixedCase");
    CreateDirectoryA(app.c_str(), nullptr);
    std::string lower = app;
    for (char& ch : lower) ch = char(tolower(ch));
    // Wrong letter case and a final backslash together: the result must correct the first and drop
    // the second.
    storeValue(lower + "\\");
    std::string result = resolve(registrySpec("C:\\Default"));
    EXPECT_EQ(_stricmp(result.c_str(), app.c_str()), 0) << result;
    // The last 10 characters are the backslash and the nine letters of MixedCase. The folders
    // above are compared without regard to case, as their spelling on disk is not set by this
    // test.
    EXPECT_EQ(result.substr(result.size() - 10), "\\MixedCase");
}

TEST_F(DefaultDirectory, LongRegistryValueIsTerminated) {
    storeValue(std::string(600, 'x'));   // does not fit the 260 bytes: not read
    // A planted value: with an empty default and an unreadable registry value, nothing may write
    // to the destination.
    lstrcpynA(ownStartup().destinationDir, "before", PATH_CAPACITY);
    EXPECT_EQ(resolve(registrySpec("")), "before");
}

TEST_F(DefaultDirectory, IniEntryAndItsDefault) {
    std::string app = path("FromIni");
    CreateDirectoryA(app.c_str(), nullptr);
    // The product's own file, which Windows keeps in its folder (in the prefix).
    const char* ini = "pavo_language_test.ini";
    WritePrivateProfileStringA("Paths", "Folder", app.c_str(), ini);
    LanguageBlockSpec desc = englishLanguage();
    desc.defaultDirectory = "C:\\Default";
    desc.iniFile = ini;
    desc.iniSection = "Paths";
    desc.iniKey = "Folder";
    EXPECT_EQ(resolve(desc), app);

    desc.iniKey = "Missing";   // the default text is the destination so far, which does not exist
    // The destination still held the App folder from the call before, so this also shows that a
    // non-empty default replaces the old value before the INI lookup.
    EXPECT_EQ(resolve(desc), "C:\\Default");
    desc.iniSection = "";      // an absent section: no INI lookup at all
    desc.defaultDirectory = "C:\\Other";
    EXPECT_EQ(resolve(desc), "C:\\Other");

    // Below the destination, "#InstallDir#" is the default folder; every other
    // place is refused as the tool refuses it, and nothing is read there.
    std::string below = path("Below");
    CreateDirectoryA(below.c_str(), nullptr);
    // Both files carry the same entry pointing to App, so the result tells whether a file was
    // read: App if it was, Below if it was refused.
    WritePrivateProfileStringA("Paths", "Folder", app.c_str(), (below + "\\setup.ini").c_str());
    WritePrivateProfileStringA("Paths", "Folder", app.c_str(), path("outside.ini").c_str());
    struct Case { std::string file; bool read; };
    // The parent-step case leads to the existing outside.ini, so its refusal cannot be put down to
    // a missing file.
    const Case cases[] = {
        {"#InstallDir#\\setup.ini", true},
        {path("outside.ini"), false},            // a folder of its own: the tool refuses it
        {"#InstallDir#\\..\\outside.ini", false},
        {"win.ini", false},                       // mapped to logon values
    };
    desc.iniSection = "Paths";
    desc.iniKey = "Folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        desc.defaultDirectory = below;
        desc.iniFile = c.file;
        EXPECT_EQ(resolve(desc), c.read ? app : below);
    }
    // Three null arguments make Windows write out its cached copy of the file, so that the
    // deletion below is not undone by a late write.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    DeleteFileA((std::string(windows) + "\\" + ini).c_str());
}

TEST_F(DefaultDirectory, SecondLanguageWithoutDefaultKeepsTheFirstOnes) {
    LanguageBlockSpec first = englishLanguage();
    first.defaultDirectory = "C:\\First";
    LanguageBlockSpec second = englishLanguage("Second");
    second.defaultDirectory = "";
    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec()));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(first));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(second));
    // An item list belongs to the language block before it. Language 1 therefore has two items and
    // language 0 has no list, which the counts after the switches rely on.
    b.addRecord(RECORD_ITEM_LIST, buildItemList({ItemSpec(), ItemSpec()}));
    writePackage(b.finish(runtimeStub()));
    ASSERT_TRUE(loadPackage());
    // An empty default takes over the first language's folder, so a switch does not lose it.
    EXPECT_STREQ(ownPackage().defaultDirectories[1], "C:\\First");

    // A folder chosen by the user survives a switch of language.
    lstrcpynA(ownStartup().destinationDir, "D:\\Chosen", PATH_CAPACITY);
    selectLanguage(1);
    EXPECT_EQ(ownPackage().currentItemCount, 2u);
    EXPECT_STREQ(getText(GROUP_MESSAGES, MSG_TITLE), "Second");
    selectLanguage(0);
    EXPECT_STREQ(ownStartup().destinationDir, "D:\\Chosen");
    EXPECT_EQ(ownPackage().currentItemCount, 0u);
    // A null list means that no record came for this language; an empty list record gives a count
    // of 0 with a pointer that is not null.
    EXPECT_EQ(ownPackage().currentItemList, nullptr);
    selectLanguage(5);   // not loaded: ignored
    EXPECT_EQ(ownPackage().currentLanguage, 0);
}

class CanonicalPath : public StateTest {};

TEST_F(CanonicalPath, Cases) {
    std::string made = path("CaseDir");
    CreateDirectoryA(made.c_str(), nullptr);
    CreateDirectoryA((made + "\\Sub Folder").c_str(), nullptr);
    std::string lower = made;
    for (char& ch : lower) ch = char(tolower(ch));
    // A path is rewritten if it exists as a whole. In the missing-component case even the existing
    // part keeps its lower case, and drive roots, UNC paths and wildcards come back as given.
    struct Case { const char* name; std::string input, expected; } cases[] = {
        {"existing, other case, final backslash", lower + "\\SUB FOLDER\\", made + "\\Sub Folder"},
        {"missing component", lower + "\\nothere\\x", lower + "\\nothere\\x"},
        {"bare drive root", "C:\\", "C:\\"},
        {"drive only", "C:", "C:"},
        {"UNC path", "\\\\server\\share\\dir", "\\\\server\\share\\dir"},
        {"UNC share alone", "\\\\server\\share", "\\\\server\\share"},
        {"wildcard", lower + "\\*", lower + "\\*"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[PATH_CAPACITY];
        lstrcpynA(buffer, c.input.c_str(), PATH_CAPACITY);
        canonicalisePath(buffer);
        // The expected text cannot be compared exactly, because the folders above the test's own
        // may be spelled differently on disk. The last 19 characters, the backslash with CaseDir
        // and the backslash with Sub Folder, were created here and must match in case.
        if (c.expected == made + "\\Sub Folder") {
            EXPECT_EQ(_stricmp(buffer, c.expected.c_str()), 0) << buffer;
            EXPECT_EQ(std::string(buffer).substr(strlen(buffer) - 19), "\\CaseDir\\Sub Folder");
        } else {
            EXPECT_EQ(std::string(buffer), c.expected);
        }
    }
}

TEST_F(CanonicalPath, PathFillingTheBufferStaysBounded) {
    // The text has 304 characters and lstrcpynA cuts it to the buffer, leaving no spare byte
    // behind the terminator. An overrun or a further cut would show as a difference from the copy
    // taken before the call.
    std::string longPath = "C:\\" + std::string(250, 'a') + "\\" + std::string(50, 'b');
    char buffer[PATH_CAPACITY];
    lstrcpynA(buffer, longPath.c_str(), PATH_CAPACITY);
    std::string before = buffer;
    canonicalisePath(buffer);
    EXPECT_EQ(std::string(buffer), before);
}

class MachineVariables : public StateTest {};

TEST_F(MachineVariables, Values) {
    char windows[MAX_PATH], system[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    GetSystemDirectoryA(system, MAX_PATH);
    // The final backslash is deliberate: "#InstallDir#\bin" must come out with one backslash
    // between the parts and not two.
    lstrcpynA(ownStartup().destinationDir, "C:\\Prog\\App\\", PATH_CAPACITY);
    lstrcpynA(ownStartup().packagePath, "D:\\CD\\SETUP.EXE", PATH_CAPACITY);
    auto today = [] {
        SYSTEMTIME now;
        GetLocalTime(&now);
        // Multiplying leaves two digits each for month and day, so 7 March adds 307 to the year's
        // part and the leading zero of the month appears by itself.
        return std::to_string(now.wYear * 10000 + now.wMonth * 100 + now.wDay);
    };
    const std::string DATE = "(today)";   // read around the expansion: midnight may pass meanwhile
    // SourceDir is the folder of packagePath, and an unknown name such as #xyz# disappears,
    // leaving "ab".
    struct Case { const char* src; std::string expected; } cases[] = {
        {"#Windows#\\Sys", std::string(windows) + "\\Sys"},
        {"#system#", system},
        {"#Program Files#\\X", "C:\\Program Files\\X"},
        {"#CommonFiles#", "C:\\Program Files\\Common Files"},
        {"#InstallDir#\\bin", "C:\\Prog\\App\\bin"},
        {"#SourceDir#\\readme.txt", "D:\\CD\\readme.txt"},
        {"#Date#", DATE},
        {"a#xyz#b", "ab"},
    };
    for (const Case& c : cases) {
        char out[PATH_CAPACITY];
        std::string before = today();
        size_t n = expandPathVariables(out, c.src, sizeof out);
        std::string after = today(), expected = c.expected;
        // The expansion may fall on either side of midnight, so the day read before it and the day
        // read after it are both accepted.
        if (expected == DATE) expected = std::string(out) == after ? after : before;
        EXPECT_EQ(std::string(out), expected) << c.src;
        EXPECT_EQ(n, expected.size());
    }
    // Source and target are the same buffer, so the expansion must not overwrite text it has still
    // to read. The final backslash of the destination is dropped here as well.
    char inPlace[PATH_CAPACITY] = "#InstallDir#";
    expandPathVariables(inPlace, inPlace, sizeof inPlace);
    EXPECT_STREQ(inPlace, "C:\\Prog\\App");
}

}  // namespace
