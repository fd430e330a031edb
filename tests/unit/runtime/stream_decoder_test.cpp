// The stream decoding core: every method, both destinations, and the faults.
#include <gtest/gtest.h>

#include "format/checksum.h"
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "stream_memory_io.h"
#include "tool/compress/lzma_stream.h"

MemoryStream* MemoryStream::current = nullptr;

namespace {

Bytes pattern(size_t n, uint32_t seed = 1) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245 + 12345;
        // Of every 97 bytes, 60 are letters that depend on the position alone and 37 come from the
        // generator. Two patterns with different seeds therefore differ just in those 37.
        out[i] = uint8_t((i % 97) < 60 ? 'a' + i % 7 : seed >> 24);   // compressible, not trivial
    }
    return out;
}

// compressStream refuses an empty bzip2 input; its stream is fixed anyway.
// LZMA streams are the tool's.
Bytes streamOf(uint8_t method, const Bytes& plain, int level = 0) {
    // Level 0 means that the caller does not mind. It becomes 6 for LZMA and is passed on as it is
    // for the other methods.
    if (method == STREAM_LZMA) return lzmaStream(plain.data(), plain.size(), level ? level : 6);
    if (method == STREAM_BZIP2 && plain.empty())
        return Bytes{STREAM_BZIP2, 'B', 'Z', 'h', '9', 0x17, 0x72, 0x45, 0x38, 0x50, 0x90, 0, 0, 0, 0};
    return compressStream(method, plain, level);
}

// Starts from 0, so it can be compared with the sum the decoder reports for the same bytes.
uint32_t sumOf(const Bytes& bytes) { return updateChecksum(0, bytes.data(), bytes.size()); }

struct FileCase {
    const char* name;
    uint8_t method;
    size_t plainSize;
};

// Sizes around the output buffer and the input chunk, and one large output from
// a tiny input, where bzip2 keeps output pending after its input is used up.
const FileCase fileCases[] = {
    {"zlib empty", STREAM_ZLIB, 0},
    {"zlib three output buffers exactly", STREAM_ZLIB, 3 * STREAM_OUTPUT_BUFFER},
    {"zlib one byte past a buffer", STREAM_ZLIB, STREAM_OUTPUT_BUFFER + 1},
    {"zlib many chunks", STREAM_ZLIB, 300000},
    {"bzip2 empty", STREAM_BZIP2, 0},
    {"bzip2 three output buffers exactly", STREAM_BZIP2, 3 * STREAM_OUTPUT_BUFFER},
    {"bzip2 several blocks", STREAM_BZIP2, 1200000},
    {"lzma empty", STREAM_LZMA, 0},
    {"lzma three output buffers exactly", STREAM_LZMA, 3 * STREAM_OUTPUT_BUFFER},
    {"lzma many chunks", STREAM_LZMA, 1200000},
};

TEST(StreamToFile, DecodesEveryByteWithCountAndChecksum) {
    for (const FileCase& c : fileCases) {
        SCOPED_TRACE(c.name);
        Bytes plain = pattern(c.plainSize);
        MemoryStream s;
        s.input = streamOf(c.method, plain, 9);
        // Both start at a value that is wrong for the empty streams, so the decoder has to set
        // them even when it writes nothing.
        uint32_t count = 99, sum = 99;
        EXPECT_EQ(decodeStreamTo(s.io(), uint32_t(s.input.size()), &count, &sum), STREAM_OK);
        EXPECT_EQ(s.output, plain);
        EXPECT_EQ(count, plain.size());
        EXPECT_EQ(sum, sumOf(plain));
    }
}

TEST(StreamToFile, PendingBzip2OutputOfASingleChunkIsDrained) {
    Bytes plain(400000, 'x');   // a few dozen input bytes, many output buffers
    MemoryStream s;
    s.input = compressStream(STREAM_BZIP2, plain, 9);
    // The whole input must fit one chunk, or the test would not reach its case: all input is read
    // while most output is still to come. A loop that stopped at the end of its input would lose
    // the rest.
    ASSERT_LT(s.input.size(), STREAM_INPUT_CHUNK);
    EXPECT_EQ(decodeStreamTo(s.io(), uint32_t(s.input.size()), nullptr, nullptr), STREAM_OK);
    EXPECT_EQ(s.output.size(), plain.size());
}

