// The folder an installation may go into.
#include "format/destination_rules.h"

// Only mem* functions and strlen: the runtime's lean C library has no others.
#include <string.h>

#include "format/install_names.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// "\\?\" or "\\.\", either slash.
bool hasNamespacePrefix(const char* p) {
    // The chain stops at the first mismatch, the terminator included, so a short text is not read
    // past its end.
    return isSeparator(p[0]) && isSeparator(p[1]) && (p[2] == '?' || p[2] == '.') && isSeparator(p[3]);
}

bool startsWithUnc(const char* p) {
    return upperAscii(p[0]) == 'U' && upperAscii(p[1]) == 'N' && upperAscii(p[2]) == 'C' && isSeparator(p[3]);
}

// length leaves out the terminator and stays below capacity, so capacity - length cannot wrap.
struct Out {
    char* at;
    size_t capacity;
    size_t length;
    bool put(const char* text, size_t n) {
        // Equality is refused because the terminator needs a byte too; a refused piece leaves the
        // text as it was.
        if (n >= capacity - length || length + n > INSTALL_PATH_LIMIT) return false;
        memcpy(at + length, text, n);
        length += n;
        at[length] = 0;
        return true;
    }
};

// Earlier pieces may already stand in out, so a fault found later has to clear them.
int fail(char* out, int fault) {
    out[0] = 0;
    return fault;
}

}  // namespace

int normaliseDestination(const char* folder, char* out, size_t capacity) {
    if (capacity == 0) return DESTINATION_TOO_LONG;
    out[0] = 0;
    const char* p = folder;
    if (!*p) return DESTINATION_EMPTY;
    bool unc = false;
    if (hasNamespacePrefix(p)) {
        p += 4;
        if (startsWithUnc(p)) {
            unc = true;
            p += 4;
        } else if (!(isLetter(p[0]) && p[1] == ':')) {
            return DESTINATION_NAMESPACE;
        }
    } else if (isSeparator(p[0]) && isSeparator(p[1])) {
        // A plain "\\server\share" joins the path of "\\?\UNC\server\share" here: p stands at the
        // server name in both.
        unc = true;
        p += 2;
    }
    Out o{out, capacity, 0};
    // Where the levels that ".." may remove begin.
    size_t rootLength;
    if (unc) {
        if (!o.put("\\\\", 2)) return fail(out, DESTINATION_TOO_LONG);
        // Server and share, as written: no "." or ".." there.
        for (int part = 0; part < 2; ++part) {
            const char* end = p;
            while (*end && !isSeparator(*end)) ++end;
            size_t n = size_t(end - p);
            // Nothing after the two slashes names no server; "\\server" alone lacks the share and
            // counts as a root.
            if (n == 0) return fail(out, part == 0 ? DESTINATION_RELATIVE : DESTINATION_ROOT);
            if (!isInstallComponent(p, n)) return fail(out, DESTINATION_BAD_NAME);
            if ((part == 1 && !o.put("\\", 1)) || !o.put(p, n)) return fail(out, DESTINATION_TOO_LONG);
            // At the end of the text p stays on the terminator, so the next round finds n == 0
            // instead of reading on.
            p = *end ? end + 1 : end;
        }
    } else {
        // Nothing has been put yet, so out is still empty and needs no fail().
        if (!isLetter(p[0]) || p[1] != ':') return DESTINATION_RELATIVE;
        if (!isSeparator(p[2])) return DESTINATION_RELATIVE;   // "C:x" is below drive C's current folder
        char drive[2] = {upperAscii(p[0]), ':'};
        if (!o.put(drive, 2)) return fail(out, DESTINATION_TOO_LONG);
        p += 3;
    }
    // The root is kept without a final backslash ("C:" is 2, "\\s\x" is 5), since a level brings
    // its own in front.
    rootLength = o.length;
    while (*p) {
        const char* end = p;
        while (*end && !isSeparator(*end)) ++end;
        size_t n = size_t(end - p);
        const char* next = *end ? end + 1 : end;
        bool onlyDots = n > 0;
        for (size_t i = 0; i < n; ++i) onlyDots = onlyDots && (p[i] == '.' || p[i] == ' ');
        if (n == 0 || (n == 1 && p[0] == '.')) {
            p = next;
            continue;
        }
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            // Tested before cutting, so that the drive or share itself is not eaten.
            if (o.length == rootLength) return fail(out, DESTINATION_ABOVE_ROOT);
            while (o.length > rootLength && out[o.length - 1] != '\\') --o.length;
            // For "C:\a\b" and "..", the loop cut back to "C:\a\" and this leaves "C:\a".
            --o.length;   // the backslash before the level
            out[o.length] = 0;
            p = next;
            continue;
        }
        // "..." or ". ." mean different folders to different Windows versions.
        if (onlyDots) return fail(out, DESTINATION_BAD_NAME);
        while (p[n - 1] == '.' || p[n - 1] == ' ') --n;
        // onlyDots was false, so the trimming stopped at a character to keep and n is at least 1:
        // "docs. ." is checked and stored as "docs".
        if (!isInstallComponent(p, n)) return fail(out, DESTINATION_BAD_NAME);
        if (!o.put("\\", 1) || !o.put(p, n)) return fail(out, DESTINATION_TOO_LONG);
        p = next;
    }
    // Counted on the result, not the input: "C:\a\.." had a level and lost it again.
    if (o.length == rootLength) return fail(out, DESTINATION_ROOT);
    return DESTINATION_PLAIN;
}
