// The engine's Win32 pieces in-process: destinations of every kind, the
// destination checks, free space, deferred replacement on both platform
// families and font names, against what Windows (here Wine) reports itself.
#include <gtest/gtest.h>
#include <algorithm>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "format/checksum.h"
#include "format/writer/package_writer.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/fonts_win.h"
#include "runtime/engine/install_item_win.h"
#include "runtime/engine/preparation_win.h"
#include "runtime/base/font_name.h"
#include "runtime/engine/item_list.h"
#include "runtime/package/volume_reader_win.h"
#include "runtime/engine/deferred_replace_win.h"
#include "runtime/engine/install_loop_win.h"
#include "runtime/engine/journal_win.h"
#include "tests/support/win/files.h"
#include "tests/support/win/registry.h"
#include "tests/support/win/system_folders.h"
#include "tests/support/win/installer_state_reset.h"

namespace {

// Runs the engine's functions inside the test process and compares their answers with those
// Windows gives for the same question. The fixture points the global installer state at its own
// buffers, useItems installs an encoded item list there, and item() finds the entries that tests
// pass to the engine. The tests share one work folder on disk, so several clear leftovers before
// they start. The journal tests at the end write journal bytes by hand and let beginJournal undo
// them.
const std::string workDir = hostToWine(ENGINE_WORK_DIR);

// Lets a folder be joined to a name whether or not the system reported it with a trailing
// backslash, as it does for a drive root. An empty string stays empty.
std::string withSlash(std::string s) {
    if (!s.empty() && s.back() != '\\') s += '\\';
    return s;
}

// The installer state with its path buffers, as start-up leaves it.
class EngineState : public ::testing::Test {
protected:
    // The global state holds bare pointers to these arrays, so they are valid only while the
    // fixture object lives. SetUp fills just package and destination; the rest have no defined
    // content until something writes them.
    char package[PATH_CAPACITY], volume[PATH_CAPACITY], destination[PATH_CAPACITY], work[WORK_PATH_CAPACITY],
        scratch[PATH_CAPACITY], error[PATH_CAPACITY], uninstaller[PATH_CAPACITY];
    // Owns the bytes the state's item pointers refer to. Each useItems call replaces it, so
    // entries obtained from item() before that call must not be used afterwards.
    Bytes list;

