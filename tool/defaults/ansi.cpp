// UTF-8 <-> the package's code page: Windows-1252, or UTF-8 checked.
#include "tool/defaults/ansi.h"

#include <stdint.h>
#include <stdio.h>

namespace {

// Code points of bytes 0x80-0x9F in code page 1252; 0 = undefined.
const uint16_t HIGH_CONTROLS[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Returns int so that byte 0xFF stays distinct from -1, the answer for a character the code page
// lacks. Code points 0x80 to 0x9F do not map to themselves and fall through to the table search.
int ansiByte(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    // The zeros of undefined bytes cannot match here, because a cp of 0 has already returned. The
    // euro sign 0x20AC sits at index 0 and gives 0x80.
    for (int i = 0; i < 32; ++i)
        if (HIGH_CONTROLS[i] == cp) return 0x80 + i;
    return -1;
}

// Does no range check: callers pass either a code point from the 1252 mapping or 0xFFFD.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes the code point at `i`, moving `i` past it; false with `bad` set on
// anything that is not shortest-form UTF-8 of a scalar value, or on a NUL.
bool nextCodePoint(const std::string& utf8, size_t& i, uint32_t& cp, std::string& bad) {
    // Indexed by the number of continuation bytes. C0 AF decodes to 0x2F with extra = 1, below
    // 0x80, so this overlong slash is refused.
    static const uint32_t SMALLEST[4] = {0, 0x80, 0x800, 0x10000};
    uint8_t c = uint8_t(utf8[i]);
    size_t extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { bad = "an invalid UTF-8 byte"; return false; }
    // The caller must keep i < size(), or this unsigned subtraction wraps round.
    if (utf8.size() - i - 1 < extra) { bad = "a cut UTF-8 sequence"; return false; }
    for (size_t k = 1; k <= extra; ++k) {
        uint8_t d = uint8_t(utf8[i + k]);
        if ((d & 0xC0) != 0x80) { bad = "an invalid UTF-8 sequence"; return false; }
        cp = cp << 6 | (d & 0x3F);
    }
    if (cp < SMALLEST[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        bad = "an invalid UTF-8 sequence";
        return false;
    }
    if (cp == 0) { bad = "a NUL character"; return false; }
    // Moves only on success, so after a failure the caller still stands on the lead byte.
    i += extra + 1;
    return true;
}

}  // namespace

bool utf8ToAnsi(const std::string& utf8, std::string& out, std::string& bad) {
    out.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp;
        if (!nextCodePoint(utf8, i, cp, bad)) return false;
        int b = ansiByte(cp);
        if (b < 0) {
            char name[16];
            snprintf(name, sizeof name, "U+%04X", unsigned(cp));
            bad = std::string("the character ") + name + ", which code page 1252 cannot hold "
                  "(encoding = \"utf-8\" in [product] stores every character)";
            return false;
        }
        out += char(b);
    }
    return true;
}

bool utf8ToCodePage(unsigned codePage, const std::string& utf8, std::string& out, std::string& bad) {
    if (codePage != CODE_PAGE_UTF8) return utf8ToAnsi(utf8, out, bad);
    out.clear();
    uint32_t cp;
    for (size_t i = 0; i < utf8.size();)
        if (!nextCodePoint(utf8, i, cp, bad)) return false;
    // Copied only once the whole text has passed, so a failed check leaves `out` empty.
    out = utf8;
    return true;
}

std::string codePageToUtf8(unsigned codePage, const std::string& text) {
    if (codePage != CODE_PAGE_UTF8) return ansiToUtf8(text);
    std::string out, bad;
    uint32_t cp;
    for (size_t i = 0; i < text.size();) {
        size_t at = i;
        if (nextCodePoint(text, i, cp, bad)) {
            out.append(text, at, i - at);
        } else {
            appendUtf8(out, 0xFFFD);
            // Steps over one byte, not the whole broken sequence, so a valid character right after
            // a bad lead byte is still found. A cut sequence may therefore give several U+FFFD.
            i = at + 1;
        }
    }
    return out;
}

std::string mixedToUtf8(const std::string& text) {
    std::string out, bad;
    uint32_t cp;
    for (size_t i = 0; i < text.size();) {
        size_t at = i;
        if (text[i] != 0 && nextCodePoint(text, i, cp, bad)) {
            out.append(text, at, i - at);
        } else {
            // A lone E9 byte before a space is no UTF-8 and becomes é, while the pair C3 A9 was
            // copied above.
            out += ansiToUtf8(text.substr(at, 1));
            i = at + 1;
        }
    }
    return out;
}

std::string shortText(unsigned codePage, const std::string& text, size_t bytes) {
    // Past this return text[bytes] exists, which the loop below relies on. For "aé" (61 C3 A9)
    // with bytes = 2, text[2] is a continuation byte, so the cut moves back to 1 and gives "a...".
    // The dots come on top of `bytes`.
    if (text.size() <= bytes) return text;
    while (codePage == CODE_PAGE_UTF8 && bytes > 0 && (uint8_t(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes) + "...";
}

std::string lengthWords(unsigned codePage, size_t bytes) {
    return std::to_string(bytes) + (codePage == CODE_PAGE_UTF8 ? " bytes in UTF-8" : " characters");
}

std::string ansiToUtf8(const std::string& ansi) {
    std::string out;
    for (char ch : ansi) {
        uint8_t c = uint8_t(ch);
        uint32_t cp = c;
        // Bytes without a character, such as 0x81, become U+FFFD.
        if (c >= 0x80 && c < 0xA0) cp = HIGH_CONTROLS[c - 0x80] ? HIGH_CONTROLS[c - 0x80] : 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}
