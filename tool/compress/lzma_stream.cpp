// LZMA streams with the LZMA SDK's encoder and decoder.
#include "tool/compress/lzma_stream.h"

#include <stdlib.h>

#include <LzmaDec.h>
#include <LzmaEnc.h>

#include <algorithm>

#include "format/records.h"
#include "tool/platform/errors.h"

namespace {

// Compresses a buffer held in memory in one call, and decodes a stream piece by piece between two
// callbacks, with buffers of 64 KiB each way however long the stream is. Both directions take
// their memory through the same allocator. propsFor chooses the settings for lzmaStream and for
// lzmaTaskWeight, so the memory estimate follows the encoder's dictionary. The decoder takes its
// dictionary size from the stream itself.
void* allocate(void*, size_t size) { return malloc(size); }
void release(void*, void* block) { free(block); }
ISzAlloc allocator = {allocate, release};

struct MemoryIn {
    // Must stay first: the SDK hands back a pointer to base, which readMemory casts to the whole
    // struct.
    ISeqInStream base;
    const uint8_t* data;
    size_t left;
};
// Gives at most *size bytes and moves past them; a count of 0 tells the encoder that the input has
// ended.
SRes readMemory(void* self, void* buffer, size_t* size) {
    MemoryIn* in = static_cast<MemoryIn*>(self);
    size_t n = std::min(*size, in->left);
    std::copy(in->data, in->data + n, static_cast<uint8_t*>(buffer));
    in->data += n;
    in->left -= n;
    *size = n;
    return SZ_OK;
}
struct BytesOut {
    ISeqOutStream base;
    Bytes* bytes;
};
size_t writeBytes(void* self, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    static_cast<BytesOut*>(self)->bytes->insert(static_cast<BytesOut*>(self)->bytes->end(), p, p + n);
    return n;
}

CLzmaEncProps propsFor(size_t n, int level) {
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = LZMA_DICTIONARY_LIMIT;
    // Levels 1 to 4 get 64 KiB, 256 KiB, 1 MiB and 4 MiB; from 5 on the limit stands.
    if (level < 5) props.dictSize = std::min<uint32_t>(props.dictSize, 1u << (level * 2 + 14));
    // A dictionary larger than the file buys nothing and costs the runtime memory.
    props.reduceSize = uint32_t(std::min<size_t>(n, 0xFFFFFFFFu));
    // decodeLzmaStream reports success only at this marker.
    props.writeEndMark = 1;
    props.numThreads = 1;
    LzmaEncProps_Normalize(&props);
    return props;
}

}  // namespace

Bytes lzmaStream(const uint8_t* plain, size_t n, int level) {
    CLzmaEncHandle encoder = LzmaEnc_Create(&allocator);
    if (!encoder) throw ToolError(EXIT_INTERNAL, "lzma: out of memory");
    CLzmaEncProps props = propsFor(n, level);
    Bytes out{STREAM_LZMA};
    out.reserve(n / 2 + 64);
    uint8_t head[LZMA_PROPS_SIZE];
    SizeT headSize = sizeof head;
    SRes r = LzmaEnc_SetProps(encoder, &props);
    if (r == SZ_OK) r = LzmaEnc_WriteProperties(encoder, head, &headSize);
    if (r == SZ_OK) {
        out.insert(out.end(), head, head + headSize);
        MemoryIn in{{readMemory}, plain, n};
        BytesOut sink{{writeBytes}, &out};
        r = LzmaEnc_Encode(encoder, &sink.base, &in.base, nullptr, &allocator, &allocator);
    }
    // Comes before the throw, so a failed step still gives the encoder back.
    LzmaEnc_Destroy(encoder, &allocator, &allocator);
    if (r != SZ_OK) throw ToolError(EXIT_INTERNAL, "lzma: the encoder failed (code " + std::to_string(r) + ")");
    return out;
}

size_t lzmaTaskWeight(size_t n) {
    // Level 9 has the largest dictionary for n, so the weight covers the lower levels too. For 100
    // MiB: 200 + 92 + 1 = 293 MiB.
    CLzmaEncProps props = propsFor(n, 9);
    // The binary-tree match finder: 8 bytes a dictionary byte, its hash and
    // the window, about 11.5 times the dictionary in all.
    return 2 * n + size_t(props.dictSize) * 23 / 2 + (1 << 20);
}

bool decodeLzmaStream(const std::function<bool(uint8_t*, size_t, std::string&)>& read, uint64_t length,
                      const std::function<void(const uint8_t*, size_t)>& sink, std::string& error) {
    uint8_t head[LZMA_PROPS_SIZE];
    // Also keeps the subtraction below from wrapping around.
    if (length < sizeof head) { error = "lzma: the stream ends inside its properties"; return false; }
    if (!read(head, sizeof head, error)) return false;
    length -= sizeof head;
    // Little-endian after the lc/lp/pb byte: 00 00 80 00 is 8 MiB. Checked before LzmaDec_Allocate
    // reserves that much.
    uint32_t dictionary = head[1] | head[2] << 8 | head[3] << 16 | uint32_t(head[4]) << 24;
    if (dictionary > LZMA_DICTIONARY_MAX) {
        error = "lzma: a dictionary of " + std::to_string(dictionary) + " bytes, above the runtime's " +
                std::to_string(LZMA_DICTIONARY_MAX);
        return false;
    }
    CLzmaDec d;
    LzmaDec_Construct(&d);
    if (LzmaDec_Allocate(&d, head, sizeof head, &allocator) != SZ_OK) { error = "lzma: bad properties"; return false; }
    LzmaDec_Init(&d);
    const size_t CHUNK = 1 << 16;
    Bytes in(CHUNK), out(CHUNK);
    size_t have = 0, at = 0;
    bool ok = false;
    for (;;) {
        // Refills only when the last piece is used up; if the output filled first, decoding goes
        // on from `at`.
        if (at == have && length > 0) {
            have = size_t(std::min<uint64_t>(length, CHUNK));
            if (!read(in.data(), have, error)) break;
            length -= have;
            at = 0;
        }
        SizeT inLength = have - at, outLength = out.size();
        ELzmaStatus status;
        SRes r = LzmaDec_DecodeToBuf(&d, out.data(), &outLength, in.data() + at, &inLength, LZMA_FINISH_ANY, &status);
        at += inLength;
        // Delivered before the result is checked, so sink may already hold bytes of a stream that
        // then fails.
        if (outLength) sink(out.data(), outLength);
        if (r != SZ_OK) { error = "lzma: data error"; break; }
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) { ok = true; break; }
        // No progress either way: with input left the data is damaged, with none left to read the
        // stream was cut short.
        if (inLength == 0 && outLength == 0 && (at < have || length == 0)) {
            error = at < have ? "lzma: data error" : "lzma: the stream ends before its end marker";
            break;
        }
    }
    LzmaDec_Free(&d, &allocator);
    return ok;
}
