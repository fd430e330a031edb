// The parallel zlib stream: one standard stream whatever the blocks and threads.
#include <gtest/gtest.h>
#include <zlib.h>

#include "tool/compress.h"
#include "tool/errors.h"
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
        Bytes one = zlibBlockStream(c.data, 9, block, 1);
        EXPECT_EQ(c.data, inflateAll(one, c.data.size())) << c.name;
        EXPECT_EQ(one, zlibBlockStream(c.data, 9, block, 8)) << c.name << ": depends on the thread count";
    }
}

TEST(ParallelZlib, CostsLessThanOnePercentOverOneStream) {
    Bytes data = codeLike(8 << 20);
    Bytes blocks = zlibBlockStream(data, 9, 1 << 20, 4);
    uLongf n = compressBound(uLong(data.size()));
    Bytes whole(n);
    ASSERT_EQ(Z_OK, compress2(whole.data(), &n, data.data(), uLong(data.size()), 9));
    EXPECT_LT(double(blocks.size()), double(n) * 1.01) << blocks.size() << " vs " << n;
    EXPECT_EQ(data, inflateAll(blocks, data.size()));
}

TEST(ParallelZlib, HeaderAndTrailerAreZlibs) {
    Bytes data = codeLike(200000);
    Bytes s = zlibBlockStream(data, 9, 65536, 3);
    EXPECT_EQ(0x78, s[0]);
    EXPECT_EQ(0xDA, s[1]);       // what zlib itself writes at level 9
    uint32_t adler = uint32_t(adler32(adler32(0, nullptr, 0), data.data(), uInt(data.size())));
    uint32_t trailer = uint32_t(s[s.size() - 4]) << 24 | s[s.size() - 3] << 16 | s[s.size() - 2] << 8 | s[s.size() - 1];
    EXPECT_EQ(adler, trailer);
}

TEST(CompressAll, MissingFileIsAnInputError) {
    std::vector<DataSource> sources(1);
    sources[0].path = (fs::path(TOOL_TEST_WORK_DIR) / "no such file").string();
    try {
        compressAll(sources, CompressOptions());
        FAIL() << "no error";
    } catch (const ToolError& e) {
        EXPECT_EQ(EXIT_INPUT, e.code);
    }
}
