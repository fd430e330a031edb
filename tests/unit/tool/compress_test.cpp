// The data area's streams: parallel zlib and bzip2 that form one standard
// stream whatever the blocks and threads, stored streams for what does not
// compress, the data written out in order under a memory budget, and files
// that change while they are read.
#include <bzlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "format/records.h"
#include "tool/compress/compress.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool_test_support.h"

namespace {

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
    uint32_t x = 7;
    while (b.size() < n) {
        const char* l = lines[(x = x * 1103515245u + 12345u) >> 29 & 3];
        b.insert(b.end(), l, l + strlen(l));
    }
    b.resize(n);
    return b;
}

Bytes noise(size_t n) {
    Bytes b(n);
    uint32_t x = 99;
    for (uint8_t& c : b) c = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return b;
}

// Runs of every length bzip2's first stage treats apart: 1 to 3, 4 to 255 and
// longer, so that block boundaries fall inside and right after runs.
Bytes runs(size_t n, uint32_t seed) {
    Bytes b;
    uint32_t x = seed;
    while (b.size() < n) {
        x = x * 1103515245u + 12345u;
        unsigned length = (x >> 16) % 5 == 0 ? 1 + (x >> 8) % 600 : 1 + (x >> 8) % 6;
        b.insert(b.end(), length, uint8_t(x >> 27));
    }
    b.resize(n);
    return b;
}

// Two bytes in turn: every byte takes one byte of a bzip2 block.
Bytes alternating(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t('A' + (i & 1));
    return b;
}

Bytes bzip2Whole(const Bytes& data, int level) {
    unsigned n = unsigned(data.size() + data.size() / 100 + 601);
    Bytes out(n);
    static char nothing = 0;
    char* source = data.empty() ? &nothing : reinterpret_cast<char*>(const_cast<uint8_t*>(data.data()));
    EXPECT_EQ(BZ_OK, BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &n, source, unsigned(data.size()),
                                              level, 0, 0));
    out.resize(n);
    return out;
}

Bytes bunzip2(const Bytes& stream, size_t expected) {
    Bytes out(expected + 1);
    unsigned n = unsigned(out.size());
    EXPECT_EQ(BZ_OK, BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &n,
                                                reinterpret_cast<char*>(const_cast<uint8_t*>(stream.data())),
                                                unsigned(stream.size()), 0, 0));
    out.resize(n);
    return out;
}

std::string writeFile(const std::string& name, const Bytes& data) {
    fs::create_directories(TOOL_TEST_WORK_DIR);
    std::string path = (fs::path(TOOL_TEST_WORK_DIR) / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return path;
}

bool storedOnly(const Bytes& stream) {
    return isStoredZlibStream(
        [&](uint64_t at, uint8_t* out, size_t n) {
            if (at + n > stream.size()) return false;
            std::copy_n(stream.begin() + long(at), n, out);
            return true;
        },
        stream.size());
}

}  // namespace

TEST(ParallelZlib, InflatesToTheInputForEveryShapeOfInput) {
    const size_t block = 65536;
    struct Case { const char* name; Bytes data; };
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
        Bytes one = blockStream(c.data, STREAM_ZLIB, 9, block, 1);
        EXPECT_EQ(c.data, inflateAll(one, c.data.size())) << c.name;
        EXPECT_EQ(one, blockStream(c.data, STREAM_ZLIB, 9, block, 8)) << c.name << ": depends on the thread count";
    }
}

TEST(ParallelZlib, CostsLessThanOnePercentOverOneStream) {
    Bytes data = codeLike(8 << 20);
    Bytes blocks = blockStream(data, STREAM_ZLIB, 9, 1 << 20, 4);
    uLongf n = compressBound(uLong(data.size()));
    Bytes whole(n);
    ASSERT_EQ(Z_OK, compress2(whole.data(), &n, data.data(), uLong(data.size()), 9));
    EXPECT_LT(double(blocks.size()), double(n) * 1.01) << blocks.size() << " vs " << n;
    EXPECT_EQ(data, inflateAll(blocks, data.size()));
}

TEST(ParallelZlib, HeaderAndTrailerAreZlibs) {
    Bytes data = codeLike(200000);
    Bytes s = blockStream(data, STREAM_ZLIB, 9, 65536, 3);
    EXPECT_EQ(0x78, s[0]);
    EXPECT_EQ(0xDA, s[1]);       // what zlib itself writes at level 9
    uint32_t adler = uint32_t(adler32(adler32(0, nullptr, 0), data.data(), uInt(data.size())));
    uint32_t trailer = uint32_t(s[s.size() - 4]) << 24 | s[s.size() - 3] << 16 | s[s.size() - 2] << 8 | s[s.size() - 1];
    EXPECT_EQ(adler, trailer);
}

