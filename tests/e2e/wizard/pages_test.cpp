// The wizard's pages as a user drives them under Wine: the licence gate, the
// destination page's checks and figures, cancelling in the middle of a file,
// the finish page's failure text, launch check box, view button and restart.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <random>

#include "tests/e2e/wizard/pages_package.h"

using namespace pages_test;

namespace {

std::string writeInstaller(const std::string& dir, const PagesPackage& p) {
    std::string exe = dir + "\\setup.exe";
    writeFile(exe, buildPagesInstaller(p));
    return exe;
}

Bytes randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes b(size);
    for (uint8_t& v : b) v = uint8_t(generator());
    return b;
}

bool sameContent(const std::string& path, const Bytes& content) {
    return fileExists(path) && readFile(path) == content;
}

// Any ".$$A" temporary file left anywhere below folder.
bool temporaryFileIn(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool seen = false;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) seen = seen || temporaryFileIn(folder + "\\" + name);
        else if (name.size() > 4 && name.substr(name.size() - 4, 3) == ".$$") seen = true;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return seen;
}

std::string registryText(HKEY root, const std::string& key, const char* name) {
    HKEY opened;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return "<none>";
    char data[1024];
    DWORD size = sizeof data;
    LONG r = RegQueryValueExA(opened, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(opened);
    return r == ERROR_SUCCESS ? std::string(data) : "<none>";
}

// Line breaks as "\n", however the control keeps them.
std::string lines(std::string s) {
    for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
    for (char& c : s)
        if (c == '\r') c = '\n';
    return s;
}

void deleteKey(HKEY root, const std::string& key) { RegDeleteKeyA(root, key.c_str()); }

// ---- Welcome, information, licence -----------------------------------------

TEST(TextPages, InformationCaptionAndTheLicenceGate) {
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    PagesPackage p;
    p.pageOrder = {0, 1, 2, 6};
    p.destination = dir + "\\App";
    p.texts[{1, 3}] = "&Read on >";
    Walk w;
    ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir));
    ASSERT_TRUE(w.page(0));
    EXPECT_FALSE(w.enabled(ID_BACK));
    EXPECT_EQ(w.text(IDOK), "&Next >");
    ASSERT_TRUE(w.press(IDOK));
    ASSERT_TRUE(w.page(1));
    EXPECT_EQ(w.text(IDOK), "&Read on >");
    EXPECT_TRUE(w.enabled(ID_BACK));
    ASSERT_TRUE(w.press(IDOK));
    ASSERT_TRUE(w.page(2));
    // Starts at disagree with Next off; Enter does not get round the gate.
    EXPECT_EQ(w.text(IDOK), "&Next >");
    EXPECT_TRUE(w.checked(1003));
    EXPECT_FALSE(w.enabled(IDOK));
    // The frame's IDOK, as the dialog manager sends it for Enter.
    HWND frame = GetParent(GetParent(w.control(1002)));
    ASSERT_TRUE(PostMessageA(frame, WM_COMMAND, IDOK, 0));
    EXPECT_FALSE(w.page(6, 700));
    EXPECT_FALSE(w.boxShown());
    ASSERT_TRUE(w.press(1002));
    EXPECT_TRUE(waitUntil([&] { return w.enabled(IDOK); }, 5000));
    ASSERT_TRUE(w.press(1003));
    EXPECT_TRUE(waitUntil([&] { return !w.enabled(IDOK); }, 5000));
    ASSERT_TRUE(w.press(1002));
    EXPECT_TRUE(waitUntil([&] { return w.enabled(IDOK); }, 5000));
    // Back and forward again: the choice is gone.
    ASSERT_TRUE(w.press(ID_BACK));
    ASSERT_TRUE(w.page(1));
    ASSERT_TRUE(w.press(IDOK));
    ASSERT_TRUE(w.page(2));
    EXPECT_TRUE(w.checked(1003));
    EXPECT_FALSE(w.checked(1002));
    EXPECT_FALSE(w.enabled(IDOK));
    ASSERT_TRUE(w.press(1002));
    ASSERT_TRUE(w.press(IDOK));
    ASSERT_TRUE(w.page(6));
    ASSERT_TRUE(w.press(IDCANCEL));
    EXPECT_EQ(w.end(), 0);
}

// ---- The destination directory -----------------------------------------------

