// The byte vector that payloads, streams and files are built in, and its
// little-endian writers. Portable; for the writer and the tool, not the runtime.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void appendU8(Bytes& out, uint8_t v);
void appendU16(Bytes& out, uint16_t v);
void appendU32(Bytes& out, uint32_t v);
void appendBytes(Bytes& out, const Bytes& bytes);
void appendString(Bytes& out, const std::string& text);   // with its NUL
// Throws std::out_of_range when the four bytes do not lie inside `out`.
void patchU32(Bytes& out, size_t at, uint32_t v);
