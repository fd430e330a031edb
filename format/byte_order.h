// Little-endian loads and stores, and a read cursor whose failure sticks.
// Package bytes are never cast to structures: every field goes through here.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Built from single bytes by shifts, so neither the host's byte order nor the alignment of p
// matters: 34 12 gives 0x1234. The caller must know that the bytes exist.
inline uint16_t getU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t getU32(const uint8_t* p) {
    // The top byte is widened first, because 0x80 << 24 does not fit the int it would be promoted
    // to.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
inline int32_t getI32(const uint8_t* p) { return int32_t(getU32(p)); }
inline void putU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void putU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

// Once bad is set, the readers below return 0 and move nothing, so a run of reads can be tested
// once at its end.
struct ByteCursor {
    const uint8_t* at;
    size_t left;
    bool bad;
};

inline ByteCursor makeCursor(const uint8_t* data, size_t size) { return ByteCursor{data, size, false}; }

inline bool skipBytes(ByteCursor& c, size_t n) {
    // n is compared with what is left before the pointer moves, so a huge n cannot carry it past
    // the end.
    if (c.bad || c.left < n) { c.bad = true; return false; }
    c.at += n; c.left -= n;
    return true;
}
inline uint8_t readU8(ByteCursor& c) {
    if (c.bad || c.left < 1) { c.bad = true; return 0; }
    uint8_t v = c.at[0];
    c.at += 1; c.left -= 1;
    return v;
}
inline uint16_t readU16(ByteCursor& c) {
    if (c.bad || c.left < 2) { c.bad = true; return 0; }
    uint16_t v = getU16(c.at);
    c.at += 2; c.left -= 2;
    return v;
}
inline uint32_t readU32(ByteCursor& c) {
    if (c.bad || c.left < 4) { c.bad = true; return 0; }
    uint32_t v = getU32(c.at);
    c.at += 4; c.left -= 4;
    return v;
}