struct DirectoryCase {
    const char* name;
    // What is typed; "@" stands for the case's folder.
    std::string typed;
    // The answer to the creation question (0: none is asked).
    int createAnswer;
    // The message expected after it (-1: none).
    int message;
    // Where the confirmation page says the product goes ("@" as above); empty
    // when the page stays.
    std::string shown;
};

std::string expand(std::string text, const std::string& folder) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
    return text;
}

const DirectoryCase DIRECTORY_CASES[] = {
    {"ADriveRootIsInvalid", "C:\\", 0, MSG_INVALID_DIRECTORY, ""},
    {"ANamespacePrefixIsDropped", "\\\\?\\@\\Prefixed", IDYES, -1, "@\\Prefixed"},
    {"ADeviceIsInvalid", "\\\\.\\NUL", 0, MSG_INVALID_DIRECTORY, ""},
    {"AnExistingFolderGoesOnWithoutAQuestion", "@", 0, -1, "@"},
    {"ATrailingBackslashIsNotShown", "@\\", 0, -1, "@"},
    {"AMissingFolderIsCreatedOnRequest", "@\\New Folder", IDYES, -1, "@\\New Folder"},
    {"AMissingFolderDeclinedKeepsThePageSilently", "@\\Declined", IDNO, -1, ""},
    {"ARelativePathBecomesAFullOne", "Relative\\App", IDYES, -1, "@\\Relative\\App"},
    {"ForwardSlashesBecomeBackslashes", "@/Forward/App", IDYES, -1, "@\\Forward\\App"},
    {"TrailingSpacesAreDropped", "@\\Spaced   ", IDYES, -1, "@\\Spaced"},
    {"AnEmptyFieldIsInvalid", "", 0, MSG_INVALID_DIRECTORY, ""},
    {"ADriveThatDoesNotExistIsInvalid", "Q:\\Nowhere", IDYES, MSG_INVALID_DIRECTORY, ""},
    {"APathTooLongIsInvalid", "@\\" + std::string(300, 'x'), 0, MSG_INVALID_DIRECTORY, ""},
};

class Directory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(Directory, Cases) {
    const DirectoryCase& c = GetParam();
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    PagesPackage p;
    p.pageOrder = {3, 4, 6};
    p.destination = dir + "\\Default";
    Walk w;
    ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir));
    ASSERT_TRUE(w.page(3));
    EXPECT_EQ(w.text(1004), dir + "\\Default");
    EXPECT_EQ(w.text(1005), "...");
    EXPECT_EQ(w.text(1017), "Disk space needed :");
    w.setText(1004, expand(c.typed, dir));
    ASSERT_TRUE(w.press(IDOK));
    if (c.createAnswer) EXPECT_EQ(w.answer(c.createAnswer), messageText(MSG_CREATE_DIRECTORY));
    if (c.message >= 0) EXPECT_EQ(w.answer(IDOK), messageText(c.message));
    if (c.shown.empty()) {
        EXPECT_FALSE(w.page(4, 700));
        EXPECT_TRUE(w.page(3));
        EXPECT_FALSE(fileExists(dir + "\\Declined"));
    } else {
        ASSERT_TRUE(w.page(4));
        EXPECT_EQ(w.text(1001), "Installing into " + expand(c.shown, dir) + ".");
        EXPECT_TRUE(fileExists(expand(c.shown, dir)));
        EXPECT_EQ(w.text(IDOK), "&Start");
    }
    ASSERT_TRUE(w.press(IDCANCEL));
    EXPECT_EQ(w.answer(IDYES), messageText(MSG_EXIT_EARLY));
    EXPECT_EQ(w.answer(IDOK), messageText(MSG_NOT_COMPLETED));
    EXPECT_EQ(w.end(), MSG_NOT_COMPLETED);
}

INSTANTIATE_TEST_SUITE_P(Pages, Directory, ::testing::ValuesIn(DIRECTORY_CASES),
                         [](const ::testing::TestParamInfo<DirectoryCase>& info) { return info.param.name; });

uint32_t freeMb(const std::string& path) {
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA(path.c_str(), &available, &total, &free)) return 0;
    return uint32_t(((available.QuadPart >> 10) + 1023) / 1024);
}

