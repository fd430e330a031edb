// Temporary names and folder levels.
#include <gtest/gtest.h>

#include <string>

#include "runtime/base/path_logic.h"

namespace {

struct ExtensionCase { const char* path; const char* result; };
// The last dot of the last component decides: "archive.tar.gz" loses ".gz" alone, and a name
// without a dot gets the new extension appended.
const ExtensionCase extensionCases[] = {
    {"C:\\App\\prog.exe", "C:\\App\\prog.$$A"},
    {"C:\\App\\README", "C:\\App\\README.$$A"},
    {"C:\\App.v2\\README", "C:\\App.v2\\README.$$A"},   // a dot in a folder is not an extension
    {"C:\\App\\archive.tar.gz", "C:\\App\\archive.tar.$$A"},
};

TEST(PathLogic, TemporaryNameReplacesTheExtensionThenCountsUp) {
    for (const ExtensionCase& c : extensionCases) {
        char path[64];
        strcpy(path, c.path);
        ASSERT_TRUE(replaceExtension(path, sizeof path, ".$$A"));
        EXPECT_STREQ(path, c.result);
    }
    // Advancing changes the final letter in place. After Z it returns false and leaves the name as
    // it was, so a caller that tries names in turn comes to an end.
    char path[32] = "C:\\prog.$$A";
    ASSERT_TRUE(advanceTemporaryName(path));
    EXPECT_STREQ(path, "C:\\prog.$$B");
    strcpy(path, "C:\\prog.$$Y");
    ASSERT_TRUE(advanceTemporaryName(path));
    EXPECT_STREQ(path, "C:\\prog.$$Z");
    EXPECT_FALSE(advanceTemporaryName(path)) << "no name after the last letter";
    EXPECT_STREQ(path, "C:\\prog.$$Z");

    char small[12] = "C:\\abc.exe";
    // The capacity passed is 10, not the array's 12. The result would have 10 characters and needs
    // an eleventh byte for the terminator.
    EXPECT_FALSE(replaceExtension(small, 10, ".$$A")) << "cut names would point elsewhere";
}

TEST(PathLogic, FirstFolderLevelAndDriveRoot) {
    // The result is the index of the backslash that closes the first level, here the one after
    // "a". For a network path that is the one after the server name, and -1 means there is no such
    // level.
    EXPECT_EQ(firstLevelEnd("C:\\a\\b\\"), 4);
    EXPECT_EQ(firstLevelEnd("C:\\"), -1);
    EXPECT_EQ(firstLevelEnd("\\\\server\\share\\"), 8);
    EXPECT_EQ(firstLevelEnd("rel\\x\\"), 3);
    EXPECT_EQ(firstLevelEnd("plain"), -1);
    char p[] = "C:\\Program Files\\X";
    cutToDriveRoot(p);
    EXPECT_STREQ(p, "C:\\");
    // A network path has no drive root to cut to, so it must come back unchanged.
    char unc[] = "\\\\s\\x";
    cutToDriveRoot(unc);
    EXPECT_STREQ(unc, "\\\\s\\x");
    EXPECT_STREQ(lastComponent("a\\b\\c.txt"), "c.txt");
    EXPECT_STREQ(lastComponent("c.txt"), "c.txt");
}

TEST(PathLogic, BoundedAppendRefusesWhatDoesNotFit) {
    char buffer[8] = "abc";
    // Three and four characters plus the terminator fill the 8 bytes exactly.
    EXPECT_TRUE(appendText(buffer, sizeof buffer, "defg"));
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_FALSE(appendText(buffer, sizeof buffer, "h"));
    EXPECT_STREQ(buffer, "abcdefg");
    // A refused copy empties the buffer, whereas a refused append keeps the old text.
    EXPECT_FALSE(copyText(buffer, sizeof buffer, "123456789"));
    EXPECT_STREQ(buffer, "");
}

TEST(PathLogic, RegistrationAndVersions) {
    EXPECT_TRUE(isSelfRegisteringLibrary("C:\\x\\lib.dll"));
    EXPECT_TRUE(isSelfRegisteringLibrary("C:\\x\\ctl.ocx"));
    EXPECT_FALSE(isSelfRegisteringLibrary("C:\\x\\types.TLB"));
    EXPECT_FALSE(isSelfRegisteringLibrary("C:\\x\\keys.Reg"));
    // An extension with no file name before it does not count as a library.
    EXPECT_FALSE(isSelfRegisteringLibrary(".dll"));
    EXPECT_GT(compareVersions(0x00020000, 1, 0x00020000, 0), 0);     // 2.0.0.1 > 2.0.0.0
    // The first number of each pair decides before the second is looked at, so a full low half
    // does not lift 1.0 above 2.0.
    EXPECT_LT(compareVersions(0x00010000, 0xFFFFFFFF, 0x00020000, 0), 0);
    EXPECT_EQ(compareVersions(5, 6, 5, 6), 0);
    EXPECT_GT(compareVersions(0x80000000u, 0, 0x7FFFFFFF, 0), 0) << "unsigned comparison";
}

}  // namespace
