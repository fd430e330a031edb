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
    if (n > out.left) n = out.left;
    memmove(out.at, text, n);
    out.at += n;
    out.left -= n;
}

}  // namespace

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
    dst[i] = 0;
    return text[i] == 0;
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
            put(out, text, 1);
            ++text;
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
