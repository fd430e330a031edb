// Numbers as inspect, verify and the build's messages show them.
#pragma once
#include <stdint.h>

#include <cstdio>
#include <string>

inline std::string hexText(uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%0*X", digits, unsigned(v));
    return b;
}

inline std::string hex32(uint32_t v) { return hexText(v, 8); }
inline std::string hex16(uint16_t v) { return hexText(v, 4); }
