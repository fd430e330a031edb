// zlib streams of blocks: each deflated raw behind the window before it, and
// streams of stored blocks, written and recognised.
#include "tool/compress/compress_parts.h"

#include <zlib.h>

#include <algorithm>
#include <functional>

#include "format/records.h"
#include "tool/platform/errors.h"

namespace compression {

// Zlib header for a 32 KiB window, with the level hint zlib itself writes.
void zlibHeader(Bytes& out, int level) {
    uint8_t cmf = 0x78;
    unsigned flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned flg = flevel << 6;
    flg += 31 - (cmf * 256u + flg) % 31;
    out.push_back(cmf);
    out.push_back(uint8_t(flg));
}

void appendU32BigEndian(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

uint32_t adlerOf(const uint8_t* data, size_t n) {
    uLong a = adler32(0, nullptr, 0);
    while (n) {
        uInt k = uInt(std::min<size_t>(n, 1u << 30));
        a = adler32(a, data, k);
        data += k;
        n -= k;
    }
    return uint32_t(a);
}

// Raw deflate of data[start, start + length), primed with up to 32 KiB before it.
Bytes deflateBlock(const uint8_t* data, size_t start, size_t length, bool last, int level) {
    z_stream s{};
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ToolError(EXIT_INTERNAL, "zlib: deflateInit2 failed");
    if (start > 0) {
        size_t dict = start < WINDOW ? start : WINDOW;
        deflateSetDictionary(&s, data + start - dict, uInt(dict));
    }
    Bytes out(deflateBound(&s, uLong(length)) + 64);
    s.next_in = const_cast<Bytef*>(data + start);
    s.avail_in = uInt(length);
    int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    size_t produced = 0;
    for (;;) {
        if (produced == out.size()) out.resize(out.size() * 2);
        s.next_out = out.data() + produced;
        s.avail_out = uInt(out.size() - produced);
        int rc = deflate(&s, flush);
        produced = out.size() - s.avail_out;
        if (rc == Z_STREAM_ERROR) {
            deflateEnd(&s);
            throw ToolError(EXIT_INTERNAL, "zlib: deflate failed");
        }
        if (last ? rc == Z_STREAM_END : (s.avail_in == 0 && s.avail_out != 0)) break;
    }
    deflateEnd(&s);
    out.resize(produced);
    return out;
}

uint64_t storedStreamSize(uint64_t n) {
    uint64_t blocks = n == 0 ? 1 : (n + STORED_BLOCK - 1) / STORED_BLOCK;
    return 1 + 2 + 5 * blocks + n + 4;   // method byte, header, block headers, data, Adler-32
}

// Compressed streams are kept only when they save at least STORE_GAIN_PERCENT.
bool worthCompressing(uint64_t packed, uint64_t plainSize) {
    return packed * 100 < storedStreamSize(plainSize) * (100 - STORE_GAIN_PERCENT);
}

}  // namespace compression

using namespace compression;

Bytes storedZlibStream(const Bytes& plain) {
    MemorySink sink;
    StoredWriter w(sink, plain.size());
    w.add(plain.data(), plain.size());
    w.finish();
    return Bytes(sink.bytes.begin() + 1, sink.bytes.end());
}

bool isStoredZlibStream(const std::function<bool(uint64_t, uint8_t*, size_t)>& read, uint64_t length) {
    uint8_t head[5];
    if (length < 2 + 5 + 4 || !read(0, head, 2) || head[0] != 0x78 || (head[0] * 256u + head[1]) % 31) return false;
    // Blocks written whole bytes at a time: a header byte of 0 or 1 (the
    // final one), then LEN and its complement, then LEN bytes.
    for (uint64_t at = 2; at + 5 <= length;) {
        if (!read(at, head, 5) || head[0] > 1) return false;
        unsigned n = head[1] | head[2] << 8;
        if ((n ^ (head[3] | head[4] << 8)) != 0xFFFF) return false;
        at += 5 + uint64_t(n);
        if (head[0] == 1) return at + 4 == length;
    }
    return false;
}