TEST(StreamToFile, ChecksumOfAbc) {
    MemoryStream s;
    s.input = compressStream(STREAM_ZLIB, Bytes{'a', 'b', 'c'});
    uint32_t count = 0, sum = 0;
    EXPECT_EQ(decodeStreamTo(s.io(), uint32_t(s.input.size()), &count, &sum), STREAM_OK);
    // A plain sum of the three bytes would be 294. 0x2AB is 683, which is 97 * 4 + 98 * 2 + 99, as
    // when the running value doubles before each byte is added.
    EXPECT_EQ(sum, 0x2ABu);
    EXPECT_EQ(count, 3u);
}

TEST(StreamToFile, TrailingBytesAreNotDecoded) {
    for (uint8_t method : {uint8_t(STREAM_ZLIB), uint8_t(STREAM_BZIP2)}) {
        Bytes plain = pattern(5000);
        MemoryStream s;
        s.input = compressStream(method, plain);
        Bytes trailer(40000, 0xEE);   // would be a data error if fed on
        appendBytes(s.input, trailer);
        // The length passed covers the trailer as well, so the decoder has to stop at the stream's
        // own end and not at the end of the length.
        EXPECT_EQ(decodeStreamTo(s.io(), uint32_t(s.input.size()), nullptr, nullptr), STREAM_OK);
        EXPECT_EQ(s.output, plain);
    }
}

TEST(StreamToFile, CorruptStreamKeepsWhatWasWrittenAndItsChecksum) {
    for (uint8_t method : {uint8_t(STREAM_ZLIB), uint8_t(STREAM_BZIP2), uint8_t(STREAM_LZMA)}) {
        SCOPED_TRACE(int(method));
        Bytes plain = pattern(2000000);
        MemoryStream s;
        s.input = streamOf(method, plain);
        // XOR with a non-zero value changes each of the 64 bytes. Starting in the middle leaves
        // enough good data in front for some output to be written first.
        for (size_t i = s.input.size() / 2; i < s.input.size() / 2 + 64; ++i) s.input[i] ^= 0x5A;
        uint32_t count = 0, sum = 0;
        EXPECT_EQ(decodeStreamTo(s.io(), uint32_t(s.input.size()), &count, &sum), STREAM_BAD_DATA);
        // Count and checksum describe what was really written, also after a failure, so they agree
        // with the output and not with the intended plain text.
        EXPECT_EQ(count, s.output.size());
        EXPECT_EQ(sum, sumOf(s.output));
        // What was decoded before the damaged region is the plain text.
        ASSERT_GE(s.output.size(), 1000u);
        EXPECT_TRUE(std::equal(s.output.begin(), s.output.begin() + 1000, plain.begin()));
    }
}

struct FaultCase {
    const char* name;
    Bytes input;
    uint32_t streamLength;   // 0xFFFFFFFF: the input's size
    int expected;
    size_t reads;            // 0: not checked
};

