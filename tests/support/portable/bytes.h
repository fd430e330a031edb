// Bytes and text of the tests: bytes made from text or hex and shown as hex,
// text in lower case.
#pragma once
#include <ctype.h>

#include <stdexcept>
#include <string>

#include "format/bytes.h"

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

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

inline std::string lowerCase(std::string s) {
    for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// "4D 5A ", for comparisons whose failure should show where bytes differ.
inline std::string toHex(const Bytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : b) {
        s += digits[v >> 4];
        s += digits[v & 15];
        s += ' ';
    }
    return s;
}
