// A failed or cancelled installation is undone: at its first, a middle and
// its last item, for damaged data, a missing volume, no free temporary name,
// a full disk and a cancel, the destination, the shared-library counts, the
// fonts, the desktop and the pending renames are as they were before the run. A
// finished one keeps nothing of what it replaced; a silent run never asks.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/engine/silent_install.h"

namespace {

using namespace engine_e2e;

// Every file and folder under path with its bytes and read-only bit.
std::map<std::string, std::string> snapshot(const std::string& path, const std::string& prefix = "") {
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
            bool readOnly = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
            tree[prefix + name] = readText(path + "\\" + name) + (readOnly ? " (read-only)" : "");
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return tree;
}

// A folder on a 1 MB file system of its own (small_disk.sh mounts it for
// the tests), seen through Wine's Z: drive; empty when it is not mounted.
std::string smallDisk() {
    std::string path = hostToWine(SMALL_DISK_DIR);
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA((path + "\\").c_str(), &available, &total, &free) || total.QuadPart > (4u << 20))
        return "";
    return path;
}

enum Fault { BAD_CHECKSUM, BAD_STREAM, MISSING_VOLUME, NO_TEMPORARY_NAME, DISK_FULL, CANCEL };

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
    const char* positions[] = {"first", "middle", "last"};
    std::string sharedFile = sharedFolder("pavo_rollback_shared.dll", app) + "\\pavo_rollback_shared.dll";
    std::string desktopLink = specialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Pavo Rollback.lnk";
    std::string fontFileName = specialFolder(CSIDL_FONTS) + "\\pavo_rollback.ttf";
    const char FONT_VALUE[] = "Pavo Rollback Face (TrueType)";
    TestItem font = file("pavo_rollback.ttf", "", DEST_FONTS);
    font.content = fontFile("Pavo Rollback Face", "Pavo Rollback Face");
    ensureKey(HKEY_LOCAL_MACHINE, SHARED_DLLS);
    std::string disk = smallDisk();
    Bytes noise(2u << 20);
    uint32_t seed = 99;
    for (uint8_t& b : noise) { seed = seed * 1103515245 + 12345; b = uint8_t(seed >> 16); }

    for (const Case& c : cases) {
        for (int position = 0; position < 3; ++position) {
            SCOPED_TRACE(std::string(c.name) + ", " + positions[position] + " item");
            SetUp();
            if (c.fault == DISK_FULL) {
                if (disk.empty()) {
                    // Mounting needs root; small_disk.sh says so when it cannot.
                    if (fileExists(hostToWine(std::string(SMALL_DISK_DIR) + ".unavailable")))
                        std::cout << "no small disk to fill: " << readText(hostToWine(std::string(SMALL_DISK_DIR) + ".unavailable"));
                    else
                        ADD_FAILURE() << "no small disk mounted at " << SMALL_DISK_DIR;
                    continue;
                }
                removeTree(disk + "\\app");
                app = disk + "\\app";
            }
            // What was there before: a file the package replaces, a read-only
            // one, one it keeps, one in use, and foreign temporary names.
            writeText(app + "\\replaced.txt", "old");
            writeText(app + "\\protected.txt", "old protected");
            SetFileAttributesA((app + "\\protected.txt").c_str(), FILE_ATTRIBUTE_READONLY);
            writeText(app + "\\kept.txt", "the user's");
            writeText(app + "\\in use.dll", "running");
            if (c.fault == NO_TEMPORARY_NAME)
                for (char letter = 'A'; letter <= 'Z'; ++letter) writeText(app + "\\victim.$$" + letter, "foreign");
            DeleteFileA(sharedFile.c_str());
            DeleteFileA(desktopLink.c_str());
            DeleteFileA(fontFileName.c_str());
            deleteValue(HKEY_LOCAL_MACHINE, NT_FONTS, FONT_VALUE);
            deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, sharedFile);
            clearPendingRenames();
            auto before = snapshot(app);

            TestItem uninstaller = file("Uninstal.exe", "uninstaller data");
            uninstaller.status = UNINSTALLER_ITEM;
            TestItem fresh = file("sub\\deeper\\new.txt", "new");
            fresh.strings[ITEM_DESKTOP_SHORTCUT_NAME] = "Pavo Rollback.lnk";
            std::vector<TestItem> items = {uninstaller, fresh, file("replaced.txt", "new replaced"),
                                           file("protected.txt", "new protected"),
                                           file("kept.txt", "packaged", DEST_INSTALL_PATH, ITEM_ONLY_IF_ABSENT),
                                           file("pavo_rollback_shared.dll", "shared", DEST_SHARED, ITEM_SHARED),
                                           font, file("in use.dll", "new library")};
            TestItem victim = file("victim.txt", "victim");
            if (c.fault == BAD_CHECKSUM) victim.damage = WRONG_CHECKSUM;
            if (c.fault == BAD_STREAM) victim.damage = UNDECODABLE;
            if (c.fault == DISK_FULL) victim.content = noise;
            size_t at = position == 0 ? 0 : position == 1 ? 4 : items.size();
            items.insert(items.begin() + long(at), victim);
            // Only a wizard can be cancelled: at the prompt for the disk its copy misses.
            TestProduct p = c.fault == CANCEL ? wizard(items) : product(items);
            if (c.fault == MISSING_VOLUME || c.fault == CANCEL) p.secondVolumeFrom = int(at);
            std::string exe = caseDir + "\\setup.exe";
            writeFile(exe, buildInstaller(p, runtimeImage()).volumes[0]);

            // Held without sharing: the library can only be replaced at the restart.
            HANDLE held = CreateFileA((app + "\\in use.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            Outcome outcome;
            if (c.fault == CANCEL) {
                // Cancel the disk prompt, then yes, cancel the installation.
                outcome = runInstaller(commandLine(exe, "/DEL"), workDir.c_str(), [](const std::string& box) {
                    return box.find("Please insert disk") != std::string::npos ? IDCANCEL : IDYES;
                });
            } else {
                outcome = run(exe);
            }
            CloseHandle(held);
            EXPECT_EQ(outcome.exitCode, c.exitCode);
            EXPECT_EQ(outcome.boxes.size(), c.fault == CANCEL ? 2u : 0u) << "a silent run asks nothing";
            EXPECT_EQ(snapshot(app), before) << "everything as it was";
            EXPECT_FALSE(fileExists(sharedFile));
            EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, sharedFile, nullptr)) << "the count is undone";
            EXPECT_FALSE(fileExists(desktopLink));
            EXPECT_FALSE(fileExists(fontFileName));
            EXPECT_FALSE(readValue(HKEY_LOCAL_MACHINE, NT_FONTS, FONT_VALUE, nullptr)) << "the font is removed again";
            // The replacement left for the restart has nothing left to move.
            for (const std::string& pair : pendingRenamesUnder(app, false)) {
                std::string source = pair.substr(0, pair.find('|'));
                if (source.rfind("\\??\\", 0) == 0) source.erase(0, 4);
                EXPECT_FALSE(fileExists(source)) << pair;
            }
            clearPendingRenames();
        }
    }
    if (!disk.empty()) removeTree(disk + "\\app");
}