TEST(StreamToFile, StartAndReadFaults) {
    Bytes zlib = compressStream(STREAM_ZLIB, pattern(20000));
    // This half is used with the full stream's length, so the reader runs dry before the promised
    // end and the fault is a failed read. The other cut streams give their own shorter length, and
    // there the missing end is bad data.
    Bytes cut(zlib.begin(), zlib.begin() + long(zlib.size() / 2));
    Bytes bzip2 = compressStream(STREAM_BZIP2, pattern(20000));
    Bytes zlibWithoutCheck(zlib.begin(), zlib.end() - 4), bzip2Cut(bzip2.begin(), bzip2.end() - 6);
    Bytes lzma = streamOf(STREAM_LZMA, pattern(20000));
    Bytes lzmaCut(lzma.begin(), lzma.end() - 6);
    // A stream of just the method byte is a valid empty one and costs a single read. A missing or
    // unknown method byte also ends after that first read, and the missing one counts as bad data,
    // not as a failed read.
    const FaultCase cases[] = {
        {"zlib stream that lost its Adler-32", zlibWithoutCheck, 0xFFFFFFFF, STREAM_BAD_DATA, 0},
        {"bzip2 stream that lost its end", bzip2Cut, 0xFFFFFFFF, STREAM_BAD_DATA, 0},
        {"method byte only", {uint8_t(STREAM_ZLIB)}, 1, STREAM_OK, 1},
        {"bad method, nothing more read", {7, 1, 2, 3}, 4, STREAM_BAD_DATA, 1},
        {"method 0", {0, 1, 2, 3}, 4, STREAM_BAD_DATA, 1},
        {"no method byte", {}, 5, STREAM_BAD_DATA, 1},
        {"stream longer than its input", cut, uint32_t(zlib.size()), STREAM_READ_FAILED, 0},
        {"garbage after a zlib method byte", {uint8_t(STREAM_ZLIB), 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, STREAM_BAD_DATA, 0},
        {"garbage after a bzip2 method byte", {uint8_t(STREAM_BZIP2), 0x42, 0x5A, 0x78}, 0xFFFFFFFF, STREAM_BAD_DATA, 0},
        {"lzma stream that lost its end marker", lzmaCut, 0xFFFFFFFF, STREAM_BAD_DATA, 0},
        {"lzma properties only", {uint8_t(STREAM_LZMA), 0x5D, 0, 0, 1, 0}, 0xFFFFFFFF, STREAM_BAD_DATA, 0},
        {"lzma cut inside its properties", {uint8_t(STREAM_LZMA), 0x5D, 0}, 0xFFFFFFFF, STREAM_BAD_DATA, 0},
        {"lzma properties out of range", {uint8_t(STREAM_LZMA), 0xFF, 0, 0, 1, 0, 0, 0}, 0xFFFFFFFF, STREAM_BAD_DATA, 0},
        {"lzma dictionary of 4 GB", {uint8_t(STREAM_LZMA), 0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, 0xFFFFFFFF, STREAM_BAD_DATA, 0},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream s;
        s.input = c.input;
        uint32_t length = c.streamLength == 0xFFFFFFFF ? uint32_t(c.input.size()) : c.streamLength;
        // The start values are wrong on purpose: the count must be set even when decoding ends at
        // the first byte.
        uint32_t count = 5, sum = 5;
        EXPECT_EQ(decodeStreamTo(s.io(), length, &count, &sum), c.expected);
        if (c.reads) EXPECT_EQ(s.reads, c.reads);
        // The short inputs are broken near their start, so nothing may come out. The longer ones
        // can deliver good output before the fault shows, and for them the count alone is checked.
        if (c.expected != STREAM_READ_FAILED && c.input.size() < 100) EXPECT_TRUE(s.output.empty());
        EXPECT_EQ(count, s.output.size());
    }
}

TEST(StreamToFile, WriteAndMemoryFaults) {
    Bytes plain = pattern(50000);
    MemoryStream s;
    s.input = compressStream(STREAM_ZLIB, plain);
    // The sink stops accepting data at 20000 of the 50000 bytes. The count must then match what
    // arrived, not what was decoded.
    s.writeLimit = 20000;
    uint32_t count = 0;
    EXPECT_EQ(decodeStreamTo(s.io(), uint32_t(s.input.size()), &count, nullptr), STREAM_WRITE_FAILED);
    EXPECT_EQ(count, s.output.size());

    // The allocation to fail is picked by its size, so the two rounds hit the input buffer and the
    // output buffer in turn.
    for (size_t failing : {size_t(STREAM_INPUT_CHUNK), size_t(STREAM_OUTPUT_BUFFER)}) {
        MemoryStream m;
        m.input = compressStream(STREAM_BZIP2, plain);
        m.failAllocationOf = failing;
        EXPECT_EQ(decodeStreamTo(m.io(), uint32_t(m.input.size()), nullptr, nullptr), STREAM_NO_MEMORY);
    }
}

struct MemoryCase {
    const char* name;
    uint8_t method;
    size_t plainSize;
    long destinationDelta;   // destination size - plain size
    int expected;
};

// A destination that is too large is fine, and one that is too small is bad data even by a single
// byte. The caller has to know the plain size, because a cut result is not reported as success.
const MemoryCase memoryCases[] = {
    {"zlib exact", STREAM_ZLIB, 70000, 0, STREAM_OK},
    {"zlib destination larger", STREAM_ZLIB, 70000, 100, STREAM_OK},
    {"zlib one byte short", STREAM_ZLIB, 70000, -1, STREAM_BAD_DATA},
    {"zlib far too small", STREAM_ZLIB, 70000, -69990, STREAM_BAD_DATA},
    {"zlib empty into nothing", STREAM_ZLIB, 0, 0, STREAM_OK},
    {"zlib into nothing", STREAM_ZLIB, 10, -10, STREAM_BAD_DATA},
    {"bzip2 exact", STREAM_BZIP2, 70000, 0, STREAM_OK},
    {"bzip2 destination larger", STREAM_BZIP2, 70000, 100, STREAM_OK},
    {"bzip2 one byte short", STREAM_BZIP2, 70000, -1, STREAM_BAD_DATA},
    {"bzip2 far too small", STREAM_BZIP2, 70000, -69990, STREAM_BAD_DATA},
    {"bzip2 empty into nothing", STREAM_BZIP2, 0, 0, STREAM_OK},
    // With the destination full, LZMA's end marker may still be unread.
    {"lzma exact", STREAM_LZMA, 70000, 0, STREAM_OK},
    {"lzma destination larger", STREAM_LZMA, 70000, 100, STREAM_OK},
    {"lzma one byte short", STREAM_LZMA, 70000, -1, STREAM_BAD_DATA},
    {"lzma far too small", STREAM_LZMA, 70000, -69990, STREAM_BAD_DATA},
    {"lzma empty into nothing", STREAM_LZMA, 0, 0, STREAM_OK},
};

TEST(StreamToMemory, DestinationSizeRules) {
    for (const MemoryCase& c : memoryCases) {
        SCOPED_TRACE(c.name);
        Bytes plain = pattern(c.plainSize, 7);
        MemoryStream s;
        s.input = streamOf(c.method, plain);
        // The sum is formed as a signed long because the difference can be negative: 70000 - 69990
        // leaves 10 bytes, and the guard makes 11. With a size of 0 the vector still has one byte,
        // so the pointer is usable.
        Bytes destination(size_t(long(c.plainSize) + c.destinationDelta) + 1, 0xCC);   // +1: a guard byte
        uint32_t size = uint32_t(destination.size() - 1);
        EXPECT_EQ(decodeStreamInto(s.io(), uint32_t(s.input.size()), destination.data(), size), c.expected);
        EXPECT_EQ(destination.back(), 0xCC) << "wrote past the destination";
        if (c.expected == STREAM_OK) {
            EXPECT_TRUE(std::equal(plain.begin(), plain.end(), destination.begin()));
            // The part of a larger destination behind the plain text must keep its old content;
            // the decoder does not clear it.
            for (size_t i = plain.size(); i < size; ++i) ASSERT_EQ(destination[i], 0xCC) << i;
        }
    }
}

TEST(StreamToMemory, HighlyCompressedInputWithFullDestinationEnds) {
    // Megabytes of zeros from a few kilobytes: the destination fills while
    // input is left; the decoder must fail, not spin.
    for (uint8_t method : {uint8_t(STREAM_ZLIB), uint8_t(STREAM_BZIP2)}) {
        MemoryStream s;
        // 8 << 20 is 8 MiB of zeros against a destination of 4096 bytes.
        s.input = compressStream(method, Bytes(8 << 20, 0), 9);
        Bytes destination(4096);
        EXPECT_EQ(decodeStreamInto(s.io(), uint32_t(s.input.size()), destination.data(), 4096), STREAM_BAD_DATA);
    }
}

// A solid block as pavo writes it: STREAM_SOLID, the member count and sizes,
// the inner LZMA stream's length and the stream.
Bytes solidBlock(const std::vector<Bytes>& members) {
    Bytes plain;
    // The method byte is at 0, the count at 1 to 4, and the sizes follow with 4 bytes each. With
    // three members they take 5 to 16, and the inner stream's length starts at 17.
    Bytes out{STREAM_SOLID};
    appendU32(out, uint32_t(members.size()));
    for (const Bytes& m : members) {
        appendU32(out, uint32_t(m.size()));
        plain.insert(plain.end(), m.begin(), m.end());
    }
    // All members are compressed as one stream, so a member can be reached only by decoding
    // everything in front of it. The inner stream brings its own method byte.
    Bytes inner = lzmaStream(plain.data(), plain.size(), 6);
    appendU32(out, uint32_t(inner.size()));
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
}

// The runtime's reader around decodeItemStream: a seek that the open block
// does not need leaves the position alone, and a rewind seeks again.
int installMember(MemoryStream& s, uint32_t blockAt, uint32_t offset, uint32_t* count, uint32_t* sum) {
    // While the block is open the decoder continues from where it last read, so moving the
    // position would feed it the wrong bytes. For a block that is not open the position has to be
    // set to its start.
    if (!solidBlockOpenAt(blockAt)) s.at = blockAt;
    s.output.clear();
    int code = decodeItemStream(s.io(), blockAt, offset, count, sum);
    // A rewind means that the wanted member lies before the point already decoded. The block is
    // closed, the position set back and the call made once more; a second rewind would be returned
    // to the caller as an error.
    if (code != STREAM_REWIND) return code;
    endSolidBlock();
    s.at = blockAt;
    s.output.clear();
    return decodeItemStream(s.io(), blockAt, offset, count, sum);
}

TEST(SolidBlock, MembersInAnyOrderSkippedOrAgain) {
    std::vector<Bytes> members = {pattern(1000, 1), pattern(3 * STREAM_OUTPUT_BUFFER + 7, 2), pattern(1, 3),
                                  pattern(STREAM_OUTPUT_BUFFER, 4), pattern(50000, 5)};
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    // A member is addressed by its offset in the plain data of the block, so the offsets are
    // running sums of the sizes: 0, then 1000, and so on.
    for (const Bytes& m : members) offsets.push_back(at), at += uint32_t(m.size());
    MemoryStream s;
    s.input = Bytes(10, 0xEE);   // the block need not start the data area
    Bytes block = solidBlock(members);
    s.input.insert(s.input.end(), block.begin(), block.end());
    // Going from member 3 to 1, asking for 1 again and going from 4 to 0 all need bytes that have
    // already been passed, so the last case covers the rewind.
    struct Case { const char* name; std::vector<size_t> order; } cases[] = {
        {"in order", {0, 1, 2, 3, 4}},
        {"some skipped", {1, 4}},
        {"the last alone", {4}},
        {"back to an earlier one", {0, 3, 1, 1, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The open block is state outside the MemoryStream, so each case closes it to start from
        // the beginning of the block.
        endSolidBlock();
        for (size_t k : c.order) {
            uint32_t count = 0, sum = 0;
            ASSERT_EQ(installMember(s, 10, offsets[k], &count, &sum), STREAM_OK) << k;
            EXPECT_EQ(s.output, members[k]) << k;
            EXPECT_EQ(count, members[k].size());
            EXPECT_EQ(sum, sumOf(members[k]));
        }
    }
    endSolidBlock();
    // A place where no member starts is damage, and leaves no block open.
    uint32_t count, sum;
    // Offset 1001 is one byte into the second member.
    EXPECT_EQ(installMember(s, 10, offsets[1] + 1, &count, &sum), STREAM_BAD_DATA);
    EXPECT_FALSE(solidBlockOpenAt(10));
}

TEST(SolidBlock, DamageIsCaughtPerMember) {
    std::vector<Bytes> members = {pattern(20000, 1), pattern(200000, 2), pattern(20000, 3)};
    Bytes block = solidBlock(members);
    // Index 1 lies in the count, 6 in the first member's size and 17 in the inner stream's length.
    // Half the block is well inside the compressed data, behind all of these.
    struct Case { const char* name; size_t at; } cases[] = {
        {"member count", 1}, {"a member's size", 6}, {"inner stream length", 17}, {"LZMA data", block.size() / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each damaged copy starts at offset 0, so a block left open by the previous case would be
        // taken for this one.
        endSolidBlock();
        MemoryStream s;
        s.input = block;
        s.input[c.at] ^= c.at == 1 ? 0x40 : 0x5A;
        // Every member comes out whole and right, or is refused or differs:
        // the item's size and checksum catch what the stream does not.
        uint32_t offset = 0;
        bool caught = false;
        for (const Bytes& m : members) {
            uint32_t count = 0, sum = 0;
            int code = installMember(s, 0, offset, &count, &sum);
            EXPECT_EQ(count, s.output.size());
            // A failure code is not required. A wrong size or checksum counts as caught too, and
            // otherwise the member must match in full.
            if (code != STREAM_OK || count != m.size() || sum != sumOf(m)) caught = true;
            else EXPECT_EQ(s.output, m);
            // The offsets come from the true sizes, as an item's own record would give them, and
            // not from the damaged table.
            offset += uint32_t(m.size());
        }
        EXPECT_TRUE(caught);
    }
    endSolidBlock();
    // A block cut short, and a method byte an older runtime refuses.
    MemoryStream cut;
    // The third member starts at 220000 of 240000 plain bytes, beyond what half of the compressed
    // data yields. The test asks just for a failure and does not fix which code it is.
    cut.input = Bytes(block.begin(), block.begin() + long(block.size() / 2));
    uint32_t count, sum;
    EXPECT_NE(installMember(cut, 0, uint32_t(members[0].size() + members[1].size()), &count, &sum), STREAM_OK);
    MemoryStream plain;
    plain.input = block;
    // decodeStreamTo does not accept the solid method byte; such a block has to go through
    // decodeItemStream.
    EXPECT_EQ(decodeStreamTo(plain.io(), uint32_t(block.size()), &count, &sum), STREAM_BAD_DATA);
    endSolidBlock();
}

}  // namespace
