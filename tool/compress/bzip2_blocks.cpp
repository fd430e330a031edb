// bzip2 blocks: where libbzip2 would cut a file, and a block found in the
// stream libbzip2 made of it, to be spliced bit by bit into one stream.
#include "tool/compress/compress_parts.h"

#include <algorithm>

#include "tool/platform/errors.h"

namespace compression {

int bzipBlockSize(int level) { return level == 0 ? 9 : std::max(1, std::min(9, level)); }

// No input this short fills a bzip2 block even when its runs grow it by the
// most the run stage can (4 bytes to 5).
size_t shortOfABzipBlock(int level) { return size_t(100000 * bzipBlockSize(level) - 19) * 4 / 5 - 8; }

// Bits of a byte string, most significant first, as bzip2 writes them.
uint64_t bitsAt(const uint8_t* data, uint64_t bit, int count) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i, ++bit) v = v << 1 | ((data[bit >> 3] >> (7 - (bit & 7))) & 1);
    return v;
}

// The one block of a stream libbzip2 made of one block's worth of input:
// it starts at bit 32, behind "BZh" and the level; the end-of-stream mark and
// the stream CRC (equal to the block's) follow it, then zero bits to a byte.
BzipBlock oneBzipBlock(const uint8_t* s, size_t n) {
    if (n < 14 + 4 || bitsAt(s, 32, 48) != BZIP2_BLOCK_MAGIC) throw ToolError(EXIT_INTERNAL, "bzip2: no block in a stream");
    uint32_t crc = uint32_t(bitsAt(s, 80, 32));
    uint64_t total = uint64_t(n) * 8;
    int found = 0;
    BzipBlock block{0, crc};
    for (int pad = 0; pad < 8; ++pad) {
        uint64_t end = total - pad - 80;
        if (bitsAt(s, end, 48) == BZIP2_END_MAGIC && bitsAt(s, end + 48, 32) == crc && bitsAt(s, end + 80, pad) == 0) {
            block.endBit = end;
            ++found;
        }
    }
    if (found != 1) throw ToolError(EXIT_INTERNAL, "bzip2: a block's stream does not end as one block");
    return block;
}

}  // namespace compression
