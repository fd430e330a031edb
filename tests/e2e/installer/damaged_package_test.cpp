// A damaged or truncated package never crashes the runtime: it shows the
// package's own damaged-package text (unless silent) and exits with -1.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tests/support/win/installer_run.h"
#include "tests/support/portable/package_builder.h"

namespace {

const char TITLE[] = "Pavo Damage Test";
const char DAMAGED_TEXT[] = "This file contains invalid data.";

Bytes languageBlock() { return buildLanguageBlock(testLanguage(TITLE, "Damage Test", "C:\\Pavo Damage Test")); }

std::string workFile(const char* name) {
    std::string dir = hostToWine(E2E_WORK_DIR);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\" + name;
}

Bytes package(uint32_t appearanceFlags, const Bytes& extraRecords, bool withData = true) {
    AppearanceSpec look;
    look.flags = appearanceFlags;
    PackageBuilder builder;
    builder.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(look), STREAM_ZLIB);
    builder.addRecord(RECORD_LANGUAGE_BLOCK, languageBlock(), STREAM_ZLIB);
    builder.addRecord(RECORD_ITEM_LIST, buildItemList({}));
    builder.add(extraRecords);
    if (withData) builder.addRawData(Bytes(5000, 'x'));   // stored: cutting it cuts only data
    return builder.finish(runtimeImage());
}

struct DamageCase {
    const char* name;
    uint32_t appearanceFlags;
    Bytes (*make)(uint32_t flags);
    bool boxExpected;
};

Bytes truncatedData(uint32_t flags) {
    Bytes p = package(flags, {});
    p.resize(p.size() - 100);
    return p;
}
Bytes truncatedInRecords(uint32_t flags) {
    Bytes p = package(flags, {});
    // Cut inside the language block's stream: no language is ever loaded.
    return Bytes(p.begin(), p.begin() + runtimeImage().size() + 6 + 8 + 40);
}
Bytes badRecord(uint32_t flags) {
    // An item list whose count promises more entries than its bytes hold.
    Bytes list;
    appendU32(list, 0x40000000);
    return package(flags, encodeRecord(RECORD_ITEM_LIST, list));
}
Bytes badStream(uint32_t flags) {
    Bytes payload;
    appendU32(payload, 100);
    appendU8(payload, STREAM_ZLIB);
    for (int i = 0; i < 40; ++i) appendU8(payload, uint8_t(0xA5 ^ i));
    return package(flags, encodeRawRecord(RECORD_TITLE, RECORD_FLAG_COMPRESSED, uint32_t(payload.size()), payload));
}
Bytes noMarker(uint32_t) { return runtimeImage(); }
Bytes hugeRecordSize(uint32_t flags) {
    return package(flags, encodeRawRecord(RECORD_UNINSTALLER, 0, 0xFFFFFFF0u, Bytes(16, 0)));
}

const DamageCase cases[] = {
    {"data area truncated", 0, truncatedData, true},
    {"data area truncated, silent", appearance::FLAG_SILENT, truncatedData, false},
    {"cut inside the header records", 0, truncatedInRecords, false},
    {"item list count that does not fit", 0, badRecord, true},
    {"corrupt compressed record", 0, badStream, true},
    {"no package at all", 0, noMarker, false},
    {"record larger than the file", 0, hugeRecordSize, true},
    {"record larger than the file, silent", appearance::FLAG_SILENT, hugeRecordSize, false},
};

TEST(DamagedPackage, ExitsWithMinusOneAndTheDamagedPackageNote) {
    int n = 0;
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string exe = workFile(("damaged" + std::to_string(n++) + ".exe").c_str());
        writeFile(exe, c.make(c.appearanceFlags));
        Outcome outcome = runInstaller(commandLine(exe));
        EXPECT_EQ(outcome.exitCode, -1);
        if (c.boxExpected) {
            ASSERT_EQ(outcome.boxes.size(), 1u);
            EXPECT_EQ(outcome.boxes[0], DAMAGED_TEXT);
        } else {
            EXPECT_TRUE(outcome.boxes.empty()) << outcome.boxes.size() << " boxes";
        }
    }
}

TEST(DamagedPackage, CompletePackageLoadsAndExitsWithZero) {
    std::string exe = workFile("complete.exe");
    writeFile(exe, package(appearance::FLAG_SILENT, {}));
    Outcome outcome = runInstaller(commandLine(exe));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty());
}

