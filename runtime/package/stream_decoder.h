// Decoding of a package stream (method byte, then zlib, bzip2 or LZMA data) over an
// abstract reader and writer, so the same core runs in the runtime, in native
// tests and under the fuzzer.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "runtime/base/write_result.h"

enum StreamResult {
    STREAM_OK = 0,
    STREAM_BAD_DATA = 1,     // method, initialisation, data or end call
    STREAM_NO_MEMORY = 2,
    STREAM_READ_FAILED = 3,
    STREAM_WRITE_FAILED = 4,
    STREAM_REWIND = 5,       // a solid member behind the block's position: seek to the block again
};

// Large enough that a typical file costs one read and a few writes (each a
// system call, and under Wine often a server round trip); small beside the
// bzip2 decoder's own 3.6 MB.
constexpr uint32_t STREAM_INPUT_CHUNK = 65536;
constexpr uint32_t STREAM_OUTPUT_BUFFER = 131072;

struct StreamIo {
    void* context;
    // Reads exactly n bytes: 0, or 1 on failure.
    int (*read)(void* context, uint8_t* buffer, uint32_t n);
    // Upper bound of the compressed bytes when the caller gives no length.
    uint32_t (*length)(void* context);
    // Writes n bytes: a WriteResult. Only the file decoder uses it.
    int (*write)(void* context, const uint8_t* data, uint32_t n);
    // Buffers and decoder state; null members mean malloc and free.
    void* (*allocate)(size_t size);
    void (*release)(void* block);
};

// Adler-32 as zlib computes it (start with 1), for the head check and the
// stored-block reader of the runtimes without inflate.
uint32_t updateAdler32(uint32_t adler, const uint8_t* data, uint32_t n);

// Decodes a stream of streamLength bytes (0: io.length() is the bound) through
// io.write. byteCount and checksum, when given, start at 0 and cover exactly the
// bytes handed to io.write successfully.
int decodeStreamTo(const StreamIo& io, uint32_t streamLength, uint32_t* byteCount, uint32_t* checksum);

// An item's data: an ordinary stream, or a member of a solid block (method
// byte STREAM_SOLID), whose item gives the block's offset as dataOffset and its
// place in the block's decoded bytes as streamLength. The runtimes with LZMA
// keep the block open from one member to the next: the reader must then stay
// where it is (solidBlockOpenAt), and after STREAM_REWIND, or to leave the
// block, call endSolidBlock and seek to the block again.
int decodeItemStream(const StreamIo& io, uint32_t dataOffset, uint32_t streamLength, uint32_t* byteCount,
                     uint32_t* checksum);
bool solidBlockOpenAt(uint32_t dataOffset);
void endSolidBlock();

// Decodes into destination. A stream that ends early leaves the rest of the
// buffer as it was and succeeds; one that would produce more than decodedSize
// fails with STREAM_BAD_DATA.
int decodeStreamInto(const StreamIo& io, uint32_t streamLength, uint8_t* destination, uint32_t decodedSize);
