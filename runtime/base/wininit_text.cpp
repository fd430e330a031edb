// Placeholder key replacement in WININIT.INI's text.
#include "runtime/base/wininit_text.h"

#include <string.h>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameText(const uint8_t* at, const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (lower(char(at[i])) != lower(text[i])) return false;
    return true;
}

}  // namespace

bool markDeletionEntry(uint8_t* text, size_t length, const char* source) {
    size_t sourceLength = strlen(source);
    size_t need = 4 + sourceLength;
    if (length < need) return false;
    for (size_t p = 0; p + need <= length; ++p) {
        if (p > 0 && text[p - 1] != '\n') continue;   // keys start lines
        if (!sameText(text + p, DELETION_PLACEHOLDER, 3) || text[p + 3] != '=') continue;
        if (!sameText(text + p + 4, source, sourceLength)) continue;
        // The value must end there too, or a longer path would match.
        size_t after = p + need;
        if (after < length && text[after] != '\r' && text[after] != '\n') continue;
        memcpy(text + p, "NUL", 3);
        return true;
    }
    return false;
}
