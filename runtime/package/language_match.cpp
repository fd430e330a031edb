// Matching the package's languages with the user's.
#include "runtime/package/language_match.h"

int matchLanguage(const uint32_t* ids, int count, uint16_t uiLanguage, uint16_t localeLanguage) {
    // Exact ids first, then their primary languages (the low ten bits).
    const uint16_t wanted[2] = {uiLanguage, localeLanguage};
    const uint16_t masks[2] = {0xFFFF, 0x3FF};
    for (uint16_t mask : masks)
        for (uint16_t language : wanted) {
            if (!(language & 0x3FF)) continue;
            for (int i = 0; i < count; ++i)
                if (ids[i] && (ids[i] & mask) == (language & mask)) return i;
        }
    return -1;
}

uint16_t parseLanguageId(const char* text) {
    if (text[0] == '0' && (text[1] | 0x20) == 'x') text += 2;
    unsigned value = 0;
    int digits = 0;
    for (char c; (c = text[digits]) != 0 && c != ' '; ++digits) {
        char lower = char(c | 0x20);
        unsigned d = c >= '0' && c <= '9' ? unsigned(c - '0') : lower >= 'a' && lower <= 'f' ? unsigned(lower - 'a' + 10) : 16;
        if (d > 15 || digits >= 4) return 0;
        value = value * 16 + d;
    }
    return uint16_t(value);
}
