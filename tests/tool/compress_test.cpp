// The parallel zlib stream: one standard stream whatever the blocks and threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <thread>

#include "tool/compress.h"
#include "tool/errors.h"
#include "tool/file_util.h"
#include "tool_test_support.h"

namespace {

// The parallel compressor is checked against zlib itself: inputs with repeatable contents are
// compressed in blocks, then inflated by the library's own one-call function and compared. The
// CompressAll tests turn to files, one missing and one rewritten by a second thread while it is
// read. The last test covers the stamp that readStableFile compares with. The extra byte of room
// gives an empty input a real buffer and lets a stream that is one byte too long show up as a
// difference in size.
Bytes inflateAll(const Bytes& stream, size_t expected) {
    Bytes out(expected + 1);
    uLongf n = uLongf(out.size());
    int rc = uncompress(out.data(), &n, stream.data(), uLong(stream.size()));
    EXPECT_EQ(Z_OK, rc);
    out.resize(n);
    return out;
}

// Text that repeats across block boundaries, so a block without its
// dictionary would compress visibly worse.
Bytes codeLike(size_t n) {
    static const char* lines[] = {"int main(int argc, char** argv) {\n", "    return installItem(item, flags);\n",
                                  "}\n", "// the destination folder of the item\n", "    for (size_t i = 0; i < n; ++i)\n"};
    Bytes b;
    // A fixed start value gives the same text on each run, so a failure can be repeated.
    uint32_t x = 7;
    while (b.size() < n) {
        const char* l = lines[(x = x * 1103515245u + 12345u) >> 29 & 3];
        b.insert(b.end(), l, l + strlen(l));
    }
    // Whole lines overshoot the wanted size, so the last one is cut; the block tests need exact
    // lengths.
    b.resize(n);
    return b;
}

// Bytes with hardly any repetition, which deflate cannot shrink. They come from the top of the
// generator's state, because its low bits repeat after short periods.
Bytes noise(size_t n) {
    Bytes b(n);
    uint32_t x = 99;
    for (uint8_t& c : b) c = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return b;
}

}  // namespace

TEST(ParallelZlib, InflatesToTheInputForEveryShapeOfInput) {
    const size_t block = 65536;
    struct Case { const char* name; Bytes data; };
    // The sizes sit on and around block borders: 3 * 65536 + 1 is 196609 bytes, which leaves a
    // last block of a single byte. The empty input must still give a complete stream.
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"smaller than a block", codeLike(1000)},
        {"exactly one block", codeLike(block)},
        {"exactly three blocks", codeLike(3 * block)},
        {"three blocks and a byte", codeLike(3 * block + 1)},
        {"many blocks of code", codeLike(40 * block + 123)},
        {"incompressible", noise(5 * block + 17)},
    };
    for (const Case& c : cases) {
        Bytes one = zlibBlockStream(c.data, 9, block, 1);
        EXPECT_EQ(c.data, inflateAll(one, c.data.size())) << c.name;
        // One thread and eight must give identical bytes, so the output does not depend on which
        // block is finished first.
        EXPECT_EQ(one, zlibBlockStream(c.data, 9, block, 8)) << c.name << ": depends on the thread count";
    }
}

TEST(ParallelZlib, CostsLessThanOnePercentOverOneStream) {
    // 8 MiB in blocks of 1 MiB makes eight blocks, so the allowance of one percent covers what
    // seven block borders cost.
    Bytes data = codeLike(8 << 20);
    Bytes blocks = zlibBlockStream(data, 9, 1 << 20, 4);
    // n first holds the room available, and compress2 replaces it with the real size, which the
    // comparison below uses.
    uLongf n = compressBound(uLong(data.size()));
    Bytes whole(n);
    ASSERT_EQ(Z_OK, compress2(whole.data(), &n, data.data(), uLong(data.size()), 9));
    EXPECT_LT(double(blocks.size()), double(n) * 1.01) << blocks.size() << " vs " << n;
    EXPECT_EQ(data, inflateAll(blocks, data.size()));
}

TEST(ParallelZlib, HeaderAndTrailerAreZlibs) {
    // 200000 bytes make three full blocks and one of 3392, so the checksum has to cover several
    // blocks.
    Bytes data = codeLike(200000);
    Bytes s = zlibBlockStream(data, 9, 65536, 3);
    // 0x78 stands for deflate with a 32 KB window. The two header bytes read as one number must
    // divide by 31: 0x78DA is 30938, or 31 * 998.
    EXPECT_EQ(0x78, s[0]);
    EXPECT_EQ(0xDA, s[1]);       // what zlib itself writes at level 9
    // The inner call gives Adler-32's start value, 1. The checksum is taken over the uncompressed
    // data.
    uint32_t adler = uint32_t(adler32(adler32(0, nullptr, 0), data.data(), uInt(data.size())));
    // The trailer is stored highest byte first. That byte is widened to unsigned before the shift
    // by 24, which could otherwise reach the sign bit of an int.
    uint32_t trailer = uint32_t(s[s.size() - 4]) << 24 | s[s.size() - 3] << 16 | s[s.size() - 2] << 8 | s[s.size() - 1];
    EXPECT_EQ(adler, trailer);
}