// 257 files of one byte on 4 KB clusters need 257 clusters, just over 1 MB:
// the figure says 2 where the bytes alone would give 1. Empty files add nothing.
TEST(DirectoryFigures, NeededSpaceCountsClustersAndFollowsTheField) {
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &freeClusters, &clusters));
    if (sectors * bytes != 4096) GTEST_SKIP() << "clusters of " << sectors * bytes << " bytes";
    PagesPackage p;
    p.pageOrder = {3, 6};
    p.destination = "C:\\Pavo Figures";
    p.items.clear();
    for (int i = 0; i < 257; ++i) p.items.push_back({"one" + std::to_string(i) + ".txt", PagesPackage::bytesOf("1")});
    for (int i = 0; i < 20; ++i) p.items.push_back({"empty" + std::to_string(i) + ".txt", {}});
    Walk w;
    ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir));
    ASSERT_TRUE(w.page(3));
    EXPECT_EQ(w.text(1016), "2 Mb");
    uint32_t before = freeMb("C:\\");
    uint32_t shown = uint32_t(atoi(w.text(1019).c_str()));
    EXPECT_NEAR(double(shown), double(before), 64.0) << w.text(1019);
    // A drive that does not exist: nothing available, and 1 KB clusters make
    // the 257 files 257 KB. Back on C: both figures return.
    w.setText(1004, "Q:\\Nowhere");
    EXPECT_TRUE(waitUntil([&] { return w.text(1019) == "0 Mb"; }, 5000)) << w.text(1019);
    EXPECT_EQ(w.text(1016), "1 Mb");
    w.setText(1004, dir);
    EXPECT_TRUE(waitUntil([&] { return w.text(1019) != "0 Mb"; }, 5000));
    EXPECT_EQ(w.text(1016), "2 Mb");
    ASSERT_TRUE(w.press(IDCANCEL));
    w.answer(IDYES);
    w.answer(IDOK);
    EXPECT_EQ(w.end(), MSG_NOT_COMPLETED);
}

// A product larger than the free space: the needed figure counts it in full
// (beyond 4 GB), and the question lets the user insist or stay.
TEST(DirectoryFigures, NotEnoughSpaceAsksAndYesGoesOn) {
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    uint64_t freeBytes = uint64_t(freeMb(dir)) << 20;
    PagesPackage p;
    p.pageOrder = {3, 4, 6};
    p.destination = dir + "\\App";
    CreateDirectoryA(p.destination.c_str(), nullptr);
    p.items.clear();
    p.texts[{3, 3}] = "Choose well.";
    const uint32_t claimed = 0xF0000000u;   // 3,840 MB each
    size_t count = size_t(freeBytes / claimed) + 2;
    for (size_t i = 0; i < count; ++i) {
        PageItem item{"huge" + std::to_string(i) + ".bin", PagesPackage::bytesOf("x")};
        item.claimedSize = claimed;
        p.items.push_back(item);
    }
    Walk w;
    ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir));
    ASSERT_TRUE(w.page(3));
    EXPECT_EQ(w.text(1016), std::to_string(count * 3840) + " Mb");
    for (int answer : {IDNO, IDYES}) {
        ASSERT_TRUE(w.press(IDOK));
        EXPECT_EQ(w.answer(answer), messageText(MSG_NOT_ENOUGH_SPACE));
        if (answer == IDYES) break;
        // The body texts are back once the check is over.
        EXPECT_TRUE(w.page(3));
        EXPECT_EQ(w.text(1001), "Choose well.");
    }
    ASSERT_TRUE(w.page(4));
    ASSERT_TRUE(w.press(IDCANCEL));
    w.answer(IDYES);
    w.answer(IDOK);
    EXPECT_EQ(w.end(), MSG_NOT_COMPLETED);
}

