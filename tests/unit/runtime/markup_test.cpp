// The markup parser: plain text, runs and link lists of package texts, and
// its capacities under unclosed, nested, overlong and hostile texts.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/text/markup.h"
#include "tests/support/portable/markup_cases.h"

namespace {

using Links = std::vector<std::pair<int32_t, std::string>>;

struct Parsed {
    std::string text;
    std::vector<MarkupRun> runs;
    Links links;
};

// Reads the packed list back: each entry is a 4-byte start position followed by the target and its
// terminator, and a start of -1 ends the list.
Links decodeLinks(const char* list, size_t count) {
    Links links;
    for (size_t i = 0; i < count; ++i) {
        int32_t start;
        // Copied byte by byte because entries are not aligned: the one for "a.txt" takes 4 + 6 =
        // 10 bytes, so the next number begins at offset 10.
        memcpy(&start, list, 4);
        links.emplace_back(start, list + 4);
        list += 4 + strlen(list + 4) + 1;
    }
    int32_t end;
    memcpy(&end, list, 4);
    EXPECT_EQ(end, -1) << "end marker after the entries";
    return links;
}

// Parses with the capacities the renderer gives.
Parsed parse(const std::string& text, bool paired = true) {
    // Parsing only removes characters, so the length of the source and a terminator are enough for
    // the plain text.
    std::vector<char> plain(text.size() + 1, 'Z');
    std::vector<MarkupRun> runs(markupRunCapacity(text.size()));
    std::vector<char> links(markupLinkCapacity(text.size()));
    // The zeros are the counts of runs and links, which the parser fills in; each follows the
    // buffer and capacity it belongs to.
    MarkupOutput out{plain.data(), plain.size(), runs.data(), runs.size(), 0, links.data(), links.size(), 0, paired};
    parseMarkup(text.c_str(), out);
    // The buffer is sized for the worst case, so the unused entries are cut off before the runs
    // are looked at.
    runs.resize(out.runCount);
    return Parsed{plain.data(), runs, decodeLinks(links.data(), out.linkCount)};
}

// What a rich-text control shows: the runs applied in order, a later colour
// or size over an earlier one.
std::string shown(const Parsed& p) {
    const std::string& chars = p.text;
    // One entry per character of plain text, starting without effects, without a colour and with
    // size 0, so characters outside every run keep these values.
    std::vector<uint32_t> effects(chars.size(), 0), colours(chars.size(), NO_COLOUR);
    std::vector<int> points(chars.size(), 0);
    // The order matters for colours and sizes, where a later run overwrites an earlier one.
    // Effects such as bold and italic are combined instead, so nested ones add up.
    for (const MarkupRun& run : p.runs) {
        EXPECT_LE(run.start, run.end);
        EXPECT_LE(run.end, chars.size());
        const MarkupTag& tag = MARKUP_TAGS[run.row];
        // The second condition repeats the check above because EXPECT_LE reports a failure and
        // carries on; without it a wrong run would write behind the vectors.
        for (uint32_t i = run.start; i < run.end && i < chars.size(); ++i) {
            if (tag.mask == MARKUP_MASK_COLOUR) colours[i] = tag.colour;
            else if (tag.mask == MARKUP_MASK_SIZE) points[i] = run.fontSize;
            else effects[i] |= tag.mask;
        }
    }
    std::vector<std::string> tokens;
    for (size_t i = 0; i < chars.size(); ++i)
        tokens.push_back(formatToken(effects[i] & 1, effects[i] & 2, effects[i] & 4, effects[i] & 8,
                                     effects[i] & MARKUP_MASK_LINK, colours[i], points[i]));
    return annotate(chars, tokens);
}

TEST(Markup, TextsShowTheirFormatting) {
    for (const MarkupCase& c : markupCases) EXPECT_EQ(shown(parse(c.text)), c.shown) << c.name;
}

TEST(Markup, LineBreaksAsTheControlHoldsThem) {
    // A "\r\n" pair becomes one "\r", while a single "\n" or "\r" stays. After "two" the source
    // holds a pair, "\n", "\r" and another pair, which leaves four characters.
    EXPECT_EQ(parse("<b>one\r\ntwo</b>\r\n\n\r\r\n").text, "one\rtwo\r\n\r\r");
    // The "\r" is character 3 and the "\n" behind the tag is swallowed as its second half, so the
    // bold run starts at 4, at the "t".
    EXPECT_EQ(parse("one\r<b>\ntwo</b>").runs.at(0).start, 4u) << "a pair split by a tag is still one";
    Parsed whole = parse("<b>one\r\ntwo</b>", false);
    EXPECT_EQ(whole.text, "one\r\ntwo");
    // Without pairing both characters of the line break are kept and counted: 3 + 2 + 3 = 8.
    EXPECT_EQ(whole.runs.at(0).end, 8u);
    EXPECT_EQ(parse("<fontsize=>Big</font>").runs.at(0).fontSize, 0) << "an empty size is 0";
}

TEST(Markup, RunsRecordedWhenTheyCloseThenOpenOnesInRowOrder) {
    // The plain text is "Hello World!", 12 characters. Only the italic run is closed, so it is
    // recorded first. The other three are still open at the end and follow in the order of the tag
    // table, not of opening: bold comes before red although red was opened first. The underline
    // opened after the last character gives an empty run from 12 to 12.
    Parsed p = parse("<red><b>Hello <i>World</i>!<u>");
    struct Expected { int row; uint32_t start, end; } expected[] = {
        {MARKUP_ITALIC, 6, 11}, {MARKUP_BOLD, 0, 12}, {MARKUP_UNDERLINE, 12, 12}, {MARKUP_RED, 0, 12}};
    ASSERT_EQ(p.runs.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.runs[i].row, expected[i].row) << i;
        EXPECT_EQ(p.runs[i].start, expected[i].start) << i;
        EXPECT_EQ(p.runs[i].end, expected[i].end) << i;
    }
}