TEST(CompressAll, MissingFileIsAnInputError) {
    std::vector<DataSource> sources(1);
    sources[0].path = (fs::path(TOOL_TEST_WORK_DIR) / "no such file").string();
    try {
        compressAll(sources, CompressOptions());
        // Reached only when nothing was thrown; a missing source must not pass as an empty one.
        FAIL() << "no error";
    } catch (const ToolError& e) {
        EXPECT_EQ(EXIT_INPUT, e.code);
    }
}

// A file that changes while the build reads it is packaged as one state of it
// or refused with exit 5, never as a mix of old and new bytes; the writer here
// rewrites it a megabyte at a time, all 'a' and all 'b' by turns.
TEST(CompressAll, AFileChangedWhileReadIsNeverPackagedTorn) {
    const size_t size = 8 << 20, chunk = 1 << 20;
    fs::path file = scratchFolder() / "changing.bin";
    writeBytes(file, Bytes(size, 'a'));
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        int fd = open(file.c_str(), O_WRONLY);
        Bytes bytes(chunk);
        // Begins with 'b' because the file is already full of 'a'. One full pass takes eight
        // writes of 1 MiB, and between the first and the last of them the file holds both letters.
        for (char fill = 'b'; !stop; fill = fill == 'a' ? 'b' : 'a') {
            memset(bytes.data(), fill, chunk);
            for (size_t at = 0; at < size && !stop; at += chunk, ++writes)
                ASSERT_EQ(ssize_t(chunk), pwrite(fd, bytes.data(), chunk, off_t(at)));
        }
        close(fd);
    });
    while (writes == 0) std::this_thread::yield();
    int refused = 0, refusedWhileReading = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        // The read alone, with no earlier look at the file.
        Bytes read;
        int rc = readStableFile(file.string(), read);
        // A refusal is a correct result here, so it is counted and not reported as a failure.
        if (rc == READ_CHANGED) ++refusedWhileReading;
        else EXPECT_TRUE(read == Bytes(size, 'a') || read == Bytes(size, 'b')) << "a mix was read";
        std::vector<DataSource> sources(1);
        sources[0].path = file.string();
        sources[0].level = 1;
        try {
            std::vector<CompressedData> c = compressAll(sources, CompressOptions());
            Bytes stream;
            // The pieces form one stream only when joined in their order.
            for (const Bytes& piece : c[0].pieces) stream.insert(stream.end(), piece.begin(), piece.end());
            // The joined data has one byte ahead of the zlib stream, so inflating starts at the
            // second.
            Bytes plain = inflateAll(Bytes(stream.begin() + 1, stream.end()), size);
            ASSERT_EQ(size, plain.size());
            EXPECT_TRUE(plain == Bytes(size, 'a') || plain == Bytes(size, 'b')) << "a mix was packaged";
        } catch (const ToolError& e) {
            EXPECT_EQ(EXIT_INPUT, e.code) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find("changed while pavo read it")) << e.what();
            ++refused;
        }
    }
    // The writer runs until it sees this flag, so it must be set before the join, which would
    // otherwise never return.
    stop = true;
    writer.join();
    // Both ways of reading must have met a change at least once; without these checks the test
    // could pass although no read ever overlapped a write.
    EXPECT_GT(refused, 0);
    EXPECT_GT(refusedWhileReading, 0);
}

// A change after the build first looked at a file, even one that keeps its
// size, is seen when the file is read.
TEST(StableRead, AChangeSinceTheFirstLookIsSeen) {
    fs::path file = scratchFolder() / "source.txt";
    writeFile(file, "first");
    FileStamp first;
    ASSERT_TRUE(fileStamp(file.string(), first));
    Bytes out;
    EXPECT_EQ(READ_OK, readStableFile(file.string(), out, &first));
    EXPECT_EQ("first", std::string(out.begin(), out.end()));
    writeFile(file, "other");
    // "other" has the same five bytes of length as "first", so the size gives nothing away.
    // Setting the time back an hour makes it differ from the first stamp even where two quick
    // writes would get the same time, and it makes the changed file look older.
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
    EXPECT_EQ(READ_CHANGED, readStableFile(file.string(), out, &first));
    // A file that cannot be read has its own result, distinct from one that changed.
    EXPECT_EQ(READ_FAILED, readStableFile((file.parent_path() / "missing").string(), out));
}