    void SetUp() override {
        resetInstallerState();
        ownStartup().packagePath = package;
        ownStartup().volumePath = volume;
        ownStartup().destinationDir = destination;
        ownStartup().workPath = work;
        ownStartup().scratchPath = scratch;
        ownStartup().errorFileName = error;
        ownStartup().uninstallerPath = uninstaller;
        ownVolume().volumeHandle = INVALID_HANDLE_VALUE;
        ownPackage().currentLanguage = -1;
        // The high bit of GetVersion is clear on the NT family and set on the Windows 95 family.
        // The deferred replacement tests override this value to reach both branches.
        ownStartup().isWindowsNT = (GetVersion() & 0x80000000) == 0;
        CreateDirectoryA(workDir.c_str(), nullptr);
        lstrcpyA(package, (workDir + "\\cd\\SETUP.EXE").c_str());
        lstrcpyA(destination, (workDir + "\\dest\\").c_str());
    }
    void useItems(const std::vector<ItemSpec>& items) {
        list = buildItemList(items);
        ownPackage().currentLanguage = 0;
        ownPackage().itemLists[0] = list.data();
        ownPackage().itemListSizes[0] = uint32_t(list.size());
        // The current list starts behind the first four bytes, while itemLists and itemListSizes
        // describe the whole block including them.
        ownPackage().currentItemList = list.data() + 4;
        ownPackage().currentItemCount = uint32_t(items.size());
    }
    // Walks the list entry by entry from the start. The index must be below the number of items
    // given to useItems, as nothing here checks it.
    const uint8_t* item(int index) {
        const uint8_t* e = firstItem();
        for (int i = 0; i < index; ++i) e = nextItem(e, itemListEnd());
        return e;
    }
};

// Fills the ten string slots of an item: the file name goes into the first, the custom folder into
// the last, and the others stay empty.
ItemSpec named(const char* fileName, uint32_t kind, uint32_t flags = 0, const char* custom = "") {
    ItemSpec s;
    s.destinationKind = kind;
    s.flags = flags;
    s.strings = {fileName, "", "", "", "", "", "", "", "", custom};
    return s;
}

TEST_F(EngineState, EveryDestinationKindResolvesToItsFolder) {
    char shared[MAX_PATH] = "", current[MAX_PATH] = "";
    UINT sharedLength = MAX_PATH, currentLength = MAX_PATH;
    std::string application = workDir + "\\dest";
    // Asks Windows itself where a shared file belongs. The recommended folder arrives in shared,
    // and the system folder stands in for it below when that stays empty.
    VerFindFileA(VFFF_ISSHAREDFILE, const_cast<char*>("a.txt"), const_cast<char*>(windowsDir().c_str()),
                 const_cast<char*>(application.c_str()), current, &currentLength,
                 shared, &sharedLength);
    char system[MAX_PATH], temp[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    GetTempPathA(MAX_PATH, temp);
    std::string dest = workDir + "\\dest\\";

    struct Case { ItemSpec item; std::string expected; };
    // DEST_INSTALL_PATH keeps the folders inside the name, while the flat, Windows, shared,
    // desktop and temporary kinds keep only the last part: sub\a.txt becomes a.txt. Kinds 6 and 77
    // end up in the install folder. An item that is not copied resolves beside the package, in cd,
    // unless it is also marked as kept.
    const Case cases[] = {
        {named("sub\\deeper\\a.txt", DEST_INSTALL_PATH), dest + "sub\\deeper\\a.txt"},
        {named("sub\\a.txt", DEST_WINDOWS), withSlash(windowsDir()) + "a.txt"},
        {named("sub\\a.txt", DEST_SHARED), withSlash(shared[0] ? shared : system) + "a.txt"},
        {named("a.txt", DEST_FONTS), withSlash(specialFolder(CSIDL_FONTS)) + "a.txt"},
        {named("sub\\a.txt", DEST_INSTALL_FLAT), dest + "a.txt"},
        {named("sub\\a.txt", DEST_DESKTOP), withSlash(specialFolder(CSIDL_DESKTOPDIRECTORY)) + "a.txt"},
        {named("a.txt", 6), dest + "a.txt"},
        {named("sub\\a.txt", DEST_TEMP), withSlash(temp) + "a.txt"},
        {named("a.txt", DEST_CUSTOM, 0, "#Windows#\\Custom"), withSlash(windowsDir()) + "Custom\\a.txt"},
        {named("a.txt", 77), dest + "a.txt"},
        {named("docs\\readme.txt", DEST_INSTALL_PATH, ITEM_NOT_COPIED), workDir + "\\cd\\docs\\readme.txt"},
        // Kept by preparation: still its destination, for its shortcuts and its start.
        {named("sub\\a.txt", DEST_INSTALL_PATH, ITEM_NOT_COPIED | ITEM_KEPT_EXISTING), dest + "sub\\a.txt"},
        {named("sub\\", DEST_INSTALL_PATH, ITEM_FOLDER), dest + "sub\\"},
    };
    // Keeps the order of the cases, so one index serves both the expected path and the encoded
    // entry.
    std::vector<ItemSpec> items;
    for (const Case& c : cases) items.push_back(c.item);
    useItems(items);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].expected);
        EXPECT_EQ(resolveDestination(item(int(i))), 0);
        // The fault is reported apart from the return value, so both are checked for each item.
        EXPECT_EQ(resolutionFault(), 0);
        EXPECT_STREQ(ownStartup().workPath, cases[i].expected.c_str());
    }
}

