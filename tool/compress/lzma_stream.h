// The LZMA method: a stream is the method byte, the five bytes of LZMA
// properties (lc/lp/pb, dictionary size) and raw LZMA data ended by its end
// marker, so that a reader needs no decoded size.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "format/bytes.h"

// pavo's dictionaries never exceed this: it is what the runtime allocates to decode.
constexpr uint32_t LZMA_DICTIONARY_LIMIT = 8u << 20;
// Readers refuse a dictionary above this as damage (the runtime too).
constexpr uint32_t LZMA_DICTIONARY_MAX = 64u << 20;

// The whole stream, method byte first, of n bytes at level 1 to 9. The same
// bytes on every machine and at any thread count (the encoder runs on one).
Bytes lzmaStream(const uint8_t* plain, size_t n, int level);

// What compressing n bytes holds at its peak: input, output and match finder.
size_t lzmaTaskWeight(size_t n);

// Decodes the data after the method byte: read(buffer, n, error) gives the
// next n of its `length` bytes, sink takes what comes out. False with error
// for damage, a stream that ends early, or a dictionary above LZMA_DICTIONARY_MAX.
bool decodeLzmaStream(const std::function<bool(uint8_t*, size_t, std::string&)>& read, uint64_t length,
                      const std::function<void(const uint8_t*, size_t)>& sink, std::string& error);
