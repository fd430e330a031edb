// Fuzz target: a package stream (method byte and data) decoded into a fixed
// buffer and into a discarding file writer. Neither may crash or hang.
#include <stdint.h>
#include <string.h>

#include "runtime/package/stream_decoder.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size, at;
};

int readInput(void* context, uint8_t* buffer, uint32_t n) {
    Input& in = *static_cast<Input*>(context);
    if (n > in.size - in.at) return 1;
    memcpy(buffer, in.data + in.at, n);
    in.at += n;
    return 0;
}
uint32_t inputLength(void* context) { return uint32_t(static_cast<Input*>(context)->size); }
int discard(void*, const uint8_t*, uint32_t) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t destination[65536];
    Input in{data, size, 0};
    StreamIo io{&in, readInput, inputLength, discard, nullptr, nullptr};
    // The first two bytes choose the destination size, the rest is the stream.
    if (size < 2) return 0;
    uint32_t decodedSize = uint32_t(data[0] | data[1] << 8);
    in.at = 2;
    decodeStreamInto(io, uint32_t(size - 2), destination, decodedSize);
    in.at = 2;
    uint32_t count = 0, sum = 0;
    decodeStreamTo(io, uint32_t(size - 2), &count, &sum);
    return 0;
}
