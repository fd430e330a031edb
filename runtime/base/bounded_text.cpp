// Bounded copies, appends and the one placeholder substitution.
#include "runtime/base/bounded_text.h"

#include <string.h>

#include "runtime/base/string_scan.h"

namespace {

struct Out {
    char* at;
    size_t left;   // room for characters, the terminator excluded
};

void put(Out& out, const char* text, size_t n) {
    // Cut once, at a whole character; nothing after the cut follows it.
    if (n > out.left) out.left = n = wholeCharacters(text, out.left);
    memmove(out.at, text, n);
    out.at += n;
    out.left -= n;
}

}  // namespace

size_t wholeCharacters(const char* text, size_t n) {
    auto byte = [text](size_t i) { return static_cast<unsigned char>(text[i]); };
    size_t start = n;
    while (start > 0 && n - start < 3 && (byte(start) & 0xC0) == 0x80) --start;
    if (start == n || byte(start) < 0xC0) return n;
    size_t length = byte(start) >= 0xF0 ? 4 : byte(start) >= 0xE0 ? 3 : 2;
    return start + length > n ? start : n;
}

bool appendText(char* dst, size_t capacity, const char* text) {
    size_t have = strlen(dst), add = strlen(text);
    if (have + add + 1 > capacity) return false;
    memcpy(dst + have, text, add + 1);
    return true;
}

bool copyText(char* dst, size_t capacity, const char* text) {
    if (capacity == 0) return false;
    if (dst == text) return strlen(text) < capacity;
    dst[0] = 0;
    return appendText(dst, capacity, text);
}

bool copyTruncated(char* dst, size_t capacity, const char* text) {
    if (capacity == 0) return false;
    size_t i = 0;
    for (; i + 1 < capacity && text[i]; ++i) dst[i] = text[i];
    bool whole = text[i] == 0;
    dst[whole ? i : wholeCharacters(text, i)] = 0;
    return whole;
}

void substitutePlaceholder(char* destination, size_t capacity, const char* text, const char* placeholder,
                           const char* value) {
    if (!destination || capacity == 0) return;
    Out out{destination, capacity - 1};
    size_t length = strlen(placeholder);
    bool filled = false;
    while (*text) {
        if (text[0] == '%' && text[1] == '%') {
            // A packager writes a literal percent sign as "%%" in the texts
            // that get a value, as a format string would read them.
            put(out, text, 1);
            text += 2;
        } else if (!filled && length && memcmp(text, placeholder, length) == 0) {
            put(out, value, strlen(value));
            text += length;
            filled = true;
        } else {
            size_t n = 1;   // a UTF-8 character goes whole or not at all
            while (n < 4 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
            put(out, text, n);
            text += n;
        }
    }
    *out.at = 0;
}

void formatUnsigned(char* buffer, unsigned value) {
    char digits[12];
    int n = 0;
    do { digits[n++] = char('0' + value % 10); value /= 10; } while (value);
    while (n) *buffer++ = digits[--n];
    *buffer = 0;
}