TEST_F(EngineState, NamesThatWouldLeaveTheirFolderResolveToNothing) {
    // The names climb out with either kind of slash, start at a drive, end in two dots or are
    // empty. For a kind that keeps only the last part, x\.. would leave just the two dots, which
    // still name the parent folder.
    useItems({named("..\\..\\escape.txt", DEST_INSTALL_PATH), named("C:\\windows\\escape.txt", DEST_INSTALL_PATH),
              named("sub/../../escape.txt", DEST_INSTALL_PATH), named("x\\..", DEST_WINDOWS),
              named("a/../../b.dll", DEST_SHARED), named("", DEST_INSTALL_PATH)});
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        resolveDestination(item(i));
        // The verdict is read from the fault, not from the return value, and the work path must be
        // empty so that no later step can act on a half-built name.
        EXPECT_EQ(resolutionFault(), MSG_FILE_CORRUPT);
        EXPECT_STREQ(ownStartup().workPath, "");
    }
    // A path longer than the work buffer is refused, never cut into another name.
    lstrcpyA(destination, ("C:\\" + std::string(250, 'd') + "\\").c_str());
    // The destination has 3 + 250 + 1 = 254 characters and the name 250 + 1 + 100 = 351, which
    // makes 605 together. The fault differs from that of a bad name: the path is well formed but
    // does not fit.
    useItems({named((std::string(250, 'a') + "\\" + std::string(100, 'b')).c_str(), DEST_INSTALL_PATH)});
    resolveDestination(item(0));
    EXPECT_EQ(resolutionFault(), MSG_CANNOT_CREATE);
}