// Every record stored, so that no stream check of its own stands guard: the
// head check alone finds a flipped bit, wherever it lies in the head. The
// package installs one file when it is whole. *dataArea: where its data begins.
Bytes storedPackage(bool headCheck, size_t* dataArea) {
    AppearanceSpec look;
    look.flags = appearance::FLAG_SILENT;
    PackageBuilder builder;
    builder.setHeadCheck(headCheck);
    ItemSpec item;
    item.strings = {"flipped.txt"};
    DataStream d = builder.addData(bytesOf("installed"));
    item.dataOffset = d.offset;
    item.packedSize = d.packedSize;
    item.fileSize = d.fileSize;
    item.checksum = d.checksum;
    builder.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(look));
    builder.addRecord(RECORD_LANGUAGE_BLOCK, languageBlock());
    builder.addRecord(RECORD_ITEM_LIST, buildItemList({item}));
    Bytes out = builder.finish(runtimeImage());
    *dataArea = out.size() - builder.dataSize();
    return out;
}

TEST(DamagedPackage, AFlippedBitAnywhereInTheHeadIsDamage) {
    const std::string installed = "C:\\Pavo Damage Test\\flipped.txt";
    size_t dataArea = 0;
    Bytes good = storedPackage(true, &dataArea);
    size_t first = std::max<size_t>(runtimeImage().size(), 1024) + PACKAGE_MARKER_SIZE;
    // The check's own frame and sums, the records, the end record, the data length.
    std::vector<size_t> bytes = {first, first + 1, first + 2, first + 4, first + 8, first + 12, dataArea - 12,
                                 dataArea - 8, dataArea - 4, dataArea - 1};
    for (size_t at = first + 16; at < dataArea - 12; at += (dataArea - first) / 40) bytes.push_back(at);
    int n = 0;
    for (size_t at : bytes) {
        SCOPED_TRACE("byte " + std::to_string(at - first) + " after the marker");
        DeleteFileA(installed.c_str());
        Bytes b = good;
        b[at] ^= uint8_t(1u << (n % 8));
        std::string exe = workFile(("flipped" + std::to_string(n++) + ".exe").c_str());
        writeFile(exe, b);
        Outcome outcome = runInstaller(commandLine(exe));
        EXPECT_EQ(outcome.exitCode, -1);
        // Only a flip that makes the package ask for a wizard may tell its user.
        EXPECT_LE(outcome.boxes.size(), 1u);
        EXPECT_FALSE(fileExists(installed)) << "nothing of a damaged head is installed";
    }
    // The silent appearance block's type flipped: the block is skipped as an
    // unknown record, the language still loads, and the damaged head cannot
    // say that anybody is there to read a message.
    Bytes lost = good;
    lost[first + 16] ^= 0x10;
    std::string lostExe = workFile("appearance lost.exe");
    writeFile(lostExe, lost);
    Outcome silent = runInstaller(commandLine(lostExe));
    EXPECT_EQ(silent.exitCode, -1);
    EXPECT_TRUE(silent.boxes.empty());

    // Whole, with and without the check (as an older tool wrote it), it installs.
    for (bool headCheck : {true, false}) {
        SCOPED_TRACE(headCheck ? "with its head check" : "without a head check");
        DeleteFileA(installed.c_str());
        std::string exe = workFile("whole.exe");
        writeFile(exe, storedPackage(headCheck, &dataArea));
        EXPECT_EQ(runInstaller(commandLine(exe)).exitCode, 0);
        EXPECT_TRUE(fileExists(installed));
    }
    DeleteFileA(installed.c_str());
}

}  // namespace

namespace {

// A window of the installer's class stands for a running installer: a second
// one exits with 0 before it even looks at its package.
TEST(SingleInstance, SecondInstanceExitsWithZeroWithoutLoading) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PavoClass";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND running = CreateWindowA("PavoClass", "running installer", WS_OVERLAPPED, 0, 0, 10, 10,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(running);

    std::string exe = workFile("second.exe");
    writeFile(exe, truncatedData(0));   // would show the damaged-package box if loaded
    Outcome outcome = runInstaller(commandLine(exe));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty());

    DestroyWindow(running);
    UnregisterClassA("PavoClass", wc.hInstance);
}

}  // namespace
