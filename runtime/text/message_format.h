// Portable text helpers of the message boxes: package texts are never used as
// format strings.
#pragma once
#include <stddef.h>

// Copies text into destination (always terminated, cut to capacity) with the
// first occurrence of `placeholder` ("%s", "%d") replaced by value; everything
// else, other '%' sequences included, is copied literally.
void substitutePlaceholder(char* destination, size_t capacity, const char* text, const char* placeholder,
                           const char* value);

// Decimal digits of value into a buffer of at least 11 bytes.
void formatUnsigned(char* buffer, unsigned value);