// The blocks are libbzip2's own, spliced into one stream: the bytes of one
// BZ2_bzBuffToBuffCompress of the whole input, at any thread count. Level 1
// (100,000-byte blocks) gives many blocks from little data.
TEST(ParallelBzip2, IsTheLibrarysOwnStreamOfTheWholeInput) {
    const size_t limit = 100000 - 19;   // a level 1 block, counted after the run stage
    struct Case { const char* name; Bytes data; int level; };
    const Case cases[] = {
        {"empty", {}, 1},
        {"one byte", {0x41}, 1},
        {"code, several blocks", codeLike(450000), 1},
        {"runs of every length", runs(700000, 5), 1},
        {"runs, level 9", runs(2500000, 11), 9},
        {"zeros: a block holds about 5 MB", Bytes(12 << 20, 0), 1},
        {"the block fills at the last byte", alternating(limit + 1), 1},
        {"the block fills one byte before the end", alternating(limit + 2), 1},
        {"the block fills two bytes before the end", alternating(limit + 3), 1},
    };
    for (const Case& c : cases) {
        Bytes whole = bzip2Whole(c.data, c.level);
        Bytes one = blockStream(c.data, STREAM_BZIP2, c.level, 0, 1);
        EXPECT_EQ(whole, one) << c.name;
        EXPECT_EQ(one, blockStream(c.data, STREAM_BZIP2, c.level, 0, 8)) << c.name << ": depends on the thread count";
        EXPECT_EQ(c.data, bunzip2(one, c.data.size())) << c.name;
    }
}

// Incompressible data becomes a zlib stream of stored blocks, whatever the
// method, in one task or in several (then written again from the file).
TEST(StoredStreams, TakeWhatDoesNotCompress) {
    const size_t block = 65536;
    struct Case { const char* name; Bytes data; uint8_t method; bool stored; };
    const Case cases[] = {
        {"noise, one zlib block", noise(1000), STREAM_ZLIB, true},
        {"noise, many zlib blocks", noise(9 * block + 5), STREAM_ZLIB, true},
        {"noise, bzip2", noise(300000), STREAM_BZIP2, true},
        {"noise, several bzip2 blocks", noise(2100000), STREAM_BZIP2, true},
        {"empty", {}, STREAM_BZIP2, true},
        {"code stays zlib", codeLike(5 * block), STREAM_ZLIB, false},
        {"code stays bzip2", codeLike(300000), STREAM_BZIP2, false},
    };
    for (const Case& c : cases) {
        std::vector<DataSource> sources(2);
        sources[0].path = writeFile("stored.bin", c.data);
        sources[0].method = c.method;
        sources[1].bytes = codeLike(3000);      // what follows the stream stays in place
        CompressOptions options;
        options.blockSize = block;
        options.threads = 4;
        MemorySink sink;
        std::vector<CompressedData> out = compressAll(sources, options, sink);
        ASSERT_EQ(2u, out.size());
        EXPECT_EQ(c.stored, out[0].stored) << c.name;
        EXPECT_EQ(c.data.size(), out[0].fileSize) << c.name;
        Bytes stream(sink.bytes.begin() + 1, sink.bytes.begin() + long(out[0].packedSize));
        EXPECT_EQ(c.stored ? STREAM_ZLIB : c.method, sink.bytes[0]) << c.name;
        EXPECT_EQ(c.stored, storedOnly(stream)) << c.name;
        if (sink.bytes[0] == STREAM_ZLIB) EXPECT_EQ(c.data, inflateAll(stream, c.data.size())) << c.name;
        else EXPECT_EQ(c.data, bunzip2(stream, c.data.size())) << c.name;
        if (c.stored) EXPECT_EQ(storedZlibStream(c.data), stream) << c.name;
        EXPECT_EQ(out[0].packedSize, out[1].offset) << c.name;
        EXPECT_EQ(sink.bytes.size(), out[1].offset + out[1].packedSize) << c.name;
    }
}

// A spill file and a budget of one task at a time give the bytes of memory
// and a wide budget; every stream lies where its offset says.
TEST(CompressAll, WritesTheSameDataAreaOutInOrderUnderAnyBudget) {
    std::vector<DataSource> sources;
    const Bytes contents[] = {codeLike(300000), noise(70000), runs(1500000, 3), {}, codeLike(10)};
    for (size_t i = 0; i < 5; ++i) {
        DataSource s;
        s.path = writeFile("area" + std::to_string(i), contents[i]);
        s.method = i % 2 ? STREAM_ZLIB : STREAM_BZIP2;
        s.level = i == 2 ? 1 : 9;
        sources.push_back(s);
    }
    CompressOptions wide;
    wide.threads = 6;
    wide.blockSize = 65536;
    MemorySink memory;
    std::vector<CompressedData> a = compressAll(sources, wide, memory);

    CompressOptions narrow = wide;
    narrow.memoryBudget = 1;
    std::string near = (fs::path(TOOL_TEST_WORK_DIR) / "area.exe").string();
    SpillFile spill(near);
    std::vector<CompressedData> b = compressAll(sources, narrow, spill);
    ASSERT_EQ(memory.bytes.size(), spill.size());
    Bytes back(spill.size());
    spill.read(0, back.data(), back.size());
    EXPECT_EQ(memory.bytes, back);
    uint64_t at = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(at, a[i].offset) << i;
        EXPECT_EQ(a[i].offset, b[i].offset) << i;
        EXPECT_EQ(a[i].checksum, b[i].checksum) << i;
        EXPECT_EQ(contents[i].size(), a[i].fileSize) << i;
        at += a[i].packedSize;
    }
}

