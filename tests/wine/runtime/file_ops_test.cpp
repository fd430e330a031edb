// The file operations' result codes, modes and positions.
#include "test_support.h"

#include "runtime/base/file_ops_win.h"

namespace {

// Pins down what the runtime's file functions return for complete, short and refused transfers,
// and which open modes can share a file. Calls on one handle build on each other, since a read or
// seek starts where the one before it stopped.
class FileOps : public StateTest {};

TEST_F(FileOps, ReadWriteAndPositions) {
    std::string file = path("data.bin");
    HANDLE out = createOutputFile(file.c_str());
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_EQ(writeExact(out, "abcdefghij", 10), 0);
    closeFile(out);

    HANDLE in = openFile(file.c_str(), FILE_READ);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    // Zeroed so that the three bytes read below end in a terminator for the string comparison.
    char buffer[16] = {};
    EXPECT_EQ(seekTo(in, 2), 2u);
    EXPECT_EQ(fileLength(in), 10u);
    EXPECT_EQ(filePosition(in), 2u) << "fileLength keeps the position";
    EXPECT_EQ(readExact(in, buffer, 3), 0);
    EXPECT_STREQ(buffer, "cde");
    // The read moved the position from 2 to 5, and two more make 7.
    EXPECT_EQ(seekBy(in, 2), 7u);
    EXPECT_EQ(seekFromEnd(in, -1), 9u);
    // At position 9 one of the ten bytes is left, so a request for two falls short.
    EXPECT_EQ(readExact(in, buffer, 2), 1) << "a short read fails";
    EXPECT_EQ(seekTo(in, 8), 8u);
    EXPECT_EQ(readUpTo(in, buffer, 5), 2u);
    EXPECT_EQ(writeExact(in, "x", 1), 2) << "a read-only handle cannot write";
    closeFile(in);
}

TEST_F(FileOps, ModesAndSharing) {
    std::string file = path("shared.bin");
    writeFile(file, Bytes{1, 2, 3});
    EXPECT_EQ(openFile(path("none.bin").c_str(), FILE_READ), INVALID_HANDLE_VALUE);

    HANDLE reader = openFile(file.c_str(), FILE_READ);
    HANDLE second = openFile(file.c_str(), FILE_READ);
    EXPECT_NE(second, INVALID_HANDLE_VALUE) << "readers share";
    EXPECT_EQ(openFile(file.c_str(), FILE_WRITE), INVALID_HANDLE_VALUE) << "a writer needs the file alone";
    closeFile(second);
    closeFile(reader);

    HANDLE writer = openFile(file.c_str(), FILE_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // Exclusion works both ways: an open writer keeps readers out too.
    EXPECT_EQ(openFile(file.c_str(), FILE_READ), INVALID_HANDLE_VALUE);
    closeFile(writer);

    HANDLE both = openFile(file.c_str(), FILE_READ_WRITE);
    ASSERT_NE(both, INVALID_HANDLE_VALUE);
    uint8_t b = 0;
    EXPECT_EQ(readExact(both, &b, 1), 0);
    EXPECT_EQ(writeExact(both, &b, 1), 0);
    closeFile(both);
}

}  // namespace
