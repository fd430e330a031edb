// A damaged or truncated package never crashes the runtime: it shows the
// package's own damaged-package text (unless silent) and exits with -1.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tests/support/installer_run.h"
#include "tests/support/package_builder.h"

namespace {

// Builds installer files, most of them damaged in one way, runs each and checks the exit code and
// the message boxes it showed. Every row of the case table names a function that makes the file,
// usually by having package() assemble a whole one and then cutting it or adding a bad record. Two
// further tests run a complete package and a start while another installer's window exists.
const char TITLE[] = "Pavo Damage Test";
// The box must show exactly this, so it has to agree with the text testLanguage supplies.
const char DAMAGED_TEXT[] = "This file contains invalid data.";

Bytes languageBlock() { return buildLanguageBlock(testLanguage(TITLE, "Damage Test", "C:\\Pavo Damage Test")); }

// An existing folder is fine, so the result is ignored; only the last level is created, and its
// parent must exist.
std::string workFile(const char* name) {
    std::string dir = hostToWine(E2E_WORK_DIR);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\" + name;
}

// Appearance and language go in ahead of extraRecords, so a fault in those comes after the flags
// and the text that the box needs.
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

// boxExpected is false for silent rows and for files that yield no language text.
struct DamageCase {
    const char* name;
    uint32_t appearanceFlags;
    Bytes (*make)(uint32_t flags);
    bool boxExpected;
};

// Drops 100 of the 5000 stored bytes, so all records stay whole.
Bytes truncatedData(uint32_t flags) {
    Bytes p = package(flags, {});
    p.resize(p.size() - 100);
    return p;
}
// Keeps 54 bytes after the runtime image. The distance is fixed, so changing what package() writes
// first moves the cut.
Bytes truncatedInRecords(uint32_t flags) {
    Bytes p = package(flags, {});
    // Cut inside the language block's stream: no language is ever loaded.
    return Bytes(p.begin(), p.begin() + runtimeImage().size() + 6 + 8 + 40);
}
Bytes badRecord(uint32_t flags) {
    // An item list whose count promises more entries than its bytes hold.
    Bytes list;
    // The count is the whole payload: four bytes, with no entry behind it.
    appendU32(list, 0x40000000);
    return package(flags, encodeRecord(RECORD_ITEM_LIST, list));
}
Bytes badStream(uint32_t flags) {
    Bytes payload;
    appendU32(payload, 100);
    appendU8(payload, STREAM_ZLIB);
    // The first byte is 0xA5, whose low four bits are 5 where zlib requires 8, so decoding fails
    // at the header.
    for (int i = 0; i < 40; ++i) appendU8(payload, uint8_t(0xA5 ^ i));
    // The record's size is true (4 + 1 + 40 = 45 bytes); only the stream inside is bad.
    return package(flags, encodeRawRecord(RECORD_TITLE, RECORD_FLAG_COMPRESSED, uint32_t(payload.size()), payload));
}
Bytes noMarker(uint32_t) { return runtimeImage(); }
Bytes hugeRecordSize(uint32_t flags) {
    // Claims 0xFFFFFFF0 bytes but carries 16. In 32 bits, adding that size to an offset of 16 or
    // more wraps round to a small number.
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
        // Each row gets its own file, damaged0.exe onwards.
        std::string exe = workFile(("damaged" + std::to_string(n++) + ".exe").c_str());
        writeFile(exe, c.make(c.appearanceFlags));
        Outcome outcome = runInstaller(commandLine(exe));
        EXPECT_EQ(outcome.exitCode, -1);
        if (c.boxExpected) {
            // Must stop the test on a mismatch, as the next line reads the first box.
            ASSERT_EQ(outcome.boxes.size(), 1u);
            EXPECT_EQ(outcome.boxes[0], DAMAGED_TEXT);
        } else {
            EXPECT_TRUE(outcome.boxes.empty()) << outcome.boxes.size() << " boxes";
        }
    }
}

// The undamaged counterpart: it shows that -1 comes from the damage and not from how package()
// builds files.
TEST(DamagedPackage, CompletePackageLoadsAndExitsWithZero) {
    std::string exe = workFile("complete.exe");
    writeFile(exe, package(appearance::FLAG_SILENT, {}));
    Outcome outcome = runInstaller(commandLine(exe));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty());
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
    // Created without WS_VISIBLE; it only has to exist.
    HWND running = CreateWindowA("PavoClass", "running installer", WS_OVERLAPPED, 0, 0, 10, 10,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(running);

    std::string exe = workFile("second.exe");
    writeFile(exe, truncatedData(0));   // would show the damaged-package box if loaded
    Outcome outcome = runInstaller(commandLine(exe));
    // Loading this file would give -1, so 0 shows that the run ended earlier.
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty());

    // The window goes first, because a class with open windows cannot be unregistered. Left
    // behind, it would make later installer runs exit with 0 too.
    DestroyWindow(running);
    UnregisterClassA("PavoClass", wc.hInstance);
}

}  // namespace