TEST(CompressAll, MissingFileIsAnInputError) {
    std::vector<DataSource> sources(1);
    sources[0].path = (fs::path(TOOL_TEST_WORK_DIR) / "no such file").string();
    try {
        MemorySink sink;
        compressAll(sources, CompressOptions(), sink);
        FAIL() << "no error";
    } catch (const ToolError& e) {
        EXPECT_EQ(EXIT_INPUT, e.code);
    }
}

// The file of the test below: pass n of its writer fills it with fillOf(n),
// a megabyte at a time from the front, so every state it ever holds is the
// fill of one pass up to some byte and the fill of the pass before after it.
// A writer that is descheduled mid-pass leaves such a state for as long as it
// waits, and a read then rightly returns it; what no state of the file looks
// like is a mix of any other shape, the mark of a read torn by a write.
uint8_t fillOf(int pass) { return uint8_t('a' + pass % 26); }

bool aStateTheFileHeld(const Bytes& b) {
    size_t edge = 0;
    while (edge < b.size() && b[edge] == b[0]) ++edge;
    if (edge == b.size()) return true;
    for (size_t i = edge; i < b.size(); ++i)
        if (b[i] != b[edge]) return false;
    return (b[0] - 'a') % 26 == (b[edge] - 'a' + 1) % 26;
}

// The fill of each megabyte, '?' where one holds more than one.
std::string fills(const Bytes& b, size_t chunk) {
    std::string out;
    for (size_t at = 0; at < b.size(); at += chunk) {
        size_t end = std::min(b.size(), at + chunk);
        bool one = std::all_of(b.begin() + at, b.begin() + end, [&](uint8_t c) { return c == b[at]; });
        out += one ? char(b[at]) : '?';
    }
    return out;
}

// A file that changes while the build reads it is packaged as one state of it
// or refused with exit 5, never as a mix of old and new bytes.
TEST(CompressAll, AFileChangedWhileReadIsNeverPackagedTorn) {
    const size_t size = 8 << 20, chunk = 1 << 20;
    fs::path file = scratchFolder() / "changing.bin";
    writeBytes(file, Bytes(size, fillOf(0)));
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        int fd = open(file.c_str(), O_WRONLY);
        Bytes bytes(chunk);
        for (int pass = 1; !stop; ++pass) {
            memset(bytes.data(), fillOf(pass), chunk);
            for (size_t at = 0; at < size && !stop; at += chunk, ++writes)
                ASSERT_EQ(ssize_t(chunk), pwrite(fd, bytes.data(), chunk, off_t(at)));
        }
        close(fd);
    });
    while (writes == 0) std::this_thread::yield();
    // On a busy machine the writer may sleep through many attempts, so they go
    // on until both reads have been seen to refuse.
    int refused = 0, refusedWhileReading = 0;
    for (int attempt = 0; attempt < 12 || (attempt < 500 && (!refused || !refusedWhileReading)); ++attempt) {
        // The read alone, with no earlier look at the file.
        Bytes read;
        int rc = readStableFile(file.string(), read);
        if (rc == READ_CHANGED) ++refusedWhileReading;
        else EXPECT_TRUE(read.size() == size && aStateTheFileHeld(read)) << "a mix was read: " << fills(read, chunk);
        std::vector<DataSource> sources(1);
        sources[0].path = file.string();
        sources[0].level = 1;
        try {
            MemorySink sink;
            compressAll(sources, CompressOptions(), sink);
            const Bytes& stream = sink.bytes;
            Bytes plain = inflateAll(Bytes(stream.begin() + 1, stream.end()), size);
            ASSERT_EQ(size, plain.size());
            EXPECT_TRUE(aStateTheFileHeld(plain)) << "a mix was packaged: " << fills(plain, chunk);
        } catch (const ToolError& e) {
            EXPECT_EQ(EXIT_INPUT, e.code) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find("changed while pavo read it")) << e.what();
            ++refused;
        }
    }
    stop = true;
    writer.join();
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
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
    EXPECT_EQ(READ_CHANGED, readStableFile(file.string(), out, &first));
    EXPECT_EQ(READ_FAILED, readStableFile((file.parent_path() / "missing").string(), out));
}
