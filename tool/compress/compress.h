// Parallel compression of the data area, written out in order as it is made.
// Work is cut into tasks that do not depend on the thread count, so the bytes
// are the same with 1 or N threads:
// - zlib: blocks of a fixed size. A file larger than one block becomes ONE
//   standard zlib stream: every block is deflated raw with the 32 KiB before it
//   as its dictionary and ended with Z_SYNC_FLUSH at a byte boundary (the last
//   with Z_FINISH), behind a single zlib header; the blocks' Adler-32 values
//   are combined for the trailer.
// - bzip2: the blocks libbzip2 itself would make of the whole file (found by
//   running its run-length stage's arithmetic over the input). Each is
//   compressed as a stream of its own and the blocks are spliced bit by bit
//   into ONE standard stream with the combined CRC: the same bytes as a single
//   BZ2_bzBuffToBuffCompress of the file.
// A file whose stream would not be at least STORE_GAIN_PERCENT smaller than
// the plain bytes is written as a zlib stream of stored blocks instead,
// whatever method was asked for: it decodes at the speed of a copy.
// Memory stays bounded: files are read in pieces, and only as many tasks are
// in flight (read, compressed or waiting for their turn) as the budget allows.
#pragma once
#include <stdint.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "format/bytes.h"

constexpr unsigned STORE_GAIN_PERCENT = 3;

struct DataSource {
    std::string path;            // a file, read in pieces when its turn comes
    Bytes bytes;                 // or these bytes, when path is empty
    uint8_t method = 1;          // STREAM_ZLIB, STREAM_BZIP2 or STREAM_LZMA
    int level = 9;
    // A solid block of these files, in order, in one stream of `method`
    // (LZMA): STREAM_SOLID, the member count and sizes, the inner stream.
    std::vector<DataSource> members;
};

struct CompressedData {
    uint64_t offset = 0;         // of the stream (method byte first) in the data area
    uint64_t packedSize = 0;
    uint32_t fileSize = 0, checksum = 0;
    bool stored = false;         // a zlib stream of stored blocks
    std::vector<uint32_t> memberSizes, memberChecksums;   // of a solid block
};

struct CompressOptions {
    unsigned threads = 1;
    size_t blockSize = 1 << 20;  // zlib
    size_t memoryBudget = 96u << 20;   // what tasks in flight may hold
    bool storeIncompressible = true;
    bool progress = false;       // draw a bar on stderr
};

// Where the data area goes, in order. truncate() drops a stream that is
// written again in another form.
class DataSink {
public:
    virtual ~DataSink() = default;
    virtual void write(const uint8_t* data, size_t n) = 0;
    virtual uint64_t size() const = 0;
    virtual void truncate(uint64_t size) = 0;
};

class MemorySink : public DataSink {
public:
    void write(const uint8_t* data, size_t n) override { bytes.insert(bytes.end(), data, data + n); }
    uint64_t size() const override { return bytes.size(); }
    void truncate(uint64_t size) override { bytes.resize(size_t(size)); }
    Bytes bytes;
};

// A temporary file beside the output, made exclusively, removed by the destructor.
class SpillFile : public DataSink {
public:
    explicit SpillFile(const std::string& near);
    ~SpillFile() override;
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;
    void write(const uint8_t* data, size_t n) override;
    uint64_t size() const override { return size_; }
    void truncate(uint64_t size) override;
    // Reads n bytes at offset (after everything is written); throws ToolError.
    void read(uint64_t offset, uint8_t* out, size_t n);

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    bool reading_ = false;
};

// Throws ToolError when a file cannot be read or is 4 GB or larger.
std::vector<CompressedData> compressAll(const std::vector<DataSource>& sources, const CompressOptions& options,
                                        DataSink& out);

// The stream (without method byte) that compressAll makes of `plain` with
// method and level, never stored (tests compare it with the libraries).
Bytes blockStream(const Bytes& plain, uint8_t method, int level, size_t blockSize, unsigned threads);
// The zlib stream of stored blocks of `plain` (without method byte).
Bytes storedZlibStream(const Bytes& plain);
// Whether the zlib stream (without method byte) of `length` bytes that
// read(offset, out, n) gives holds stored blocks only, walked block by block.
bool isStoredZlibStream(const std::function<bool(uint64_t, uint8_t*, size_t)>& read, uint64_t length);
