// Numbers as inspect, verify and the build's messages show them.
#pragma once
#include <stdint.h>

#include <cstdio>
#include <string>

inline std::string hex32(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

inline std::string hex16(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%04X", v);
    return b;
}
