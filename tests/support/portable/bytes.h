// Bytes and text of the tests: bytes made from text and shown as hex, text in lower case.
#pragma once
#include <string>

#include "format/writer/package_writer.h"

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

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
