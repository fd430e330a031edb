// Tag stripping for package texts shown in plain controls.
#include "runtime/text/message_format.h"

#include <string.h>

#include "runtime/base/string_scan.h"

namespace {

struct Out {
    char* at;
    size_t left;   // room for characters, the terminator excluded
};

// Cuts silently at the room left; once that is 0, later calls copy nothing.
void put(Out& out, const char* text, size_t n) {
    if (n > out.left) n = out.left;
    memcpy(out.at, text, n);
    out.at += n;
    out.left -= n;
}

// Only text is lowered, so prefix must be given in lower case. A text that ends early differs at
// its terminator, which stops the loop before it reads further.
bool startsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

const char* const plainTags[] = {"<b>", "</b>", "<i>", "</i>", "<u>", "</u>", "<s>", "</s>",
                                 "</link>", "</font>", "<black>", "</black>", "<white>", "</white>",
                                 "<red>", "</red>", "<green>", "</green>", "<blue>", "</blue>"};

// Length of the tag at text, 0 when none starts there.
size_t tagLength(const char* text) {
    if (startsWithNoCase(text, "<link=") || startsWithNoCase(text, "<fontsize=")) {
        const char* close = findChar(text, '>');
        // For "<link=a>" the '>' is at index 7, giving 8. Without a '>' the whole rest of the text
        // counts as the tag and is dropped.
        return close ? size_t(close - text) + 1 : strlen(text);
    }
    for (const char* tag : plainTags)
        if (startsWithNoCase(text, tag)) return strlen(tag);
    return 0;
}

}  // namespace

// With capacity 4, "a <B>b</b>" becomes "a b": the tags take no room, and the terminator fills the
// fourth byte.
void stripMarkupTags(char* destination, size_t capacity, const char* text) {
    if (!destination || capacity == 0) return;
    Out out{destination, capacity - 1};
    while (*text) {
        size_t tag = *text == '<' ? tagLength(text) : 0;
        if (tag) {
            text += tag;
        } else {
            // A '<' that starts no known tag is copied like any other character.
            put(out, text, 1);
            ++text;
        }
    }
    *out.at = 0;
}
