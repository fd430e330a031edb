// The one tag parser of the runtime: plain text, runs and links of a markup
// text, every write checked against its capacity.
#include "runtime/text/markup.h"

#include <string.h>

const MarkupTag MARKUP_TAGS[MARKUP_TAG_COUNT] = {
    {"<b>", "</b>", 0x1, 0},
    {"<i>", "</i>", 0x2, 0},
    {"<u>", "</u>", 0x4, 0},
    {"<s>", "</s>", 0x8, 0},
    {"<link=", "</link>", MARKUP_MASK_LINK, 0},
    {"<fontsize=", "</font>", MARKUP_MASK_SIZE, 0},
    {"<black>", "</black>", MARKUP_MASK_COLOUR, 0x000000},
    {"<white>", "</white>", MARKUP_MASK_COLOUR, 0xFFFFFF},
    {"<red>", "</red>", MARKUP_MASK_COLOUR, 0x0000FF},
    {"<green>", "</green>", MARKUP_MASK_COLOUR, 0x00FF00},
    {"<blue>", "</blue>", MARKUP_MASK_COLOUR, 0xFF0000},
};

namespace {

constexpr uint32_t UNSET = 0xFFFFFFFF;

// Length of tag when text starts with it in any case (the tags are lower case).
size_t tagAt(const char* text, const char* tag) {
    size_t n = 0;
    for (; tag[n]; ++n) {
        char c = text[n];
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
        if (c != tag[n]) return 0;
    }
    return n;
}

struct Parser {
    MarkupOutput& out;
    uint32_t position = 0;   // characters of the plain text so far, also those cut off
    size_t linkBytes = 0;    // of out.links, the end marker excluded
    bool afterReturn = false;
    uint32_t open[MARKUP_TAG_COUNT];
    uint16_t fontSize = 0;
    const char* target = nullptr;
    size_t targetLength = 0;

    void emit(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            char c = text[i];
            bool pair = c == '\n' && afterReturn;
            afterReturn = c == '\r';
            if (pair && out.pairedLineBreaks) continue;
            if (position + 1 < out.textCapacity) out.text[position] = c;
            ++position;
        }
    }

    void addRun(int row, uint32_t start, uint32_t end) {
        if (out.runCount < out.runCapacity) out.runs[out.runCount++] = MarkupRun{uint16_t(row), fontSize, start, end};
    }

    void addLink(uint32_t start) {
        size_t entry = 4 + targetLength + 1;
        if (out.linkCapacity < 4 || out.linkCapacity - 4 - linkBytes < entry) return;
        char* at = out.links + linkBytes;
        int32_t value = int32_t(start);
        memcpy(at, &value, 4);
        memcpy(at + 4, target, targetLength);
        at[4 + targetLength] = 0;
        linkBytes += entry;
        ++out.linkCount;
    }

    // The parameter of "<link=" and "<fontsize=" runs to the next ">" or the
    // end of the text; returns where the text goes on.
    const char* readParameter(int row, const char* at) {
        const char* parameter = at;
        while (*at && *at != '>') ++at;
        if (row == MARKUP_LINK) {
            target = parameter;
            targetLength = size_t(at - parameter);
        } else {
            fontSize = 0;
            for (const char* c = parameter; c < at; ++c) {
                if (*c < '0' || *c > '9') continue;
                unsigned size = fontSize * 10u + unsigned(*c - '0');
                fontSize = uint16_t(size > MARKUP_MAX_POINTS ? MARKUP_MAX_POINTS : size);
            }
        }
        return *at ? at + 1 : at;
    }

    // The text after the tag at `at`, or null when no row's tag is there.
    const char* takeTag(const char* at) {
        for (int row = 0; row < MARKUP_TAG_COUNT; ++row) {
            const MarkupTag& t = MARKUP_TAGS[row];
            if (size_t n = tagAt(at, t.open)) {
                if (open[row] == UNSET) open[row] = position;
                at += n;
                return row == MARKUP_LINK || row == MARKUP_FONT_SIZE ? readParameter(row, at) : at;
            }
            if (open[row] == UNSET) continue;
            if (size_t n = tagAt(at, t.close)) {
                addRun(row, open[row], position);
                if (row == MARKUP_LINK && targetLength) {
                    addLink(open[row]);
                    targetLength = 0;
                }
                open[row] = UNSET;
                return at + n;
            }
        }
        return nullptr;
    }
};

}  // namespace

void parseMarkup(const char* input, MarkupOutput& out) {
    out.runCount = 0;
    out.linkCount = 0;
    Parser p{out};
    for (uint32_t& o : p.open) o = UNSET;
    const char* at = input;
    const char* stop = input + strlen(input);
    for (const void* found; (found = memchr(at, '<', size_t(stop - at))) != nullptr;) {
        const char* tag = static_cast<const char*>(found);
        p.emit(at, size_t(tag - at));
        at = p.takeTag(tag);
        if (!at) {
            p.emit(tag, 1);
            at = tag + 1;
        }
    }
    // Runs still open end where the text after the last tag begins.
    uint32_t end = p.position;
    p.emit(at, size_t(stop - at));
    for (int row = 0; row < MARKUP_TAG_COUNT; ++row)
        if (p.open[row] != UNSET) p.addRun(row, p.open[row], end);
    int32_t endMarker = -1;
    if (out.linkCapacity >= 4) memcpy(out.links + p.linkBytes, &endMarker, 4);
    if (out.textCapacity) out.text[p.position < out.textCapacity ? p.position : out.textCapacity - 1] = 0;
}

const char* findLinkTarget(const char* links, int32_t start) {
    if (!links) return nullptr;
    for (;;) {
        int32_t entry;
        memcpy(&entry, links, 4);
        if (entry == -1) return nullptr;
        if (entry == start) return links + 4;
        links += 4 + strlen(links + 4) + 1;
    }
}

const char* linkDocumentType(const char* target) {
    size_t n = strlen(target);
    return n >= 4 && target[n - 4] == '.' ? target + n - 4 : ".htm";
}
