// Marker search window, background bitmap choice and volume names.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "format/records.h"
#include "format/writer/package_writer.h"
#include "runtime/package/package_scan.h"
#include "runtime/package/volume_name.h"

namespace {

// The search window as read from a file with a marker at markerOffset.
long searchFile(size_t fileSize, size_t markerOffset) {
    std::vector<uint8_t> file(fileSize, 0x77);   // half-markers everywhere
    // A marker that would run past the end of the file is not written, so the copy stays inside
    // the vector. The 1000-byte case passes exactly: 994 + 6 is 1000.
    if (markerOffset + PACKAGE_MARKER_SIZE <= fileSize)
        std::copy(PACKAGE_MARKER, PACKAGE_MARKER + PACKAGE_MARKER_SIZE, file.begin() + long(markerOffset));
    // The window is the shorter of the scan limit and what the file holds from SCAN_START on. A
    // file of 4000 bytes leaves 4000 - 1020 = 2980 bytes, and one of 1000 bytes leaves 0, where
    // the plain subtraction would wrap round.
    size_t count = std::min<size_t>(fileSize, SCAN_LIMIT);
    size_t available = fileSize > SCAN_START ? fileSize - SCAN_START : 0;
    // The search sees the window but answers with an offset in the file, so the result compares
    // directly with markerOffset.
    return findPackageMarker(file.data() + SCAN_START, std::min(count, available));
}

// A marker counts when all six of its bytes lie in the window. At 199994 it ends at 200000 and is
// found; one byte later its last byte falls outside and the answer is -1.
TEST(MarkerSearch, WindowEdges) {
    struct Case { const char* name; size_t fileSize, marker; long expected; } cases[] = {
        {"at 1019, before the window", 4000, 1019, -1},
        {"at 1020, the first position", 4000, 1020, 1020},
        {"ending at 200000", 300000, 200000 - 6, 200000 - 6},
        {"ending one byte beyond", 300000, 200000 - 5, -1},
        {"in the last bytes of a short file", 3000, 3000 - 6, 3000 - 6},
        {"file shorter than the window start", 1000, 994, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(searchFile(c.fileSize, c.marker), c.expected) << c.name;
}

TEST(MarkerSearch, FirstMarkerWins) {
    std::vector<uint8_t> window(5000, 0);
    // The later marker is written first, so the expected answer depends on position in the window
    // and not on the order of writing.
    for (size_t at : {size_t(3000), size_t(100)})
        std::copy(PACKAGE_MARKER, PACKAGE_MARKER + 6, window.begin() + long(at));
    EXPECT_EQ(findPackageMarker(window.data(), window.size()), long(SCAN_START + 100));
}

// An entry reaches the screen when it is at least as wide and as high. For 700x500 entry 0 is too
// small and entry 1 is the smallest that will do; 1024x700 needs entry 2.
TEST(ScreenBitmap, Choices) {
    Bytes table = buildScreenSizeTable({{640, 480}, {800, 600}, {1024, 768}});
    struct Case { uint32_t w, h; int expected; } cases[] = {
        {800, 600, 1},     // exact
        {1280, 1024, 2},   // all below: the largest
        {700, 500, 1},     // the smallest that reaches the screen
        {640, 480, 0},
        {300, 200, 0},     // all reach: the smallest
        {1024, 700, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseScreenBitmap(table.data(), table.size(), c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(ScreenBitmap, TiesKeepTheEarlierEntryAndEmptyTablesChooseNone) {
    // All three entries reach 700x500. The last is lower but has 512000 pixels against 480000, so
    // it does not win, and of the two equal ones index 0 stays.
    Bytes ties = buildScreenSizeTable({{800, 600}, {800, 600}, {1024, 500}});
    EXPECT_EQ(chooseScreenBitmap(ties.data(), ties.size(), 700, 500), 0);
    Bytes empty = buildScreenSizeTable({});
    EXPECT_EQ(chooseScreenBitmap(empty.data(), empty.size(), 800, 600), -1);
    Bytes lying = empty;
    lying[0] = 50;   // a count larger than the entries: the cursor stops at the end
    EXPECT_EQ(chooseScreenBitmap(lying.data(), lying.size(), 800, 600), -1);
}

// A dot counts as the start of an extension only in the last path component, and only the last dot
// there. The volume number has at least two digits and grows when it needs more, as 100 does.
TEST(VolumeNames, ExtensionReplacedOrAppended) {
    struct Case { const char* path; int volume; const char* expected; } cases[] = {
        {"C:\\CD\\SETUP.EXE", 1, "C:\\CD\\SETUP.D01"},
        {"C:\\CD\\SETUP.D01", 2, "C:\\CD\\SETUP.D02"},
        {"C:\\CD\\SETUP", 1, "C:\\CD\\SETUP.D01"},
        {"C:\\a.b\\SETUP", 3, "C:\\a.b\\SETUP.D03"},
        {"C:\\CD\\my.setup.exe", 12, "C:\\CD\\my.setup.D12"},
        {"SETUP.EXE", 100, "SETUP.D100"},
    };
    for (const Case& c : cases) {
        // The name is rewritten in place, so each literal is first copied into a writable buffer.
        char path[260];
        snprintf(path, sizeof path, "%s", c.path);
        EXPECT_TRUE(makeVolumeName(path, sizeof path, c.volume));
        EXPECT_STREQ(path, c.expected);
    }
}

TEST(VolumeNames, NameThatDoesNotFitIsLeftAlone) {
    char path[12] = "C:\\ABCDEFGH";   // 11 characters, no room for ".D01"
    EXPECT_FALSE(makeVolumeName(path, sizeof path, 1));
    EXPECT_STREQ(path, "C:\\ABCDEFGH");
    // This name also fills the buffer with its 11 characters and the terminator, but replacing
    // ".EXE" with ".D01" adds no length.
    char fits[12] = "C:\\ABCD.EXE";
    EXPECT_TRUE(makeVolumeName(fits, sizeof fits, 1));
    EXPECT_STREQ(fits, "C:\\ABCD.D01");
}

}  // namespace
