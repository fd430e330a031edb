// What the compressor's files share: zlib's blocks and stored streams,
// bzip2's block boundaries and splicing, and the progress line.
#pragma once
#include <stdint.h>
#include <zlib.h>

#include <algorithm>

#include "format/records.h"
#include "tool/compress/compress.h"

namespace compression {

constexpr size_t WINDOW = 32768;
constexpr size_t READ_PIECE = 1 << 20;
constexpr size_t STORED_BLOCK = 65535;
constexpr uint64_t BZIP2_BLOCK_MAGIC = 0x314159265359ull, BZIP2_END_MAGIC = 0x177245385090ull;


// zlib_blocks.cpp
// Zlib header for a 32 KiB window, with the level hint zlib itself writes.
void zlibHeader(Bytes& out, int level);
void appendU32BigEndian(Bytes& out, uint32_t v);
uint32_t adlerOf(const uint8_t* data, size_t n);
// Raw deflate of data[start, start + length), primed with up to 32 KiB before it.
Bytes deflateBlock(const uint8_t* data, size_t start, size_t length, bool last, int level);
uint64_t storedStreamSize(uint64_t n);
// Compressed streams are kept only when they save at least STORE_GAIN_PERCENT.
bool worthCompressing(uint64_t packed, uint64_t plainSize);

// Stored blocks of a stream being written: header, then blocks as bytes come.
class StoredWriter {
public:
    StoredWriter(DataSink& out, uint64_t size) : out_(out), left_(size) {
        Bytes head{STREAM_ZLIB};
        zlibHeader(head, 0);
        out_.write(head.data(), head.size());
        if (size == 0) block(nullptr, 0);
    }
    // Every byte of the promised size, in pieces of any length.
    void add(const uint8_t* data, size_t n) {
        while (n) {
            size_t k = std::min(n, STORED_BLOCK - pending_.size());
            pending_.insert(pending_.end(), data, data + k);
            data += k;
            n -= k;
            left_ -= k;
            if (pending_.size() == STORED_BLOCK || left_ == 0) {
                block(pending_.data(), pending_.size());
                pending_.clear();
            }
        }
    }
    void finish() {
        Bytes tail;
        appendU32BigEndian(tail, uint32_t(adler_));
        out_.write(tail.data(), tail.size());
    }

private:
    void block(const uint8_t* data, size_t n) {
        uint8_t head[5] = {uint8_t(left_ == 0 ? 1 : 0), uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)};
        out_.write(head, 5);
        if (n) out_.write(data, n);
        adler_ = adler32(adler_, data ? data : head, uInt(n));
    }
    DataSink& out_;
    uint64_t left_;
    Bytes pending_;
    uLong adler_ = adler32(0, nullptr, 0);
};

// bzip2_blocks.cpp
int bzipBlockSize(int level);
// No input this short fills a bzip2 block even when its runs grow it by the
// most the run stage can (4 bytes to 5).
size_t shortOfABzipBlock(int level);

// libbzip2's run-length stage, counted only: where the library, given the
// whole input at once, would end one block and start the next. Its rules:
// before each input byte a block is full at nblockMAX bytes; a run of 4 to
// 255 equal bytes takes 5 bytes of the block, shorter runs their length; the
// run pending when a block fills (always the one byte that filled it) opens
// the next block.
struct BzipBlockCounter {
    explicit BzipBlockCounter(int level) : limit(100000 * bzipBlockSize(level) - 19) {}
    void reset() { ch = 256, run = 0, used = 0, full = false; }
    void add(uint8_t b) {
        if (b != ch && run == 1) {
            used += 1;
            ch = b;
        } else if (b != ch || run == 255) {
            if (ch < 256) used += run < 4 ? run : 5;
            ch = b;
            run = 1;
        } else {
            ++run;
        }
        full = used >= limit;
    }
    int32_t limit;
    unsigned ch = 256;
    int32_t run = 0, used = 0;
    bool full = false;
};

// Bits of a byte string, most significant first, as bzip2 writes them.
uint64_t bitsAt(const uint8_t* data, uint64_t bit, int count);

// A bzip2 stream written bit by bit into whole bytes.
class BitWriter {
public:
    void put(uint64_t value, int count) {
        while (count--) {
            acc_ = uint8_t(acc_ | ((value >> count) & 1) << (7 - used_));
            if (++used_ == 8) flushByte();
        }
    }
    // bitCount bits of data from its first bit on.
    void copy(const uint8_t* data, uint64_t bitCount) {
        size_t whole = size_t(bitCount >> 3);
        if (used_ == 0) {
            bytes.insert(bytes.end(), data, data + whole);
        } else {
            for (size_t i = 0; i < whole; ++i) {
                bytes.push_back(uint8_t(acc_ | data[i] >> used_));
                acc_ = uint8_t(data[i] << (8 - used_));
            }
        }
        int rest = int(bitCount & 7);
        if (rest) put(data[whole] >> (8 - rest), rest);
    }
    void finish() {
        if (used_) flushByte();
    }
    Bytes bytes;

private:
    void flushByte() {
        bytes.push_back(acc_);
        acc_ = 0;
        used_ = 0;
    }
    uint8_t acc_ = 0;
    int used_ = 0;
};

struct BzipBlock {
    uint64_t endBit;             // where the block's bits end, counted from the stream's first byte
    uint32_t crc;
};

// The one block of a stream libbzip2 made of one block's worth of input:
// it starts at bit 32, behind "BZh" and the level; the end-of-stream mark and
// the stream CRC (equal to the block's) follow it, then zero bits to a byte.
BzipBlock oneBzipBlock(const uint8_t* s, size_t n);

// progress.cpp: the bar on stderr, redrawn in place.
void drawProgress(uint64_t done, uint64_t total);

}  // namespace compression
