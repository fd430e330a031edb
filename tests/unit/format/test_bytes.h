// Small helpers for byte fixtures: hex text to bytes, and little-endian patching.
#pragma once
#include <ctype.h>

#include <stdexcept>
#include <string>

#include "format/writer/package_writer.h"

// "04 00 41" -> {0x04, 0x00, 0x41}; spaces are ignored.
inline Bytes hexBytes(const char* hex) {
    Bytes out;
    int high = -1;
    for (const char* p = hex; *p; ++p) {
        if (isspace(static_cast<unsigned char>(*p))) continue;
        int v = isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (tolower(*p) - 'a' + 10);
        if (v < 0 || v > 15) throw std::invalid_argument("bad hex fixture");
        if (high < 0) {
            high = v;
        } else {
            out.push_back(uint8_t(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("odd hex fixture");
    return out;
}

inline Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
