// Expansion of path variables over a caller's value source, free of Win32.
#include "runtime/package/path_variables.h"

#include <string.h>

#include "runtime/base/string_scan.h"

namespace {

// Its own alignment: at 32 bytes and more the compiler would pad it to 32.
alignas(4) const char* const variableNames[] = {
    "#windows#", "#system#", "#program files#", "#commonfiles#", "#installdir#", "#sourcedir#", "#date#",
    "#user programs#",
};

// Folds ASCII letters only, independent of the locale. The names in the table must stay lower
// case, since only the token is folded.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Output that counts every character but stores only what fits.
struct Output {
    char* at;
    size_t capacity;   // the terminator included
    // Characters asked for so far. It may pass capacity - 1, after which append stores nothing but
    // goes on counting.
    size_t length;
    void append(const char* text, size_t n) {
        // Needs a capacity of at least 1: at 0 the subtraction would wrap and the bound would be
        // lost.
        if (length < capacity - 1) {
            size_t room = capacity - 1 - length;
            memcpy(at + length, text, n < room ? n : room);
        }
        length += n;
    }
    void terminate() { at[length < capacity - 1 ? length : capacity - 1] = 0; }
};

}  // namespace

PathVariable matchPathVariable(const char* token, size_t length) {
    // The index doubles as the enum value, so variableNames and PathVariable must keep the same
    // order.
    for (int v = 0; v < int(VAR_UNKNOWN); ++v) {
        const char* name = variableNames[v];
        if (strlen(name) != length) continue;
        size_t i = 0;
        while (i < length && lower(token[i]) == name[i]) ++i;
        if (i == length) return PathVariable(v);
    }
    return VAR_UNKNOWN;
}

size_t expandPathVariablesWith(char* dst, const char* src, size_t dstSize, char* work, size_t workCapacity,
                               PathVariableSource source, void* context) {
    Output out{work, workCapacity, 0};
    const char* at = src;
    for (;;) {
        const char* open = findChar(at, '#');
        if (!open) { out.append(at, strlen(at)); break; }
        out.append(at, size_t(open - at));
        const char* close = findChar(open + 1, '#');
        if (!close) { out.append(open, strlen(open)); break; }   // a lone '#' stays
        size_t tokenLength = size_t(close - open) + 1;
        char value[PATH_VALUE_CAPACITY];
        value[0] = 0;
        PathVariable variable = matchPathVariable(open, tokenLength);
        // A name that matches nothing leaves value empty, so "a#foo#b" becomes "ab"; only a known
        // variable whose source fails puts its token back.
        if (variable != VAR_UNKNOWN && !source(context, variable, value, sizeof value)) {
            size_t n = tokenLength < sizeof value - 1 ? tokenLength : sizeof value - 1;
            memcpy(value, open, n);
            value[n] = 0;
        }
        value[sizeof value - 1] = 0;
        // Package strings bring their own separator: "C:\Windows\" followed by "\x" would
        // otherwise double it.
        stripBackslash(value);
        out.append(value, strlen(value));
        at = close + 1;
    }
    out.terminate();
    // src has been read to its end by now, which is why dst may be the same buffer.
    if (dst && dstSize) {
        size_t n = strlen(work);
        if (n > dstSize - 1) n = dstSize - 1;
        memmove(dst, work, n);
        dst[n] = 0;
    }
    // The uncut length: a result of dstSize or more tells the caller that dst was truncated.
    return out.length;
}

void appendBackslash(char* path, size_t capacity) {
    size_t n = boundedLength(path, capacity);
    // Both the backslash and the terminator must fit: "abc" in 4 bytes stays as it is, in 5 it
    // becomes "abc\".
    if (n == 0 || n + 1 >= capacity || path[n - 1] == '\\') return;
    path[n] = '\\';
    path[n + 1] = 0;
}

void stripBackslash(char* path) {
    size_t n = strlen(path);
    if (n > 3 && path[n - 1] == '\\') path[n - 1] = 0;
}
