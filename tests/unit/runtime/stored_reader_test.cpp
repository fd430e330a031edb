// The decoding core as the bzip2 and LZMA runtimes build it, without inflate:
// zlib streams of stored blocks are copied out and checked against their
// Adler-32; a zlib stream that needs inflate is damage, never a crash.
#include <gtest/gtest.h>
#include <zlib.h>

#include "format/checksum.h"
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "stream_memory_io.h"

// This is the one definition of the header's static pointer. A second one linked into the same
// program would be an error.
MemoryStream* MemoryStream::current = nullptr;

namespace {

Bytes pattern(size_t n) {
    Bytes out(n);
    uint32_t seed = 5;
    // The fixed seed makes the bytes the same on each run, and the top byte of the generator's
    // state is used because its low bits repeat after short periods.
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t((seed = seed * 1103515245 + 12345) >> 24);
    return out;
}

// Stored blocks of at most `block` bytes, as pavo writes a file that does not compress.
Bytes storedStream(const Bytes& plain, size_t block = 65535) {
    // The method byte comes first, then the two zlib header bytes, which read as one big-endian
    // number must be divisible by 31: 0x7801 is 30721, or 31 * 991.
    Bytes out{STREAM_ZLIB, 0x78, 0x01};
    size_t at = 0;
    // The loop body runs once even for empty input, because the stream needs a final block, here
    // of length 0.
    do {
        size_t n = std::min(block, plain.size() - at);
        bool last = at + n == plain.size();
        // Bit 0 marks the last block and the two type bits above it are 0 for stored. The header
        // takes a whole byte because stored data starts on a byte boundary.
        out.push_back(last ? 1 : 0);
        // The length and its complement are 16 bits each, low byte first, so `block` must not
        // exceed 65535.
        out.push_back(uint8_t(n)), out.push_back(uint8_t(n >> 8));
        out.push_back(uint8_t(~n)), out.push_back(uint8_t(~n >> 8));
        out.insert(out.end(), plain.begin() + long(at), plain.begin() + long(at + n));
        at += n;
    } while (at < plain.size());
    uint32_t a = uint32_t(adler32(1, plain.data(), uInt(plain.size())));
    // The Adler-32 goes out high byte first, the opposite of the block lengths.
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(a >> s));
    return out;
}

TEST(StoredReader, CopiesEveryByteWithCountAndChecksum) {
    // 65535 bytes fill one stored block and 65536 need a second one, of a single byte.
    for (size_t n : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(3 * STREAM_OUTPUT_BUFFER + 1),
                     size_t(300000)}) {
        SCOPED_TRACE(n);
        Bytes plain = pattern(n);
        MemoryStream s;
        s.input = storedStream(plain);
        uint32_t count = 0, sum = 0;
        EXPECT_EQ(decodeStreamTo(s.io(), uint32_t(s.input.size()), &count, &sum), STREAM_OK);
        EXPECT_EQ(s.output, plain);
        EXPECT_EQ(count, n);
        EXPECT_EQ(sum, updateChecksum(0, plain.data(), plain.size()));
        // Into memory: exact, and one byte short.
        MemoryStream m;
        m.input = s.input;
        // The extra byte is a guard behind the destination, whose size is given to the decoder as
        // n.
        Bytes into(n + 1, 0xCC);
        EXPECT_EQ(decodeStreamInto(m.io(), uint32_t(m.input.size()), into.data(), uint32_t(n)), STREAM_OK);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), into.begin()));
        EXPECT_EQ(into.back(), 0xCC);
        // An empty plain text cannot be one byte short, and n - 1 would wrap to a huge size.
        if (n) {
            MemoryStream shortBy;
            shortBy.input = s.input;
            EXPECT_EQ(decodeStreamInto(shortBy.io(), uint32_t(shortBy.input.size()), into.data(), uint32_t(n - 1)),
                      STREAM_BAD_DATA);
        }
    }
}

TEST(StoredReader, WhatItCannotReadIsDamage) {
    Bytes plain = pattern(70000);
    Bytes good = storedStream(plain, 1000);   // many small blocks
    struct Case {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"a deflated stream", compressStream(STREAM_ZLIB, Bytes(70000, 'a'), 9)},
        {"an LZMA stream", Bytes{STREAM_LZMA, 0x5D, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"a flipped data byte", good},
        {"a flipped Adler-32", good},
        {"a block length without its complement", good},
        {"a bad header check", good},
        {"cut before the trailer", Bytes(good.begin(), good.end() - 4)},
        {"cut in a block", Bytes(good.begin(), good.begin() + 5000)},
    };
    // Each block takes 5 + 1000 bytes after the 3 leading ones, so index 3000 is a data byte of
    // the third block. The block structure stays valid and the Adler-32 has to catch the change.
    cases[2].stream[3000] ^= 1;
    cases[3].stream.back() ^= 1;
    // Index 4 is the low byte of the first length, after the method byte, two header bytes and the
    // block flag. 1000 becomes 1001 and no longer matches its complement.
    cases[4].stream[1 + 2 + 1] ^= 1;
    cases[5].stream[2] ^= 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream s;
        s.input = c.stream;
        // Neither variable is set here, since the decoder must fill in the count on failure too;
        // it is read below.
        uint32_t count, sum;
        EXPECT_EQ(decodeStreamTo(s.io(), uint32_t(s.input.size()), &count, &sum), STREAM_BAD_DATA);
        EXPECT_EQ(count, s.output.size());
    }
}

TEST(StoredReader, Adler32IsZlibsAndBzip2StillDecodes) {
    Bytes plain = pattern(200000);
    // 5552 is the most bytes zlib adds up before it must reduce its sums, so 5553 is the first
    // length that needs a second round.
    for (size_t n : {size_t(0), size_t(1), size_t(5552), size_t(5553), plain.size()})
        EXPECT_EQ(updateAdler32(1, plain.data(), uint32_t(n)), uint32_t(adler32(1, plain.data(), uInt(n)))) << n;
    MemoryStream s;
    s.input = compressStream(STREAM_BZIP2, plain, 9);
    EXPECT_EQ(decodeStreamTo(s.io(), uint32_t(s.input.size()), nullptr, nullptr), STREAM_OK);
    EXPECT_EQ(s.output, plain);
}

}  // namespace