// A write-protected file in the way: Start asks; No stays, Yes installs over it.
TEST(Confirmation, AWriteProtectedFileIsAskedAbout) {
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    PagesPackage p;
    p.pageOrder = {3, 4, 5, 6};
    p.destination = dir + "\\App";
    CreateDirectoryA(p.destination.c_str(), nullptr);
    std::string target = p.destination + "\\hello.txt";
    writeFile(target, PagesPackage::bytesOf("old"));
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY);
    Walk w;
    ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir));
    ASSERT_TRUE(w.page(3));
    ASSERT_TRUE(w.press(IDOK));
    ASSERT_TRUE(w.page(4));
    EXPECT_EQ(w.text(IDOK), "&Start");
    ASSERT_TRUE(w.press(IDOK));
    EXPECT_EQ(w.answer(IDNO), messageText(MSG_OVERWRITE_PROTECTED));
    ASSERT_TRUE(w.page(4));
    // Back restores Next's caption; the confirmation is formatted anew.
    ASSERT_TRUE(w.press(ID_BACK));
    ASSERT_TRUE(w.page(3));
    EXPECT_EQ(w.text(IDOK), "&Next >");
    ASSERT_TRUE(w.press(IDOK));
    ASSERT_TRUE(w.page(4));
    ASSERT_TRUE(w.press(IDOK));
    EXPECT_EQ(w.answer(IDYES), messageText(MSG_OVERWRITE_PROTECTED));
    ASSERT_TRUE(w.page(6));
    ASSERT_TRUE(w.press(IDCANCEL));
    EXPECT_EQ(w.end(), 0);
    EXPECT_TRUE(sameContent(target, p.items[0].content));
}

// The text of a tree view's selected item in another process: the item is
// read through memory of that process.
std::string selectedTreeText(HWND tree) {
    DWORD pid = 0;
    GetWindowThreadProcessId(tree, &pid);
    DWORD_PTR item = 0;
    SendMessageTimeoutA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_ABORTIFHUNG, 5000, &item);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!item || !process) return "";
    char text[MAX_PATH] = "";
    char* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
    if (remote) {
        TVITEMA request = {};
        request.mask = TVIF_TEXT;
        request.hItem = reinterpret_cast<HTREEITEM>(item);
        request.pszText = remote + sizeof request;
        request.cchTextMax = MAX_PATH;
        DWORD_PTR ok = 0;
        if (WriteProcessMemory(process, remote, &request, sizeof request, nullptr) &&
            SendMessageTimeoutA(tree, TVM_GETITEMA, 0, LPARAM(remote), SMTO_ABORTIFHUNG, 5000, &ok) && ok)
            ReadProcessMemory(process, remote + sizeof request, text, sizeof text - 1, nullptr);
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

// The folder browser starts at the typed folder; OK hands it back to the field.
TEST(DirectoryChoice, TheBrowserStartsAtTheTypedFolder) {
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    PagesPackage p;
    p.pageOrder = {3, 6};
    // On C:, so that the browser does not walk the host's folders behind Z:.
    removeTree("C:\\Pavo Browse");
    makeFolders("C:\\Pavo Browse\\Start Here");
    p.destination = "C:\\Pavo Browse\\Start Here";
    Walk w;
    ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir));
    ASSERT_TRUE(w.page(3));
    ASSERT_TRUE(w.press(1005));
    HWND browser = waitFor([&] {
        for (HWND h : topWindows(w.setup.pi.dwProcessId))
            if (findControl(h, IDOK) && !findControl(h, 1004) && !GetDlgItem(h, 0xFFFF)) return h;
        return HWND(nullptr);
    }, 20000);
    ASSERT_TRUE(browser) << "no folder browser";
    // The browser walks down to the start folder in its own time.
    HWND tree = findChild(browser, "SysTreeView32");
    ASSERT_TRUE(tree);
    EXPECT_TRUE(waitUntil([&] { return selectedTreeText(tree) == "Start Here"; }, 20000)) << selectedTreeText(tree);
    ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(findControl(browser, IDOK)); }, 20000)) << "OK stays disabled";
    ASSERT_TRUE(clickButton(findControl(browser, IDOK)));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(browser); }, 20000)) << "the browser stays";
    EXPECT_TRUE(waitUntil([&] { return lines(w.text(1004)) == p.destination; }, 5000)) << w.text(1004);
    ASSERT_TRUE(w.press(IDCANCEL));
    w.answer(IDYES);
    w.answer(IDOK);
    EXPECT_EQ(w.end(), MSG_NOT_COMPLETED);
    removeTree("C:\\Pavo Browse");
}