TEST(Markup, LinkLists) {
    // Starts are positions in the plain text: in "a A and B" the links stand at 2 and 8. For
    // nested links the first closing tag records one entry, with the start of the outer link and
    // the target of the inner one, and the second closing tag adds nothing. Links with an empty
    // target or without a closing tag are not listed. The last two rows differ only in whether
    // "\r\n" counts as one character or two.
    struct Case { const char* text; bool paired; Links links; } cases[] = {
        {"<link=readme.txt>Read me</link>", true, {{0, "readme.txt"}}},
        {"<link=>Here</link>", true, {}},
        {"a <link=a.txt>A</link> and <link=#windows#\\b.hlp>B</link>", true, {{2, "a.txt"}, {8, "#windows#\\b.hlp"}}},
        {"<link=a>x<link=b>y</link>z</link>", true, {{0, "b"}}},
        {"<link=never closed", true, {}},
        {"<link=unclosed>run", true, {}},
        {"a\r\n<link=x.hlp>b</link>", true, {{2, "x.hlp"}}},
        {"a\r\n<link=x.hlp>b</link>", false, {{3, "x.hlp"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.text, c.paired).links, c.links) << c.text;
}

TEST(Markup, LinkTargetsFoundByTheirStart) {
    std::vector<char> list(64);
    std::vector<char> plain(64);
    // The run buffer is null with capacity 0, so links must be collected without any room for
    // runs.
    MarkupOutput out{plain.data(), plain.size(), nullptr, 0, 0, list.data(), list.size(), 0, true};
    parseMarkup("<link=first.txt>A</link>b<link=second>C</link>", out);
    ASSERT_EQ(out.linkCount, 2u);
    EXPECT_STREQ(findLinkTarget(list.data(), 0), "first.txt");
    // The plain text is "AbC", so the second link starts at 2, and position 1 is the unlinked "b"
    // that finds nothing.
    EXPECT_STREQ(findLinkTarget(list.data(), 2), "second");
    EXPECT_EQ(findLinkTarget(list.data(), 1), nullptr);
    EXPECT_EQ(findLinkTarget(nullptr, 0), nullptr);
}

TEST(Markup, DocumentTypes) {
    // The extension is kept when it has three letters, even if it is the whole name; a longer,
    // shorter or missing one falls back to ".htm".
    struct Case { const char* target; const char* type; } cases[] = {
        {"readme.txt", ".txt"}, {"C:\\Help\\tool.hlp", ".hlp"}, {".hlp", ".hlp"},
        {"Here", ".htm"}, {"page.html", ".htm"}, {"a.b", ".htm"}, {"", ".htm"},
    };
    for (const Case& c : cases) EXPECT_STREQ(linkDocumentType(c.target), c.type) << c.target;
}

// Guard bytes after every capacity must survive whatever the text.
TEST(Markup, CapacitiesNeverExceeded) {
    const char* text = "<b>abcdef</b><i>g</i><u>h</u><link=one.txt>x</link><link=two.txt>y</link>";
    // Each buffer is larger than the capacity passed to the parser, and the surplus holds the
    // guard bytes.
    char plain[4 + 8];
    MarkupRun runs[1 + 2];
    char links[20 + 8];
    // "one.txt" needs 4 + 8 = 12 bytes and the end marker 4, so one link takes 16 and both take
    // 28. Thus 20 holds one link, 12 and 4 only the marker, and 3 and 0 not even that.
    for (size_t linkCapacity : {0, 3, 4, 12, 20}) {
        SCOPED_TRACE(linkCapacity);
        memset(plain, 'Z', sizeof plain);
        memset(runs, 0x5A, sizeof runs);
        memset(links, 'Z', sizeof links);
        MarkupOutput out{plain, 4, runs, 1, 0, links, linkCapacity, 0, true};
        parseMarkup(text, out);
        EXPECT_STREQ(plain, "abc") << "cut and terminated";
        EXPECT_EQ(std::string(plain + 4, 8), std::string(8, 'Z'));
        // The text has five runs to record but there is room for one, so the count stops at what
        // was stored.
        EXPECT_EQ(out.runCount, 1u);
        // The bold run ends at 6 although only "abc" was stored, so a run may reach past the end
        // of a cut text.
        EXPECT_EQ(runs[0].end, 6u) << "positions count the whole text";
        EXPECT_EQ(runs[1].row, 0x5A5A);
        for (size_t i = linkCapacity; i < sizeof links; ++i) ASSERT_EQ(links[i], 'Z') << i;
        // 12 bytes hold "one.txt"'s entry but not the end marker after both.
        EXPECT_EQ(out.linkCount, linkCapacity >= 20 ? 1u : 0u);
        // Below four bytes no end marker is written, and decoding would read guard bytes as a
        // position.
        if (linkCapacity >= 4) decodeLinks(links, out.linkCount);
    }
}

// The densest texts: one run per 7 characters plus every row left open, one
// link per 15 characters.
TEST(Markup, DensestTextsFitTheCapacitiesGiven) {
    std::string runsText;
    // Each round opens and closes an empty run, which is recorded all the same.
    for (int i = 0; i < 1000; ++i) runsText += "<b></b>";
    // Every row of the tag table is then opened once and never closed, so each adds one more run
    // at the end of the text.
    for (const MarkupTag& tag : MARKUP_TAGS) {
        std::string open = tag.open;
        runsText += open.back() == '=' ? open + ">" : open;   // a parameter ends at its ">"
    }
    EXPECT_EQ(parse(runsText).runs.size(), 1000u + MARKUP_TAG_COUNT);
    std::string linksText;
    // Each link has an empty text and a one-letter target, so its entry takes 4 + 2 = 6 bytes, and
    // all 1000 share the start 0.
    for (int i = 0; i < 1000; ++i) linksText += "<link=x></link>";
    EXPECT_EQ(parse(linksText).links.size(), 1000u);
    // A single long target tests the other extreme, where the list is filled by the text of one
    // entry instead of by many short ones.
    std::string bigTargets = "<link=" + std::string(5000, 't') + "></link>";
    EXPECT_EQ(parse(bigTargets).links.at(0).second.size(), 5000u);
}

TEST(Markup, EmptyAndTagOnlyTexts) {
    EXPECT_EQ(shown(parse("")), "");
    EXPECT_EQ(parse("<b></b><i></i>").text, "");
    // A "<" that begins no known tag is ordinary text and must not be lost, even as the last
    // character.
    EXPECT_EQ(parse("<").text, "<");
    EXPECT_EQ(parse("<<<").text, "<<<");
}

}  // namespace
