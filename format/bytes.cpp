// Little-endian values appended to and patched into byte vectors.
#include "format/bytes.h"

#include <stdexcept>

#include "format/byte_order.h"

// The writers here grow the vector, which may move its storage: keep offsets for patchU32, not
// pointers.
void appendU8(Bytes& out, uint8_t v) { out.push_back(v); }
void appendU16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void appendU32(Bytes& out, uint32_t v) {
    // Low byte first: 0x11223344 is appended as 44 33 22 11.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void appendBytes(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
void appendString(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
void patchU32(Bytes& out, size_t at, uint32_t v) {
    // at + 4 could wrap for a huge offset, so the room is found by subtraction.
    if (at > out.size() || out.size() - at < 4) throw std::out_of_range("patchU32 outside the buffer");
    putU32(out.data() + at, v);
}