// The folder chosen on the page is where the product goes, and where the next
// run starts; a forbidden change leaves the field read-only.
TEST(DirectoryChoice, TheChosenFolderIsInstalledAndRemembered) {
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    std::string key = "Software\\PavoPagesTest\\Remember";
    deleteKey(HKEY_CURRENT_USER, key);
    PagesPackage p;
    p.destination = dir + "\\Default";
    p.rememberKey = key;
    std::string exe = writeInstaller(dir, p);
    {
        Walk w;
        ASSERT_TRUE(w.startIn(exe, dir));
        ASSERT_TRUE(w.page(0));
        ASSERT_TRUE(w.press(IDOK));
        ASSERT_TRUE(w.page(3));
        w.setText(1004, dir + "\\Chosen");
        ASSERT_TRUE(w.press(IDOK));
        EXPECT_EQ(w.answer(IDYES), messageText(MSG_CREATE_DIRECTORY));
        ASSERT_TRUE(w.page(4));
        ASSERT_TRUE(w.press(IDOK));
        ASSERT_TRUE(w.page(6));
        EXPECT_EQ(w.text(1000), "Installed.");
        ASSERT_TRUE(w.press(IDCANCEL));
        EXPECT_EQ(w.end(), 0);
    }
    EXPECT_TRUE(fileExists(dir + "\\Chosen\\hello.txt"));
    EXPECT_FALSE(fileExists(dir + "\\Default"));
    EXPECT_EQ(registryText(HKEY_CURRENT_USER, key, "InstallDir"), dir + "\\Chosen");
    {
        Walk w;
        ASSERT_TRUE(w.startIn(exe, dir));
        ASSERT_TRUE(w.page(0));
        ASSERT_TRUE(w.press(IDOK));
        ASSERT_TRUE(w.page(3));
        EXPECT_EQ(w.text(1004), dir + "\\Chosen");
        ASSERT_TRUE(w.press(IDCANCEL));
        w.answer(IDYES);
        w.answer(IDOK);
        EXPECT_EQ(w.end(), MSG_NOT_COMPLETED);
    }
    deleteKey(HKEY_CURRENT_USER, key);
    p.rememberKey.clear();
    p.options = 0;
    p.pageOrder = {3, 4, 5, 6};
    exe = writeInstaller(dir, p);
    Walk w;
    ASSERT_TRUE(w.startIn(exe, dir));
    ASSERT_TRUE(w.page(3));
    LONG style = GetWindowLongA(w.control(1004), GWL_STYLE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_FALSE(w.enabled(1005));
    ASSERT_TRUE(w.press(IDOK));
    EXPECT_EQ(w.answer(IDYES), messageText(MSG_CREATE_DIRECTORY));
    ASSERT_TRUE(w.page(4));
    ASSERT_TRUE(w.press(IDOK));
    ASSERT_TRUE(w.page(6));
    ASSERT_TRUE(w.press(IDCANCEL));
    EXPECT_EQ(w.end(), 0);
    EXPECT_TRUE(fileExists(dir + "\\Default\\hello.txt"));
}

// ---- Cancel ---------------------------------------------------------------------

struct CancelCase {
    const char* name;
    int item;   // cancelled while this one is being copied
};

const CancelCase CANCEL_CASES[] = {{"AtTheFirstItem", 0}, {"AtAMiddleItem", 1}, {"AtTheLastItem", 2}};

class Cancel : public ::testing::TestWithParam<CancelCase> {};

// The cancel lands inside a file (the reader lets messages through every few
// milliseconds): no file of the run is left, the one being copied included, no
// temporary file either, finalisation does not run, and no finish page shows.
TEST_P(Cancel, InTheMiddleOfAFile) {
    const CancelCase& c = GetParam();
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    std::string key = std::string("Software\\PavoPagesTest\\Cancel") + c.name;
    deleteKey(HKEY_CURRENT_USER, key);
    PagesPackage p;
    p.destination = dir + "\\App";
    p.rememberKey = key;
    p.pageOrder = {4, 5, 6};
    p.items.clear();
    // The item cancelled at is large, and random bytes in bzip2 decode slowly
    // (stored blocks would copy 8 MB within one of the driver's polls), so that
    // the driver sees it in time whatever the machine's load.
    p.method = STREAM_BZIP2;
    for (int i = 0; i < 3; ++i)
        p.items.push_back({"big" + std::to_string(i) + ".bin", randomBytes(i == c.item ? 8 << 20 : 64 << 10, unsigned(i))});
    CreateDirectoryA(p.destination.c_str(), nullptr);
    Walk w;
    ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir));
    ASSERT_TRUE(w.page(4));
    ASSERT_TRUE(w.press(IDOK));
    // Each reply comes from inside the installer's pump, so no file goes unseen.
    std::string wanted = "big" + std::to_string(c.item) + ".bin";
    ASSERT_TRUE(waitUntil([&] { return w.text(1008).find(wanted) != std::string::npos; }, 20000)) << w.text(1008);
    ASSERT_TRUE(clickButton(w.control(IDCANCEL)));
    EXPECT_EQ(w.answer(IDYES), messageText(MSG_CANCEL_INSTALL));
    EXPECT_EQ(w.answer(IDOK), messageText(MSG_NOT_COMPLETED));
    EXPECT_EQ(w.end(), MSG_NOT_COMPLETED);
    // A cancelled installation is undone: the files before it go as well.
    for (int i = 0; i < 3; ++i) {
        std::string path = p.destination + "\\big" + std::to_string(i) + ".bin";
        EXPECT_FALSE(fileExists(path)) << path;
    }
    EXPECT_TRUE(fileExists(p.destination)) << "the folder was there before";
    EXPECT_FALSE(temporaryFileIn(p.destination));
    EXPECT_EQ(registryText(HKEY_CURRENT_USER, key, "InstallDir"), "<none>");
    deleteKey(HKEY_CURRENT_USER, key);
}

