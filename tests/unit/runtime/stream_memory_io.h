// A StreamIo over byte vectors, with read, write and allocation faults on demand.
#pragma once
#include <stdlib.h>
#include <string.h>
#include <vector>

#include "runtime/package/stream_decoder.h"

struct MemoryStream {
    std::vector<uint8_t> input;
    size_t at = 0;
    std::vector<uint8_t> output;
    size_t writeLimit = size_t(-1);   // a write that would pass this fails with 2
    size_t failAllocationOf = 0;      // an allocation of exactly this size fails
    size_t reads = 0;

    static int read(void* context, uint8_t* buffer, uint32_t n) {
        MemoryStream& s = *static_cast<MemoryStream*>(context);
        ++s.reads;
        if (n > s.input.size() - s.at) return 1;
        memcpy(buffer, s.input.data() + s.at, n);
        s.at += n;
        return 0;
    }
    static uint32_t length(void* context) { return uint32_t(static_cast<MemoryStream*>(context)->input.size()); }
    static int write(void* context, const uint8_t* data, uint32_t n) {
        MemoryStream& s = *static_cast<MemoryStream*>(context);
        if (s.output.size() + n > s.writeLimit) return 2;
        s.output.insert(s.output.end(), data, data + n);
        return 0;
    }
    static MemoryStream* current;
    static void* allocate(size_t size) {
        if (current && current->failAllocationOf == size) return nullptr;
        return malloc(size);
    }
    static void release(void* block) { free(block); }

    StreamIo io() {
        current = this;
        return StreamIo{this, read, length, write, allocate, release};
    }
};
