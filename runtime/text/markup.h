// The markup of package texts (<b>, <link=...>, <fontsize=...>, colours):
// parsed into plain text, formatting runs and a link list, bounded by the
// caller's capacities whatever the text holds.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum MarkupRow {
    MARKUP_BOLD, MARKUP_ITALIC, MARKUP_UNDERLINE, MARKUP_STRIKE, MARKUP_LINK, MARKUP_FONT_SIZE,
    MARKUP_BLACK, MARKUP_WHITE, MARKUP_RED, MARKUP_GREEN, MARKUP_BLUE, MARKUP_TAG_COUNT
};

// The rich-text control's format masks, spelled out for the portable side.
constexpr uint32_t MARKUP_MASK_LINK = 0x20;
constexpr uint32_t MARKUP_MASK_COLOUR = 0x40000000;
constexpr uint32_t MARKUP_MASK_SIZE = 0x80000000;
// The control's largest point size; larger numbers are cut to it, so the
// twips never overflow.
constexpr uint16_t MARKUP_MAX_POINTS = 1638;

// The tags are held in place, so the table needs no relocation.
struct MarkupTag {
    char open[11];
    char close[9];
    uint32_t mask;
    uint32_t colour;   // COLORREF, for the colour rows
};
extern const MarkupTag MARKUP_TAGS[MARKUP_TAG_COUNT];

// Positions are characters of the plain text (also beyond a cut), end
// exclusive; fontSize is the last "<fontsize=" number when the run closed.
struct MarkupRun {
    uint16_t row;
    uint16_t fontSize;
    uint32_t start, end;
};

// Where one parse writes. The link list is {i32 start, target, 0}... ended by
// an i32 -1; it needs 4 bytes at least to be written at all.
struct MarkupOutput {
    char* text;            // cut to textCapacity - 1 and terminated
    size_t textCapacity;
    MarkupRun* runs;       // runs beyond runCapacity are dropped
    size_t runCapacity;
    size_t runCount;
    char* links;           // entries that do not fit are dropped
    size_t linkCapacity;
    size_t linkCount;
    // Rich Edit 2.0 holds a line break as one character, "\r": each "\r\n"
    // becomes "\r", so that the positions are the control's.
    bool pairedLineBreaks;
};

// Capacities that always hold everything a text of this length gives: the
// text's length + 1 for the plain text, and these for the runs and the links.
inline size_t markupRunCapacity(size_t length) { return length / 7 + MARKUP_TAG_COUNT; }
inline size_t markupLinkCapacity(size_t length) { return length + 4; }

void parseMarkup(const char* input, MarkupOutput& out);

// The target of the link whose run starts at start, or null.
const char* findLinkTarget(const char* links, int32_t start);

// The document type a link opens with: its last four characters when they are
// a dot and three more, else ".htm".
const char* linkDocumentType(const char* target);
