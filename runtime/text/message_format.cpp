// Bounded substitution for the texts of message boxes.
#include "runtime/text/message_format.h"

#include <string.h>

#include "runtime/text/string_scan.h"

namespace {

struct Out {
    char* at;
    size_t left;   // room for characters, the terminator excluded
};

void put(Out& out, const char* text, size_t n) {
    if (n > out.left) n = out.left;
    memcpy(out.at, text, n);
    out.at += n;
    out.left -= n;
}

}  // namespace

void substitutePlaceholder(char* destination, size_t capacity, const char* text, const char* placeholder,
                           const char* value) {
    if (!destination || capacity == 0) return;
    Out out{destination, capacity - 1};
    const char* found = findText(text, placeholder);
    if (!found) {
        put(out, text, strlen(text));
    } else {
        put(out, text, size_t(found - text));
        put(out, value, strlen(value));
        const char* rest = found + strlen(placeholder);
        put(out, rest, strlen(rest));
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
