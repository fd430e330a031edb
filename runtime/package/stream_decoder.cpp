// The decoding core: chunked input, zlib, bzip2 and LZMA, running checksum and count.
#include "runtime/package/stream_decoder.h"

#include <stdlib.h>
#include <string.h>

// Each runtime compiles in its own method's decoder only (runtime/CMakeLists.txt);
// a stream of a method left out is damage. Without inflate, zlib streams of
// stored blocks (files that do not compress) are still read, by a copy loop.
// By default all of them.
#ifndef PAVO_DECODE_ZLIB
#define PAVO_DECODE_ZLIB 1
#endif
#if PAVO_DECODE_ZLIB
#include <zlib.h>
#endif
#ifndef PAVO_DECODE_BZIP2
#define PAVO_DECODE_BZIP2 1
#endif
#ifndef PAVO_DECODE_LZMA
#define PAVO_DECODE_LZMA 1
#endif
#if PAVO_DECODE_BZIP2
#include <bzlib.h>
#if PAVO_OWN_BZIP_TABLES
extern "C" void pavoBuildBzipCrcTable(void);   // cmake/bz_runtime_tables.c
#endif
#endif
#if PAVO_DECODE_LZMA
#include <LzmaDec.h>
#endif

#include "format/byte_order.h"
#include "format/checksum.h"
#include "format/records.h"