TEST_F(SilentInstall, FinishedInstallationDropsTheReplacedFiles) {
    writeText(app + "\\replaced.txt", "old");
    writeText(app + "\\protected.txt", "old protected");
    SetFileAttributesA((app + "\\protected.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ensureKey(HKEY_LOCAL_MACHINE, SHARED_DLLS);
    std::string sharedFile = sharedFolder("pavo_rollback_shared.dll", app) + "\\pavo_rollback_shared.dll";
    deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, sharedFile);
    TestProduct p = product({file("replaced.txt", "new replaced"), file("protected.txt", "new protected"),
                             file("pavo_rollback_shared.dll", "shared", DEST_SHARED, ITEM_SHARED)});
    EXPECT_EQ(install(p).exitCode, 0);
    std::map<std::string, std::string> expected = {{"replaced.txt", "new replaced"},
                                                   {"protected.txt", "new protected (read-only)"}};
    EXPECT_EQ(snapshot(app), expected) << "no old file kept aside";
    EXPECT_EQ(readDword(HKEY_LOCAL_MACHINE, SHARED_DLLS, sharedFile), 1u);
    SetFileAttributesA((app + "\\protected.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, sharedFile);
    DeleteFileA(sharedFile.c_str());
}

// A temporary copy asks for a missing disk only in a wizard; silent, it
// fails as a run from a fixed disk does.
TEST_F(SilentInstall, SilentTemporaryCopyDoesNotAskForAMissingDisk) {
    TestProduct p = product({file("first.txt", "first"), file("second.txt", "second")});
    p.secondVolumeFrom = 1;
    std::string exe = caseDir + "\\setup.exe";
    writeFile(exe, buildInstaller(p, runtimeImage()).volumes[0]);
    Outcome outcome = run(exe, "/DEL", IDCANCEL);
    EXPECT_EQ(outcome.exitCode, MSG_FILE_CORRUPT);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_FALSE(fileExists(app + "\\first.txt"));
    clearPendingRenames();
}

}  // namespace