TEST_F(EngineState, ValidationMakesTheFullPathAndCreatesMissingFolders) {
    ownPackage().silentMode = true;
    // The relative destination below is completed from the current directory, so this call decides
    // the expected result.
    SetCurrentDirectoryA(workDir.c_str());
    lstrcpyA(destination, "made/by/validation");
    ASSERT_EQ(validateDestination(), 0);
    // Besides being made absolute, the path has its forward slashes turned into backslashes and
    // gains a trailing one. The buffer is rewritten in place.
    EXPECT_EQ(std::string(destination), workDir + "\\made\\by\\validation\\");
    EXPECT_NE(GetFileAttributesA(destination), INVALID_FILE_ATTRIBUTES);

    // Normalised as Windows opens it; a root or a device is no folder the
    // uninstaller could remove.
    lstrcpyA(destination, ("\\\\?\\" + workDir + "\\made\\..\\prefixed. ").c_str());
    ASSERT_EQ(validateDestination(), 0);
    EXPECT_EQ(std::string(destination), workDir + "\\prefixed\\");
    lstrcpyA(destination, "C:\\");
    EXPECT_EQ(validateDestination(), 5);
    lstrcpyA(destination, "\\\\.\\NUL");
    EXPECT_EQ(validateDestination(), 5);

    lstrcpyA(destination, "");
    EXPECT_EQ(validateDestination(), 5);

    // A letter no drive holds: nothing can be created there.
    DWORD drives = GetLogicalDrives();
    // Searches downwards from Q for a free letter. Bit 0 of the mask is drive A, so Q is tested
    // with bit 16.
    char letter = 'Q';
    while (letter > 'E' && (drives & (1u << (letter - 'A')))) --letter;
    std::string missing = std::string(1, letter) + ":\\Pavo\\App";
    lstrcpyA(destination, missing.c_str());
    EXPECT_EQ(validateDestination(), 5);

    // Only the part before the last backslash is created. The last part counts as a file name and
    // must not become a folder, which the third check confirms. The result is 0 on success and 1
    // on failure.
    EXPECT_EQ(createFolderChain((workDir + "\\chain\\one\\two\\file.txt").c_str()), 0);
    EXPECT_NE(GetFileAttributesA((workDir + "\\chain\\one\\two").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((workDir + "\\chain\\one\\two\\file.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(createFolderChain((missing + "\\x").c_str()), 1);
}

TEST_F(EngineState, FreeSpaceAgreesWithTheSystemBeyondFourGigabytes) {
    // Other programs may write to the disk meanwhile: the answer must lie
    // between the free space seen before and after, give or take 64 MiB.
    ULARGE_INTEGER before, after, total, free;
    // The first three characters of the work folder are its drive root, such as C:\.
    ASSERT_TRUE(GetDiskFreeSpaceExA(workDir.substr(0, 3).c_str(), &before, &total, &free));
    uint32_t clusterKb = 0;
    int kb = queryFreeSpace((workDir + "\\dest\\").c_str(), &clusterKb);
    ASSERT_TRUE(GetDiskFreeSpaceExA(workDir.substr(0, 3).c_str(), &after, &total, &free));
    ASSERT_NE(kb, -1);
    // 4 TiB is 2 to the power 42 bytes, or 2 to the power 32 KB, the first amount that no longer
    // fits 32 bits. From there on the answer is -2 instead of a size.
    if (before.QuadPart >= (uint64_t(4) << 40)) {
        EXPECT_EQ(kb, -2);
    } else {
        double low = double(std::min(before.QuadPart, after.QuadPart) >> 10) - 64.0 * 1024;
        double high = double(std::max(before.QuadPart, after.QuadPart) >> 10) + 64.0 * 1024;
        // The int carries an unsigned count of KB: 3 TiB is 3221225472 KB, which is negative until
        // it is cast. Only -1 and -2 have meanings of their own.
        EXPECT_GE(double(uint32_t(kb)), low) << "no 32-bit overflow";
        EXPECT_LE(double(uint32_t(kb)), high) << "no 32-bit overflow";
    }
    EXPECT_GE(clusterKb, 1u);
    EXPECT_EQ(queryFreeSpace("", nullptr), -1);
}

TEST_F(EngineState, SpaceCheckCountsItemsAndNotesReadOnlyTargets) {
    CreateDirectoryA((workDir + "\\dest").c_str(), nullptr);
    std::string locked = workDir + "\\dest\\readonly.txt";
    // A run that stopped early may have left the file read-only, and then the write below would
    // fail.
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    writeText(locked, "old");
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    ItemSpec small = named("readonly.txt", DEST_INSTALL_PATH);
    small.fileSize = 10;
    useItems({small});
    // 0 means that the items fit. The read-only target does not fail the check, it only sets the
    // flag tested next.
    EXPECT_EQ(checkDiskSpace(), 0);
    EXPECT_TRUE(ownEngine().readOnlyTargetFound);
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);

    // More than the drive holds, in items of almost 4 GB each.
    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExA(workDir.substr(0, 3).c_str(), &available, &total, &free));
    if (available.QuadPart >= (uint64_t(4) << 40)) GTEST_SKIP() << "more than 4 TiB free";
    std::vector<ItemSpec> big;
    // Makes two items more than the free space holds whole 4 GiB units. With 10 GiB free the shift
    // gives 2, so i runs from 0 to 3 and four items ask for almost 16 GiB. Each is only 4096 bytes
    // short of 4 GiB, too little to bring the sum below the free space.
    for (uint64_t i = 0; i <= (available.QuadPart >> 32) + 1; ++i) {
        ItemSpec s = named(("big" + std::to_string(i)).c_str(), DEST_INSTALL_PATH);
        s.fileSize = 0xFFFFF000u;
        big.push_back(s);
    }
    useItems(big);
    EXPECT_EQ(checkDiskSpace(), 1);
}

// The install step enters an item's folder only when it does not stand in it
// already; a folder removed after the previous item must still be made again.
TEST_F(EngineState, FolderRemovedBetweenTwoItemsIsMadeAgain) {
    std::string app = workDir + "\\again";
    // Clears what an earlier run left, so that the folder is really missing when the first item is
    // installed.
    DeleteFileA((app + "\\sub\\a.txt").c_str());
    DeleteFileA((app + "\\sub\\b.txt").c_str());
    RemoveDirectoryA((app + "\\sub").c_str());
    // A package whose data area starts at the file's first byte.
    Bytes file(4, 0);
    std::vector<ItemSpec> items;
    for (const char* name : {"sub\\a.txt", "sub\\b.txt"}) {
        // Character 4 of sub\a.txt is the a, so each file is filled with its own letter and a
        // mix-up of the two would show.
        Bytes plain(3000, uint8_t(name[4]));
        Bytes stream = compressStream(STREAM_ZLIB, plain);
        ItemSpec s = named(name, DEST_INSTALL_PATH);
        // Offsets count from behind the four-byte length field: the first stream lies at byte 4 of
        // the file and has offset 0.
        s.dataOffset = uint32_t(file.size() - 4);
        s.packedSize = uint32_t(stream.size());
        s.fileSize = uint32_t(plain.size());
        // The checksum covers the unpacked bytes, not the compressed stream.
        s.checksum = updateChecksum(0, plain.data(), plain.size());
        appendBytes(file, stream);
        items.push_back(s);
    }
    // Can only be filled in once both streams are appended. The length leaves out the field
    // itself.
    patchU32(file, 0, uint32_t(file.size() - 4));
    std::string volume = workDir + "\\again.bin";
    writeFile(volume, file);
    lstrcpyA(package, volume.c_str());
    lstrcpyA(destination, (app + "\\").c_str());
    ownPackage().lengthFieldOffset = 0;
    ownPackage().silentMode = true;
    useItems(items);
    // Needs the package path, the destination and the item list set above, and has to succeed
    // before the first installNextItem.
    ASSERT_EQ(prepareInstallation(), 1);

    // Each call handles one item and moves on, which lets the test remove the folder between the
    // two.
    ASSERT_EQ(installNextItem(), 1);
    EXPECT_EQ(readText(app + "\\sub\\a.txt"), std::string(3000, 'a'));
    SetCurrentDirectoryA(workDir.c_str());   // the folder can only go while nobody stands in it
    ASSERT_TRUE(DeleteFileA((app + "\\sub\\a.txt").c_str()));
    ASSERT_TRUE(RemoveDirectoryA((app + "\\sub").c_str()));
    ASSERT_EQ(installNextItem(), 1);
    EXPECT_EQ(readText(app + "\\sub\\b.txt"), std::string(3000, 'b'));
    EXPECT_EQ(itemStatus(item(1)), STATUS_INSTALLED);
    // The fixture has no TearDown, so a test that opened the volume must close it itself.
    closeVolume();
}

TEST_F(EngineState, LockProbeSeesOpenFilesAndKeepsReadOnlyOnes) {
    std::string path = workDir + "\\probe.txt";
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    writeText(path, "x");
    EXPECT_EQ(isFileLocked(path.c_str()), 0);
    // Sharing only reading denies others write access for as long as this handle is open.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(isFileLocked(path.c_str()), 1);
    CloseHandle(held);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    // The read-only attribute alone does not count as a lock, and the probe must leave it in
    // place.
    EXPECT_EQ(isFileLocked(path.c_str()), 0);
    EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A missing file is not locked, so a first installation is not held up.
    EXPECT_EQ(isFileLocked((workDir + "\\no such file").c_str()), 0);
}

TEST_F(EngineState, DeferredReplacementOnWindowsNt) {
    // Set by hand to reach this branch whatever system the test runs on.
    ownStartup().isWindowsNT = true;
    clearPendingRenames();
    std::string source = workDir + "\\new.$$A", target = workDir + "\\in use.dll", doomed = workDir + "\\doomed.exe";
    writeText(source, "new");
    writeText(target, "old");
    writeText(doomed, "temp copy");
    // The target comes first and its replacement second. A null target, as in the next call, means
    // that the file is to be deleted at the restart.
    EXPECT_TRUE(scheduleReplace(target.c_str(), source.c_str()));
    EXPECT_TRUE(scheduleReplace(nullptr, doomed.c_str()));
    std::string pending = pendingRenames();
    // Windows keeps pairs of source and target, shown here with a bar after each string. The
    // exclamation mark allows an existing target to be replaced, and an empty target, seen as two
    // bars in a row, means deletion.
    EXPECT_NE(pending.find("\\??\\" + source + "|!\\??\\" + target + "|"), std::string::npos) << pending;
    EXPECT_NE(pending.find("\\??\\" + doomed + "||"), std::string::npos) << pending;
    // Takes the entries out again, so that no later restart acts on the test files.
    clearPendingRenames();
}

TEST_F(EngineState, DeferredReplacementOnTheWindows95FamilyWritesWininit) {
    ownStartup().isWindowsNT = false;
    std::string ini = windowsDir() + "\\WININIT.INI";
    // An old file would mix its lines with those checked below.
    DeleteFileA(ini.c_str());
    std::string a = workDir + "\\first copy.exe", b = workDir + "\\second copy.exe";
    std::string source = workDir + "\\replacement.$$A", target = workDir + "\\long target name.dll";
    // The files have to exist before the next step, because GetShortPathNameA fails for a path
    // that is not there.
    for (const std::string& p : {a, b, source, target}) writeText(p, "x");
    char shortA[MAX_PATH], shortB[MAX_PATH], shortSource[MAX_PATH], shortTarget[MAX_PATH];
    GetShortPathNameA(a.c_str(), shortA, MAX_PATH);
    GetShortPathNameA(b.c_str(), shortB, MAX_PATH);
    GetShortPathNameA(source.c_str(), shortSource, MAX_PATH);
    GetShortPathNameA(target.c_str(), shortTarget, MAX_PATH);

    EXPECT_TRUE(scheduleReplace(nullptr, a.c_str()));
    // A second deletion uses the key NUL again. Writing it as an ordinary ini value would replace
    // the first line, so both are looked for below.
    EXPECT_TRUE(scheduleReplace(nullptr, b.c_str()));
    EXPECT_TRUE(scheduleReplace(target.c_str(), source.c_str()));
    std::string text = readText(ini);
    // Removed before the checks, so it is gone even when one of them fails and no restart can
    // process it.
    DeleteFileA(ini.c_str());
    EXPECT_NE(text.find("[Rename]"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("NUL=") + shortA), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("NUL=") + shortB), std::string::npos) << text;
    // The line has the target on the left and the source on the right, both as short names, since
    // WININIT.INI is processed before long names are available.
    EXPECT_NE(text.find(std::string(shortTarget) + "=" + shortSource), std::string::npos) << text;
    EXPECT_EQ(text.find("xyz"), std::string::npos) << text;
}

TEST_F(EngineState, FontNameFromARealFontFile) {
    std::string font = windowsDir() + "\\Fonts\\marlett.ttf";
    if (GetFileAttributesA(font.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no marlett.ttf in the prefix";
    char name[FONT_NAME_CAPACITY];
    readFontName(font.c_str(), name);
    EXPECT_STREQ(name, "Marlett");
    readFontName((workDir + "\\no such font.ttf").c_str(), name);
    // The buffer still holds Marlett from the call before, so this also shows that a failed read
    // clears it.
    EXPECT_STREQ(name, "");
}

TEST_F(EngineState, AfterRestartItemsAreTheLaunchGroupsDueThen) {
    struct Case { uint32_t flags; bool counted; };
    // RUN_AT_END and RUN_AT_FINISH_PAGE count only together with ITEM_AFTER_RESTART, while
    // RUN_AT_EXIT and RUN_ON_REQUEST count on their own.
    const Case cases[] = {
        {0, false},
        {RUN_AT_END, false},
        {RUN_AT_END | ITEM_AFTER_RESTART, true},
        {RUN_AT_FINISH_PAGE, false},
        {RUN_AT_FINISH_PAGE | ITEM_AFTER_RESTART, true},
        {RUN_AT_EXIT, true},
        {RUN_ON_REQUEST, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The flags sit on the second item, behind one that never counts, so a search that looked
        // only at the first entry would fail.
        useItems({named("a.exe", DEST_INSTALL_PATH), named("b.exe", DEST_INSTALL_PATH, c.flags)});
        EXPECT_EQ(hasAfterRestartItems(), c.counted);
    }
}

}  // namespace

namespace {

// The journal file an earlier run into the destination keeps in the temporary
// folder, named from the destination as the engine names it (other tests'
// runs keep theirs in the same folder at the same time).
std::string journalFileOfThisDestination() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    uint32_t hash = 0;
    // Setting bit 0x20 makes the hash ignore the case of ASCII letters. For a destination of C: it
    // is 99 * 33 + 58 = 3325, and longer paths wrap at 32 bits.
    for (const char* p = startupState().destinationDir; *p; ++p) hash = hash * 33 + uint8_t(*p | 0x20);
    std::string name = temp;
    // Spells the hash as eight letters from a to p, lowest four bits first: 3325 is hex CFD and
    // gives npmaaaaa.
    for (int i = 0; i < 8; ++i, hash >>= 4) name += char('a' + (hash & 15));
    name += "pv.$$J";
    // A short run proves the computed name: the file must exist while the journal is open. If it
    // does not, the empty result stops the calling test at its assertion.
    beginJournal();
    bool made = fileExists(name);
    endJournal(true);
    return made ? name : "";
}

// Builds one record: the kind, a zero byte, then the path and the set-aside name, each with a
// terminating zero. Without a second name, a path of 5 characters gives 9 bytes.
Bytes journalLine(uint8_t kind, const std::string& path, const std::string& aside = "") {
    Bytes b = {kind, 0};
    b.insert(b.end(), path.begin(), path.end());
    b.push_back(0);
    b.insert(b.end(), aside.begin(), aside.end());
    b.push_back(0);
    return b;
}

}  // namespace

// A killed run's journal is undone by the next run into the same folder up to
// its first line that is not one; a damaged file undoes nothing it does not name.
TEST_F(EngineState, TheNextRunUndoesWhatAKilledRunLeftInItsJournal) {
    std::string journal = journalFileOfThisDestination();
    ASSERT_NE(journal, "");
    EXPECT_FALSE(fileExists(journal)) << "an ended run leaves no journal";
    std::string folder = workDir + "\\killed", made = folder + "\\made.txt", kept = folder + "\\kept.txt",
                old = folder + "\\old.txt", aside = folder + "\\old.$$B", temporary = folder + "\\half.$$A";
    CreateDirectoryA(folder.c_str(), nullptr);
    writeFile(made, bytesOf("new"));
    writeFile(old, bytesOf("new version"));
    writeFile(aside, bytesOf("old version"));
    writeFile(temporary, bytesOf("half"));
    writeFile(kept, bytesOf("not the journal's"));
    Bytes lines = journalLine(JOURNAL_FOLDER, folder);
    appendBytes(lines, journalLine(JOURNAL_CREATED, made));
    appendBytes(lines, journalLine(JOURNAL_REPLACED, old, aside));
    appendBytes(lines, journalLine(JOURNAL_DEFERRED, temporary));
    // No known kind has this value, so reading must stop here. The valid line after it would
    // delete kept.txt if reading went on.
    appendBytes(lines, journalLine(0x77, kept));
    appendBytes(lines, journalLine(JOURNAL_CREATED, kept));
    writeFile(journal, lines);
    // Starting the new run is what undoes the old one: the created and temporary files go, and the
    // set-aside copy takes back its place as old.txt.
    beginJournal();
    EXPECT_FALSE(fileExists(made));
    EXPECT_FALSE(fileExists(temporary));
    EXPECT_FALSE(fileExists(aside));
    EXPECT_EQ(readFile(old), bytesOf("old version"));
    EXPECT_EQ(readFile(kept), bytesOf("not the journal's")) << "after a line of no kind nothing is read";
    EXPECT_TRUE(fileExists(folder)) << "not empty: it stays";
    endJournal(true);
    EXPECT_FALSE(fileExists(journal));

    // A line the kill cut short names nothing, not even a file named like its start.
    Bytes whole = journalLine(JOURNAL_CREATED, kept);
    // Tries each shorter length from one byte up. The longest cut lacks only the final zero, so
    // the path is complete and yet the record must not be acted on.
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        writeFile(journal, Bytes(whole.begin(), whole.begin() + long(cut)));
        beginJournal();
        endJournal(true);
        EXPECT_TRUE(fileExists(kept)) << cut;
    }
    EXPECT_FALSE(fileExists(journal));
    // RemoveDirectoryA removes only an empty folder, so the two files left must go first.
    DeleteFileA(old.c_str());
    DeleteFileA(kept.c_str());
    RemoveDirectoryA(folder.c_str());
}
