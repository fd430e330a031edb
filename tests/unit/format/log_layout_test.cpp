// The uninstall log's byte layout: counted strings, the folder/name split and
// the records, checked byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/records.h"
#include "format/log_layout.h"
#include "tests/support/portable/bytes.h"

namespace {

// Returns only the bytes the encoder reports as written, so a record that was not encoded shows up
// as an empty vector in the comparison.
Bytes fileRecord(const char* path, const char* destination, uint8_t attributes) {
    uint8_t out[LOG_RECORD_CAPACITY];
    size_t n = encodeFileRecord(out, sizeof out, path, destination, attributes);
    return Bytes(out, out + n);
}

// destination ends in a backslash or is empty. The expected folder starts with "." when the path
// lies below the destination and is absolute otherwise.
struct SplitCase {
    const char* name;
    const char* path;
    const char* destination;
    const char* folder;
    const char* file;
};

TEST(LogLayout, PathsSplitIntoTheFolderAndNameTheLogStores) {
    // For C:\Prog\App\sub\b.txt the destination prefix is replaced by ".\", which leaves .\sub and
    // b.txt. C:\Prog\Apps differs from the destination at its final backslash, so that path keeps
    // its full folder.
    const SplitCase cases[] = {
        {"directly in the destination", "C:\\Prog\\App\\a.dll", "C:\\Prog\\App\\", ".", "a.dll"},
        {"below it", "C:\\Prog\\App\\sub\\b.txt", "C:\\Prog\\App\\", ".\\sub", "b.txt"},
        {"two levels below", "C:\\Prog\\App\\sub\\dir\\c.txt", "C:\\Prog\\App\\", ".\\sub\\dir", "c.txt"},
        {"elsewhere: absolute folder", "C:\\WINDOWS\\SYSTEM\\c.dll", "C:\\Prog\\App\\", "C:\\WINDOWS\\SYSTEM", "c.dll"},
        {"case ignored", "C:\\Prog\\App\\a.dll", "c:\\prog\\app\\", ".", "a.dll"},
        {"folder item: empty name", "C:\\Prog\\App\\empty\\", "C:\\Prog\\App\\", ".\\empty", ""},
        {"a sibling sharing the prefix is elsewhere", "C:\\Prog\\Apps\\a.dll", "C:\\Prog\\App\\", "C:\\Prog\\Apps",
         "a.dll"},
        {"no destination at all", "D:\\x\\y.txt", "", "D:\\x", "y.txt"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        char folder[260];
        const char* name = nullptr;
        ASSERT_TRUE(splitLogPath(c.path, c.destination, folder, sizeof folder, &name));
        EXPECT_STREQ(folder, c.folder);
        EXPECT_STREQ(name, c.file);
    }
    // Two bytes would hold "." and its NUL, but C:\long needs eight.
    char tiny[2];
    const char* name = nullptr;
    EXPECT_FALSE(splitLogPath("C:\\long\\a", "", tiny, sizeof tiny, &name)) << "a folder that does not fit";
}

TEST(LogLayout, CountedStringsAndRecords) {
    uint8_t out[16];
    EXPECT_EQ(encodeCountedString(out, sizeof out, "", 0), 2u);
    EXPECT_EQ(Bytes(out, out + 2), hexBytes("00 00")) << "an empty string is the two bytes 00 00";
    // Two length bytes and five characters make 7, one more than the 6 offered; the result is then
    // 0, not a shortened string.
    EXPECT_EQ(encodeCountedString(out, 6, "abcde", 5), 0u) << "does not fit";
    // 11 00 is the folder's length, 17, and 05 00 that of c.dll. Neither string has a NUL, and the
    // attribute byte closes the record.
    EXPECT_EQ(fileRecord("C:\\WINDOWS\\SYSTEM\\c.dll", "C:\\P\\", LOG_ATTR_SHARED | LOG_ATTR_SELF_REGISTER),
              hexBytes("11 00 43 3A 5C 57 49 4E 44 4F 57 53 5C 53 59 53 54 45 4D 05 00 63 2E 64 6C 6C 05"));
    uint8_t record[64];
    size_t n = encodeShortcutRecord(record, sizeof record, 1, "C:\\S\\Co\\Pr", "Tool.lnk");
    EXPECT_EQ(Bytes(record, record + n), hexBytes("01 0A 00 43 3A 5C 53 5C 43 6F 5C 50 72 08 00 54 6F 6F 6C 2E 6C 6E 6B"));
}

// The worked example: one file a.dll directly in the destination, no
// shortcut section, no registry list.
TEST(LogLayout, WorkedExampleBytes) {
    // Room for the header, which is filled in once the record's size is known: 4 bytes of count
    // and 11 of record give the 0F.
    Bytes log(8);
    Bytes record = fileRecord("C:\\Prog\\App\\a.dll", "C:\\Prog\\App\\", 0);
    encodeLogHeader(log.data(), LOG_INSTALLED_FILES, 0, uint32_t(4 + record.size()));
    log.insert(log.end(), {1, 0, 0, 0});
    log.insert(log.end(), record.begin(), record.end());
    uint8_t end[LOG_HEADER_SIZE];
    encodeLogHeader(end, END_RECORD, END_FLAG_LOG_COMPLETE, 0);
    log.insert(log.end(), end, end + sizeof end);
    EXPECT_EQ(log, hexBytes("35 12 00 00 0F 00 00 00 01 00 00 00 01 00 2E 05 00 61 2E 64 6C 6C 00 7F 7F 02 00 00 00 00 00"));
}

}  // namespace