namespace {

void* allocateWith(const StreamIo& io, size_t size) {
    return io.allocate ? io.allocate(size) : malloc(size);
}
void releaseWith(const StreamIo& io, void* block) {
    if (!block) return;
    if (io.release) io.release(block);
    else free(block);
}

// The decoders' own allocations go through the same hook; both libraries pass
// the StreamIo as their opaque pointer.
#if PAVO_DECODE_ZLIB
voidpf zlibAllocate(voidpf opaque, uInt items, uInt size) {
    if (size && items > 0xFFFFFFFFu / size) return Z_NULL;
    return allocateWith(*static_cast<const StreamIo*>(opaque), size_t(items) * size);
}
void zlibRelease(voidpf opaque, voidpf block) { releaseWith(*static_cast<const StreamIo*>(opaque), block); }
#else
// A zlib stream as the tool writes a file it stores: the two-byte header, blocks
// of a header byte (BTYPE 00), LEN, its complement and LEN bytes, the last one
// marked final, then the Adler-32. Any other block type is damage here.
struct StoredZlib {
    uint8_t* in;
    uint8_t* out;
    uint32_t inLeft, outLeft;
    uint32_t blockLeft;  // data bytes of the block at hand
    uint8_t field[5];    // the header, a block header or the trailer, as it comes in
    uint8_t fill, need;  // bytes in field, bytes it takes (0 while copying data)
    bool final, end;
    uint32_t adler;
};

void storedStart(StoredZlib& z) {
    z = StoredZlib();
    z.need = 2;
    z.adler = 1;
}

// False for damage; sets z.end once the trailer matched.
bool storedStep(StoredZlib& z) {
    while (!z.end) {
        if (z.need == 0) {
            uint32_t n = z.blockLeft;
            if (n > z.inLeft) n = z.inLeft;
            if (n > z.outLeft) n = z.outLeft;
            memcpy(z.out, z.in, n);
            z.adler = updateAdler32(z.adler, z.in, n);
            z.in += n, z.out += n;
            z.inLeft -= n, z.outLeft -= n, z.blockLeft -= n;
            if (z.blockLeft) return true;
            z.need = z.final ? 4 : 5;
            z.fill = 0;
            continue;
        }
        if (z.inLeft == 0) return true;
        z.field[z.fill++] = *z.in++;
        --z.inLeft;
        if (z.fill < z.need) continue;
        const uint8_t* f = z.field;
        if (z.need == 2) {
            // CM 8, no preset dictionary, header check.
            if ((f[0] & 15) != 8 || (f[1] & 32) || (f[0] * 256u + f[1]) % 31) return false;
        } else if (z.need == 5) {
            if (f[0] & 6) return false;
            z.final = f[0] & 1;
            z.blockLeft = f[1] | f[2] << 8;
            if ((z.blockLeft ^ (f[3] | f[4] << 8)) != 0xFFFF) return false;
        } else {
            if ((uint32_t(f[0]) << 24 | f[1] << 16 | f[2] << 8 | f[3]) != z.adler) return false;
            z.end = true;
            return true;
        }
        z.need = z.need == 2 ? 5 : 0;
        z.fill = 0;
    }
    return true;
}
#endif
#if PAVO_DECODE_BZIP2
void* bzipAllocate(void* opaque, int items, int size) {
    if (items < 0 || size < 0 || (size && unsigned(items) > 0xFFFFFFFFu / unsigned(size))) return nullptr;
    return allocateWith(*static_cast<const StreamIo*>(opaque), size_t(items) * size_t(size));
}
void bzipRelease(void* opaque, void* block) { releaseWith(*static_cast<const StreamIo*>(opaque), block); }
#endif
#if PAVO_DECODE_LZMA
// The LZMA SDK hands its allocator back to it: the StreamIo rides behind it.
struct LzmaAllocator {
    ISzAlloc base;
    const StreamIo* io;
};
void* lzmaAllocate(void* self, size_t size) { return allocateWith(*static_cast<LzmaAllocator*>(self)->io, size); }
void lzmaRelease(void* self, void* block) { releaseWith(*static_cast<LzmaAllocator*>(self)->io, block); }
// The properties ahead of the data: lc/lp/pb and the dictionary size. pavo
// writes dictionaries of 8 MiB at most; a larger one than this is damage, not
// an allocation to attempt.
constexpr uint32_t LZMA_HEAD = LZMA_PROPS_SIZE;
constexpr uint32_t LZMA_DICTIONARY_MAX = 64u << 20;
#endif

// One decoder behind a common face, so both operations share the chunk loop.
struct Decoder {
    uint8_t method;
#if PAVO_DECODE_ZLIB
    z_stream zlib;
#else
    StoredZlib zlib;
#endif
#if PAVO_DECODE_BZIP2
    bz_stream bzip;
#endif
#if PAVO_DECODE_LZMA
    // LzmaDec takes buffers per call; these keep them between calls.
    CLzmaDec lzma;
    LzmaAllocator lzmaAllocator;
    uint8_t* lzmaIn;
    uint8_t* lzmaOut;
    uint32_t lzmaInLeft, lzmaOutLeft;
#endif
};

int startDecoder(Decoder& d, const StreamIo& io) {
    if (d.method == STREAM_ZLIB) {
#if !PAVO_DECODE_ZLIB
        storedStart(d.zlib);
        return STREAM_OK;
#else
        d.zlib = z_stream();
        d.zlib.zalloc = zlibAllocate;
        d.zlib.zfree = zlibRelease;
        d.zlib.opaque = const_cast<StreamIo*>(&io);
        int r = inflateInit_(&d.zlib, "1.1.3", int(sizeof(z_stream)));
        if (r == Z_OK) return STREAM_OK;
        return r == Z_MEM_ERROR ? STREAM_NO_MEMORY : STREAM_BAD_DATA;
#endif
    }
#if PAVO_DECODE_LZMA
    if (d.method == STREAM_LZMA) {
        uint8_t head[LZMA_HEAD];
        if (io.read(io.context, head, LZMA_HEAD) != 0) return STREAM_BAD_DATA;
        if ((head[1] | head[2] << 8 | head[3] << 16 | uint32_t(head[4]) << 24) > LZMA_DICTIONARY_MAX)
            return STREAM_BAD_DATA;
        LzmaDec_Construct(&d.lzma);
        d.lzmaAllocator.base.Alloc = lzmaAllocate;
        d.lzmaAllocator.base.Free = lzmaRelease;
        d.lzmaAllocator.io = &io;
        d.lzmaIn = d.lzmaOut = nullptr;
        d.lzmaInLeft = d.lzmaOutLeft = 0;
        SRes r = LzmaDec_Allocate(&d.lzma, head, LZMA_HEAD, &d.lzmaAllocator.base);
        if (r != SZ_OK) return r == SZ_ERROR_MEM ? STREAM_NO_MEMORY : STREAM_BAD_DATA;
        LzmaDec_Init(&d.lzma);
        return STREAM_OK;
    }
#endif
#if PAVO_DECODE_BZIP2
    d.bzip = bz_stream();
    d.bzip.bzalloc = bzipAllocate;
    d.bzip.bzfree = bzipRelease;
    d.bzip.opaque = const_cast<StreamIo*>(&io);
#if PAVO_OWN_BZIP_TABLES
    pavoBuildBzipCrcTable();
#endif
    int r = BZ2_bzDecompressInit(&d.bzip, 0, 0);
    if (r == BZ_OK) return STREAM_OK;
    return r == BZ_MEM_ERROR ? STREAM_NO_MEMORY : STREAM_BAD_DATA;
#else
    return STREAM_BAD_DATA;
#endif
}

bool endDecoder(Decoder& d) {
#if PAVO_DECODE_ZLIB
    if (d.method == STREAM_ZLIB) return inflateEnd(&d.zlib) == Z_OK;
#else
    if (d.method == STREAM_ZLIB) return true;
#endif
#if PAVO_DECODE_LZMA
    if (d.method == STREAM_LZMA) {
        LzmaDec_Free(&d.lzma, &d.lzmaAllocator.base);
        return true;
    }
#endif
#if PAVO_DECODE_BZIP2
    return BZ2_bzDecompressEnd(&d.bzip) == BZ_OK;
#else
    return true;
#endif
}

// Only a method this runtime decodes gets past startStream, so the accessors
// need no case for the others.
void setInput(Decoder& d, uint8_t* data, uint32_t n) {
#if PAVO_DECODE_ZLIB
    if (d.method == STREAM_ZLIB) { d.zlib.next_in = data; d.zlib.avail_in = n; }
#else
    if (d.method == STREAM_ZLIB) { d.zlib.in = data; d.zlib.inLeft = n; }
#endif
#if PAVO_DECODE_LZMA
    else if (d.method == STREAM_LZMA) { d.lzmaIn = data; d.lzmaInLeft = n; }
#endif
#if PAVO_DECODE_BZIP2
    else { d.bzip.next_in = reinterpret_cast<char*>(data); d.bzip.avail_in = n; }
#endif
}
void setOutput(Decoder& d, uint8_t* data, uint32_t n) {
#if PAVO_DECODE_ZLIB
    if (d.method == STREAM_ZLIB) { d.zlib.next_out = data; d.zlib.avail_out = n; }
#else
    if (d.method == STREAM_ZLIB) { d.zlib.out = data; d.zlib.outLeft = n; }
#endif
#if PAVO_DECODE_LZMA
    else if (d.method == STREAM_LZMA) { d.lzmaOut = data; d.lzmaOutLeft = n; }
#endif
#if PAVO_DECODE_BZIP2
    else { d.bzip.next_out = reinterpret_cast<char*>(data); d.bzip.avail_out = n; }
#endif
}
uint32_t inputLeft(const Decoder& d) {
#if PAVO_DECODE_LZMA
    if (d.method == STREAM_LZMA) return d.lzmaInLeft;
#endif
#if PAVO_DECODE_BZIP2
    if (d.method == STREAM_BZIP2) return d.bzip.avail_in;
#endif
#if PAVO_DECODE_ZLIB
    return d.zlib.avail_in;
#else
    return d.zlib.inLeft;
#endif
}
uint32_t outputLeft(const Decoder& d) {
#if PAVO_DECODE_LZMA
    if (d.method == STREAM_LZMA) return d.lzmaOutLeft;
#endif
#if PAVO_DECODE_BZIP2
    if (d.method == STREAM_BZIP2) return d.bzip.avail_out;
#endif
#if PAVO_DECODE_ZLIB
    return d.zlib.avail_out;
#else
    return d.zlib.outLeft;
#endif
}

bool decodes(uint8_t method) {
    return method == STREAM_ZLIB || (PAVO_DECODE_BZIP2 && method == STREAM_BZIP2) ||
           (PAVO_DECODE_LZMA && method == STREAM_LZMA);
}

#if PAVO_DECODE_LZMA
// One LzmaDec call; true when the end marker was read. With the destination
// full, one spare byte tells a stream that only has its marker left from one
// that holds more than the destination takes.
bool lzmaStep(Decoder& d, bool& ok) {
    uint8_t spare;
    bool full = d.lzmaOutLeft == 0;
    SizeT outLength = full ? 1 : d.lzmaOutLeft, inLength = d.lzmaInLeft;
    ELzmaStatus status;
    SRes r = LzmaDec_DecodeToBuf(&d.lzma, full ? &spare : d.lzmaOut, &outLength, d.lzmaIn, &inLength,
                                 LZMA_FINISH_ANY, &status);
    d.lzmaIn += inLength;
    d.lzmaInLeft -= uint32_t(inLength);
    if (full) {
        ok = r == SZ_OK && outLength == 0;
    } else {
        d.lzmaOut += outLength;
        d.lzmaOutLeft -= uint32_t(outLength);
        ok = r == SZ_OK;
    }
    return ok && status == LZMA_STATUS_FINISHED_WITH_MARK;
}
#endif

enum Step { STEP_MORE, STEP_END, STEP_NOTHING_PENDING, STEP_ERROR };

// One decoder call. A call that neither consumes nor produces is reported as
// "nothing pending" when the input is used up, and as an error otherwise: that
// is what keeps a hostile stream from spinning.
Step decodeStep(Decoder& d) {
    uint32_t inBefore = inputLeft(d), outBefore = outputLeft(d);
    int r;
    bool end, ok;
    if (d.method == STREAM_ZLIB) {
#if PAVO_DECODE_ZLIB
        r = inflate(&d.zlib, Z_NO_FLUSH);
        end = r == Z_STREAM_END;
        ok = r == Z_OK;
        if (r == Z_BUF_ERROR && inBefore == 0) return STEP_NOTHING_PENDING;
#else
        ok = storedStep(d.zlib);
        end = ok && d.zlib.end;
#endif
#if PAVO_DECODE_LZMA
    } else if (d.method == STREAM_LZMA) {
        end = lzmaStep(d, ok);
#endif
    } else {
#if PAVO_DECODE_BZIP2
        r = BZ2_bzDecompress(&d.bzip);
        end = r == BZ_STREAM_END;
        ok = r == BZ_OK;
#else
        return STEP_ERROR;
#endif
    }
    if (end) return STEP_END;
    if (!ok) return STEP_ERROR;
    if (inputLeft(d) == inBefore && outputLeft(d) == outBefore)
        return inBefore == 0 ? STEP_NOTHING_PENDING : STEP_ERROR;
    return STEP_MORE;
}

// The common start: the method byte, the number of compressed bytes and the
// decoder. An empty stream (remaining 0) starts no decoder.
int startStream(const StreamIo& io, uint32_t streamLength, Decoder& d, uint32_t& remaining, int method = -1) {
    if (method >= 0) d.method = uint8_t(method);
    else if (io.read(io.context, &d.method, 1) != 0) return STREAM_BAD_DATA;
    remaining = streamLength ? streamLength - 1 : (io.length ? io.length(io.context) : 0);
    if (remaining == 0) return STREAM_OK;
    if (!decodes(d.method)) return STREAM_BAD_DATA;
#if PAVO_DECODE_LZMA
    if (d.method == STREAM_LZMA) {
        if (remaining <= LZMA_HEAD) return STREAM_BAD_DATA;
        remaining -= LZMA_HEAD;
    }
#endif
    return startDecoder(d, io);
}

// Both operations in one loop, so the runtime carries one copy of it. With a
// destination the decoder writes there once and for all; without one it
// fills the output buffer again for every call and hands it to io.write.
int decodeStream(const StreamIo& io, uint32_t streamLength, uint8_t* destination, uint32_t decodedSize,
                 uint32_t* byteCount, uint32_t* checksum, int method = -1) {
    Decoder d;
    uint32_t remaining;
    int code = startStream(io, streamLength, d, remaining, method);
    if (code || remaining == 0) return code;

    bool toFile = destination == nullptr;
    uint8_t* output = nullptr;
    if (toFile) output = static_cast<uint8_t*>(allocateWith(io, STREAM_OUTPUT_BUFFER));
    else setOutput(d, destination, decodedSize);
    uint8_t* input = static_cast<uint8_t*>(allocateWith(io, STREAM_INPUT_CHUNK));
    if (!input || (toFile && !output)) code = STREAM_NO_MEMORY;
    bool done = false;
    while (!code && !done && remaining > 0) {
        uint32_t n = remaining < STREAM_INPUT_CHUNK ? remaining : STREAM_INPUT_CHUNK;
        if (io.read(io.context, input, n) != 0) { code = STREAM_READ_FAILED; break; }
        remaining -= n;
        setInput(d, input, n);
        // A full output buffer may hide pending output even when the chunk is
        // used up, so the decoder is called once more to drain it.
        bool full = false;
        while (!code && !done && (inputLeft(d) > 0 || full)) {
            if (toFile) setOutput(d, output, STREAM_OUTPUT_BUFFER);
            Step step = decodeStep(d);
            if (step == STEP_ERROR) { code = STREAM_BAD_DATA; break; }
            if (step == STEP_NOTHING_PENDING) break;
            done = step == STEP_END;
            if (!toFile) {
                // The destination is full and input is left: more than it takes.
                if (!done && outputLeft(d) == 0 && inputLeft(d) > 0 && d.method == STREAM_BZIP2) code = STREAM_BAD_DATA;
                continue;
            }
            uint32_t produced = STREAM_OUTPUT_BUFFER - outputLeft(d);
            if (produced) {
                if (io.write(io.context, output, produced) != WRITE_DONE) { code = STREAM_WRITE_FAILED; break; }
                if (byteCount) *byteCount += produced;
                if (checksum) *checksum = updateChecksum(*checksum, output, produced);
            }
            full = outputLeft(d) == 0;
        }
    }
    // A file stream that lost its end (and with it zlib's Adler-32 or bzip2's
    // CRC) is damaged even when what came out looks complete; a record that
    // used up its input with the destination full and no end seen holds more
    // than the destination takes (or lost its end).
    if (!code && !done && (toFile || (outputLeft(d) == 0 && remaining == 0))) code = STREAM_BAD_DATA;
    if (!endDecoder(d) && !code) code = STREAM_BAD_DATA;
    releaseWith(io, input);
    releaseWith(io, output);
    return code;
}

#if PAVO_DECODE_LZMA
// A solid block stays open between its members: the decoder, its buffers and
// the decoded bytes not yet handed out. Members come in order; one behind the
// position needs the block read again from its start.
struct SolidBlock {
    Decoder d;
    StreamIo io;            // its allocator; the reader is each call's own
    uint32_t dataOffset;
    uint32_t remaining;     // compressed bytes not yet read
    uint8_t* input;
    uint8_t* output;
    uint32_t outStart, outEnd;
    bool full, ended;
    uint32_t count, next, nextStart;   // the members, the first not yet passed and its offset
    uint32_t position;      // decoded bytes handed out or skipped
    uint32_t* sizes;
};
SolidBlock* openBlock = nullptr;
constexpr uint32_t SOLID_MEMBERS_MAX = 1u << 20;

void closeBlock() {
    SolidBlock* b = openBlock;
    if (!b) return;
    openBlock = nullptr;
    if (b->input) endDecoder(b->d);
    StreamIo io = b->io;
    releaseWith(io, b->input);
    releaseWith(io, b->output);
    releaseWith(io, b->sizes);
    releaseWith(io, b);
}

// Decodes the next piece into the output buffer.
int fillBlock(SolidBlock& b, const StreamIo& io) {
    for (;;) {
        if (inputLeft(b.d) == 0 && !b.full) {
            if (b.remaining == 0) return STREAM_BAD_DATA;   // used up before its end
            uint32_t n = b.remaining < STREAM_INPUT_CHUNK ? b.remaining : STREAM_INPUT_CHUNK;
            if (io.read(io.context, b.input, n) != 0) return STREAM_READ_FAILED;
            b.remaining -= n;
            setInput(b.d, b.input, n);
        }
        setOutput(b.d, b.output, STREAM_OUTPUT_BUFFER);
        Step step = decodeStep(b.d);
        if (step == STEP_ERROR) return STREAM_BAD_DATA;
        b.outStart = 0;
        b.outEnd = STREAM_OUTPUT_BUFFER - outputLeft(b.d);
        b.full = step != STEP_NOTHING_PENDING && outputLeft(b.d) == 0;
        b.ended = step == STEP_END;
        if (b.outEnd || b.ended) return STREAM_OK;
    }
}

// After the method byte: u32 member count, the members' sizes, u32 length of
// the inner stream, the inner stream (method byte first).
int openSolid(const StreamIo& io, uint32_t dataOffset) {
    uint8_t word[4];
    if (io.read(io.context, word, 4) != 0) return STREAM_BAD_DATA;
    uint32_t count = getU32(word);
    if (count == 0 || count > SOLID_MEMBERS_MAX) return STREAM_BAD_DATA;
    SolidBlock* b = static_cast<SolidBlock*>(allocateWith(io, sizeof(SolidBlock)));
    if (!b) return STREAM_NO_MEMORY;
    memset(b, 0, sizeof *b);
    b->io = io;
    b->dataOffset = dataOffset;
    b->count = count;
    openBlock = b;
    b->sizes = static_cast<uint32_t*>(allocateWith(io, count * 4));
    if (!b->sizes) return STREAM_NO_MEMORY;
    if (io.read(io.context, reinterpret_cast<uint8_t*>(b->sizes), count * 4) != 0) return STREAM_BAD_DATA;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += b->sizes[i] = getU32(reinterpret_cast<uint8_t*>(b->sizes + i));
    if (total > 0xFFFFFFFFu || io.read(io.context, word, 4) != 0) return STREAM_BAD_DATA;
    // The decoders keep a pointer to their allocator's StreamIo: the block's own copy.
    int code = startStream(b->io, getU32(word), b->d, b->remaining);
    if (code) return code;
    if (b->remaining == 0) return STREAM_BAD_DATA;
    b->input = static_cast<uint8_t*>(allocateWith(io, STREAM_INPUT_CHUNK));
    b->output = static_cast<uint8_t*>(allocateWith(io, STREAM_OUTPUT_BUFFER));
    if (!b->input || !b->output) {
        // closeBlock ends the decoder only with its input buffer there.
        if (!b->input) endDecoder(b->d);
        return STREAM_NO_MEMORY;
    }
    return STREAM_OK;
}

// The member that starts at offset of the decoded block, through io.write.
int copyMember(SolidBlock& b, const StreamIo& io, uint32_t offset, uint32_t* byteCount, uint32_t* checksum) {
    if (offset < b.position) return STREAM_REWIND;
    while (b.next < b.count && b.nextStart < offset) b.nextStart += b.sizes[b.next++];
    if (b.next == b.count || b.nextStart != offset) return STREAM_BAD_DATA;
    uint32_t want = b.sizes[b.next];
    b.nextStart += want;
    ++b.next;
    uint32_t skip = offset - b.position;
    while (skip || want) {
        if (b.outStart == b.outEnd) {
            if (b.ended) return STREAM_BAD_DATA;
            int code = fillBlock(b, io);
            if (code) return code;
            continue;
        }
        uint32_t n = b.outEnd - b.outStart, need = skip ? skip : want;
        if (n > need) n = need;
        const uint8_t* data = b.output + b.outStart;
        if (skip) {
            skip -= n;
        } else {
            if (io.write(io.context, data, n) != WRITE_DONE) return STREAM_WRITE_FAILED;
            if (byteCount) *byteCount += n;
            if (checksum) *checksum = updateChecksum(*checksum, data, n);
            want -= n;
        }
        b.outStart += n;
        b.position += n;
    }
    return STREAM_OK;
}
#endif

}  // namespace