INSTANTIATE_TEST_SUITE_P(Pages, Cancel, ::testing::ValuesIn(CANCEL_CASES),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

// Answering No lets the installation go on where it was.
TEST(CancelDeclined, TheInstallationGoesOn) {
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    PagesPackage p;
    p.destination = dir + "\\App";
    p.pageOrder = {4, 5, 6};
    // Slow to decode, so that the driver sees each file (as in Cancel above).
    p.method = STREAM_BZIP2;
    p.items = {{"big0.bin", randomBytes(8 << 20, 7)}, {"big1.bin", randomBytes(8 << 20, 8)}};
    CreateDirectoryA(p.destination.c_str(), nullptr);
    Walk w;
    ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir));
    ASSERT_TRUE(w.page(4));
    ASSERT_TRUE(w.press(IDOK));
    // Cancel at once; the page is read while the question holds the installation.
    ASSERT_TRUE(waitUntil([&] { return w.text(1008).find("big0.bin") != std::string::npos; }, 20000));
    ASSERT_TRUE(clickButton(w.control(IDCANCEL)));
    ASSERT_TRUE(w.setup.waitForBox());
    EXPECT_EQ(w.text(IDCANCEL), "&Cancel");
    // The path is shortened to about 30 characters; its folder part goes.
    EXPECT_EQ(w.text(1008).substr(0, 3), dir.substr(0, 3));
    EXPECT_NE(w.text(1008).find("...\\big0.bin"), std::string::npos) << w.text(1008);
    EXPECT_EQ(w.answer(IDNO), messageText(MSG_CANCEL_INSTALL));
    // Half the items: half the bar.
    ASSERT_TRUE(waitUntil([&] { return w.text(1008).find("big1.bin") != std::string::npos; }, 20000));
    ASSERT_TRUE(clickButton(w.control(IDCANCEL)));
    ASSERT_TRUE(w.setup.waitForBox());
    EXPECT_EQ(w.text(1010), "50%");
    EXPECT_EQ(w.answer(IDNO), messageText(MSG_CANCEL_INSTALL));
    ASSERT_TRUE(w.page(6, 30000));
    EXPECT_EQ(w.text(1000), "Installed.");
    ASSERT_TRUE(w.press(IDCANCEL));
    EXPECT_EQ(w.end(), 0);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(sameContent(p.destination + "\\big" + std::to_string(i) + ".bin", p.items[i].content));
}

// ---- Finish ------------------------------------------------------------------------

