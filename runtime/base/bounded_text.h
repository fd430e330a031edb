// The one family of bounded string operations of the runtime and the
// uninstaller: every copy into a fixed buffer goes through these.
#pragma once
#include <stddef.h>

// Bounded append; false (and dst unchanged) when the result would not fit.
bool appendText(char* dst, size_t capacity, const char* text);
// Bounded copy; false (and dst empty) when text does not fit.
bool copyText(char* dst, size_t capacity, const char* text);
// Copies as much of text as fits, always terminated, never ending inside a
// UTF-8 sequence; false when it was cut.
bool copyTruncated(char* dst, size_t capacity, const char* text);
template <size_t N> bool copyTruncated(char (&dst)[N], const char* text) { return copyTruncated(dst, N, text); }
// The length up to which `n` bytes of text may be cut without splitting a
// UTF-8 sequence (a lead byte whose continuation bytes reach past n).
size_t wholeCharacters(const char* text, size_t n);

// Copies text into destination (always terminated, cut to capacity) with the
// first occurrence of `placeholder` ("%s", "%d") replaced by value and each
// "%%" by one '%'; everything else, other '%' sequences included, is copied
// literally: package texts are never used as format strings.
void substitutePlaceholder(char* destination, size_t capacity, const char* text, const char* placeholder,
                           const char* value);

// Decimal digits of value into a buffer of at least 11 bytes.
void formatUnsigned(char* buffer, unsigned value);