bool solidBlockOpenAt(uint32_t dataOffset) {
#if PAVO_DECODE_LZMA
    return openBlock && openBlock->dataOffset == dataOffset;
#else
    (void)dataOffset;
    return false;
#endif
}

void endSolidBlock() {
#if PAVO_DECODE_LZMA
    closeBlock();
#endif
}

int decodeItemStream(const StreamIo& io, uint32_t dataOffset, uint32_t streamLength, uint32_t* byteCount,
                     uint32_t* checksum) {
    if (byteCount) *byteCount = 0;
    if (checksum) *checksum = 0;
#if PAVO_DECODE_LZMA
    int code;
    if (!solidBlockOpenAt(dataOffset)) {
        closeBlock();
        uint8_t method;
        if (io.read(io.context, &method, 1) != 0) return STREAM_BAD_DATA;
        if (method != STREAM_SOLID) return decodeStream(io, streamLength, nullptr, 0, byteCount, checksum, method);
        code = openSolid(io, dataOffset);
        if (code) {
            closeBlock();
            return code;
        }
    }
    code = copyMember(*openBlock, io, streamLength, byteCount, checksum);
    // A failed member leaves the block where it stands: the next one reads it anew.
    if (code) closeBlock();
    return code;
#else
    (void)dataOffset;
    return decodeStream(io, streamLength, nullptr, 0, byteCount, checksum);
#endif
}

uint32_t updateAdler32(uint32_t adler, const uint8_t* data, uint32_t n) {
#if PAVO_DECODE_ZLIB
    return uint32_t(adler32(adler, data, n));
#else
    // Sums reduced every 5552 bytes, the most that cannot overflow 32 bits.
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (n) {
        uint32_t run = n < 5552 ? n : 5552;
        n -= run;
        while (run--) b += a += *data++;
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
#endif
}

int decodeStreamTo(const StreamIo& io, uint32_t streamLength, uint32_t* byteCount, uint32_t* checksum) {
    if (byteCount) *byteCount = 0;
    if (checksum) *checksum = 0;
    return decodeStream(io, streamLength, nullptr, 0, byteCount, checksum);
}

int decodeStreamInto(const StreamIo& io, uint32_t streamLength, uint8_t* destination, uint32_t decodedSize) {
    uint8_t spare = 0;   // zlib refuses a null output pointer even for 0 bytes
    return decodeStream(io, streamLength, destination ? destination : &spare, destination ? decodedSize : 0, nullptr,
                        nullptr);
}