// A failed file: the finish page names it in the failure text, only Exit is
// left, and the exit code is the failure's.
TEST(FinishPage, AFailureShowsItsReasonAndFile) {
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    PagesPackage p;
    p.destination = dir + "\\App";
    p.pageOrder = {4, 5, 6};
    p.items = {{"good.txt", PagesPackage::bytesOf("good")}, {"broken.txt", PagesPackage::bytesOf("broken"), 0, true}};
    CreateDirectoryA(p.destination.c_str(), nullptr);
    Walk w;
    ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir));
    ASSERT_TRUE(w.page(4));
    ASSERT_TRUE(w.press(IDOK));
    std::string file = p.destination + "\\broken.txt";
    std::string question = messageText(MSG_DATA_ERROR);
    question.replace(question.find("%s"), 2, file);
    EXPECT_EQ(w.answer(IDNO), question);
    ASSERT_TRUE(w.page(6));
    std::string reason = messageText(MSG_CHECKSUM_ERROR);
    reason.replace(reason.find("%s"), 2, file);
    EXPECT_EQ(lines(w.text(1000)), "Not installed:\n" + reason + "\nRun the installer again.");
    EXPECT_FALSE(IsWindowVisible(w.control(1001)) && w.control(1001));
    EXPECT_FALSE(w.enabled(ID_BACK));
    EXPECT_FALSE(w.enabled(IDOK));
    EXPECT_EQ(w.text(IDCANCEL), "E&xit");
    ASSERT_TRUE(w.press(IDCANCEL));
    EXPECT_EQ(w.end(), MSG_CHECKSUM_ERROR);
    EXPECT_FALSE(fileExists(file));
}

const char RECORDER_TYPE[] = "PavoPagesDocument";

struct LaunchCase {
    const char* name;
    bool uncheck;      // the check box cleared before Exit (then set again when recheck)
    bool recheck;
    bool started;
};

const LaunchCase LAUNCH_CASES[] = {
    {"LeftOnStartsTheProgram", false, false, true},
    {"ClearedStartsNothing", true, false, false},
    {"SetAgainStartsIt", true, true, true},
};

class Launch : public ::testing::TestWithParam<LaunchCase> {};

std::vector<std::string> recorded(const std::string& file) {
    std::vector<std::string> lines;
    if (!fileExists(file)) return lines;
    Bytes b = readFile(file);
    std::string s(b.begin(), b.end());
    for (size_t at = 0, end; (end = s.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(s.substr(at, end - at));
    return lines;
}

// The finish page offers the view button and the launch check box; the view
// button opens the document each time, the check box decides what starts at Exit.
TEST_P(Launch, TheCheckBoxDecidesWhatStartsAtExit) {
    const LaunchCase& c = GetParam();
    std::string dir = caseFolder(WIZARD_WORK_DIR);
    std::string record = dir + "\\record.txt";
    SetEnvironmentVariableA("PAVO_RECORD", record.c_str());
    // The document type opens with the recorder.
    HKEY k;
    RegCreateKeyA(HKEY_CLASSES_ROOT, ".pvpage", &k);
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(RECORDER_TYPE), sizeof RECORDER_TYPE);
    RegCloseKey(k);
    std::string command = "\"" + hostToWine(RECORDER_EXE) + "\" \"%1\"";
    RegCreateKeyA(HKEY_CLASSES_ROOT, (std::string(RECORDER_TYPE) + "\\shell\\open\\command").c_str(), &k);
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), DWORD(command.size() + 1));
    RegCloseKey(k);

    PagesPackage p;
    p.destination = dir + "\\App";
    p.pageOrder = {4, 5, 6};
    p.options |= OPTION_VIEW_BUTTON | OPTION_LAUNCH_CHECKBOX;
    p.texts[{6, 6}] = "View the notes";
    p.texts[{6, 7}] = "Start the program";
    p.items = {{"program.exe", readFile(hostToWine(RECORDER_EXE)), RUN_ON_REQUEST},
               {"notes.pvpage", PagesPackage::bytesOf("notes"), RUN_ON_REQUEST | ITEM_DOCUMENT}};
    CreateDirectoryA(p.destination.c_str(), nullptr);
    Walk w;
    ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir));
    ASSERT_TRUE(w.page(4));
    ASSERT_TRUE(w.press(IDOK));
    ASSERT_TRUE(w.page(6));
    EXPECT_EQ(w.text(1014), "View the notes");
    EXPECT_EQ(w.text(1015), "Start the program");
    EXPECT_TRUE(w.checked(1015));
    // Without a text before the view button, the check box would move up; here the button is shown.
    RECT box;
    GetWindowRect(w.control(1015), &box);
    RECT button;
    GetWindowRect(w.control(1014), &button);
    EXPECT_GT(box.top, button.top);
    ASSERT_TRUE(w.press(1014));
    ASSERT_TRUE(waitUntil([&] { return recorded(record).size() == 1; }, 10000));
    ASSERT_TRUE(w.press(1014));
    ASSERT_TRUE(waitUntil([&] { return recorded(record).size() == 2; }, 10000));
    for (const std::string& line : recorded(record)) EXPECT_NE(line.find("notes.pvpage"), std::string::npos) << line;
    if (c.uncheck) {
        ASSERT_TRUE(w.press(1015));
        EXPECT_TRUE(waitUntil([&] { return !w.checked(1015); }, 5000));
    }
    if (c.recheck) {
        ASSERT_TRUE(w.press(1015));
        EXPECT_TRUE(waitUntil([&] { return w.checked(1015); }, 5000));
    }
    ASSERT_TRUE(w.press(IDCANCEL));
    EXPECT_EQ(w.end(), 0);
    size_t wanted = c.started ? 3 : 2;
    waitUntil([&] { return recorded(record).size() >= wanted; }, c.started ? 10000 : 1500);
    std::vector<std::string> lines = recorded(record);
    ASSERT_EQ(lines.size(), wanted);
    if (c.started) EXPECT_NE(lines[2].find("program.exe"), std::string::npos) << lines[2];
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(RECORDER_TYPE) + "\\shell\\open\\command").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(RECORDER_TYPE) + "\\shell\\open").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(RECORDER_TYPE) + "\\shell").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, RECORDER_TYPE);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ".pvpage");
}

