// The running file checksum: rotate left by one bit, then add the byte.
#pragma once
#include <stddef.h>
#include <stdint.h>

inline uint32_t updateChecksum(uint32_t sum, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) sum = ((sum << 1) | (sum >> 31)) + bytes[i];
    return sum;
}
