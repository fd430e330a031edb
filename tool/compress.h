// Parallel compression of the data area. Work is cut into tasks that do not
// depend on the thread count (one per zlib block of a fixed size, one per bzip2
// file, one checksum pass per file), so the bytes are the same with 1 or N
// threads. A zlib file larger than one block becomes ONE standard zlib stream:
// every block is deflated raw with the 32 KiB before it as its dictionary and
// ended with Z_SYNC_FLUSH at a byte boundary (the last with Z_FINISH), behind a
// single zlib header, and the blocks' Adler-32 values are combined for the trailer.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "format/writer/package_writer.h"

struct DataSource {
    std::string path;            // a file, read when its first task starts
    Bytes bytes;                 // or these bytes, when path is empty
    uint8_t method = 1;          // STREAM_ZLIB or STREAM_BZIP2
    int level = 9;
};

struct CompressedData {
    std::vector<Bytes> pieces;   // the stream (method byte first), in order
    uint64_t packedSize = 0;     // all pieces together
    uint32_t fileSize = 0, checksum = 0;
};

struct CompressOptions {
    unsigned threads = 1;
    size_t blockSize = 1 << 20;
    bool progress = false;       // draw a bar on stderr
};

// Throws ToolError when a file cannot be read or is 4 GB or larger.
std::vector<CompressedData> compressAll(const std::vector<DataSource>& sources, const CompressOptions& options);

// The zlib stream (without method byte) that compressAll makes of `plain`.
Bytes zlibBlockStream(const Bytes& plain, int level, size_t blockSize, unsigned threads);