INSTANTIATE_TEST_SUITE_P(Pages, Launch, ::testing::ValuesIn(LAUNCH_CASES),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) { return info.param.name; });

// Without a view button and its text, the check box and its text take the
// button's place; an installation that needs a restart offers no check box.
TEST(FinishPage, TheCheckBoxMovesUpAndARestartHidesIt) {
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "no restart");
        std::string dir = caseFolder(WIZARD_WORK_DIR) + (restart ? "R" : "");
        CreateDirectoryA(dir.c_str(), nullptr);
        PagesPackage p;
        p.destination = dir + "\\App";
        p.pageOrder = {4, 5, 6};
        p.options |= OPTION_LAUNCH_CHECKBOX;
        p.texts[{6, 7}] = "Start the program";
        if (restart) p.texts[{6, 9}] = "yes";
        p.texts[{6, 8}] = "Restart <b>now</b>?";
        CreateDirectoryA(p.destination.c_str(), nullptr);
        Walk w;
        ASSERT_TRUE(w.startIn(writeInstaller(dir, p), dir, "/N"));
        ASSERT_TRUE(w.page(4));
        ASSERT_TRUE(w.press(IDOK));
        ASSERT_TRUE(w.page(6));
        if (!restart) {
            HWND check = w.control(1015);
            ASSERT_TRUE(check);
            EXPECT_FALSE(w.checked(1015)) << "/N clears the launch option";
            RECT box;
            GetWindowRect(check, &box);
            POINT topLeft = {box.left, box.top};
            ScreenToClient(GetParent(check), &topLeft);
            EXPECT_EQ(topLeft.y, 70);
            EXPECT_EQ(topLeft.x, 10);
            EXPECT_EQ(w.text(1001), "Start it now:");
            EXPECT_EQ(w.text(1002), "");
            ASSERT_TRUE(w.press(IDCANCEL));
            EXPECT_EQ(w.end(), 0);
            continue;
        }
        EXPECT_FALSE(w.control(1015)) << "no check box before a restart";
        ASSERT_TRUE(w.press(IDCANCEL));
        // The restart prompt follows the wizard: Exit declines it.
        HWND prompt = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (HWND h : topWindows(w.setup.pi.dwProcessId))
                if (GetDlgItem(h, 1000) && GetDlgItem(h, IDOK) && GetDlgItem(h, IDCANCEL) && !GetDlgItem(h, 1045)) prompt = h;
            return prompt != nullptr;
        }, 10000));
        EXPECT_EQ(windowText(GetDlgItem(prompt, 1000)), "Restart now?");
        EXPECT_EQ(windowText(GetDlgItem(prompt, IDOK)), "&Restart");
        EXPECT_EQ(windowText(prompt), TITLE);
        ASSERT_TRUE(click(prompt, IDCANCEL));
        EXPECT_EQ(w.end(), -2);
        EXPECT_TRUE(fileExists(p.destination + "\\hello.txt"));
    }
}

}  // namespace
