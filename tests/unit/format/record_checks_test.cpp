// Record checks: each row is a fixture with one fault and the code that must catch it.
#include "format/record_checks.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include "format/byte_order.h"
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tests/support/portable/bytes.h"
#include "tests/support/portable/language.h"

namespace {

using Mutation = void (*)(Bytes&);

// mutate is a plain function pointer, so the lambdas in the tables cannot capture anything. What
// they need beyond the bytes has to be a constant or be read back from the record.
struct MutationCase {
    const char* name;
    Mutation mutate;
    int expected;
};

// Neither helper checks the position: a case has to write inside the fixture, or resize it first.
void put32(Bytes& b, size_t at, uint32_t v) { putU32(b.data() + at, v); }
void put16(Bytes& b, size_t at, uint16_t v) { putU16(b.data() + at, v); }

// Runs every case on a fresh copy of `valid`, which must pass unchanged.
void runMutations(int (*check)(const uint8_t*, size_t), const Bytes& valid,
                  const MutationCase* cases, size_t n) {
    // Without this, a fixture that is already broken could let a row pass for the wrong reason.
    // ASSERT leaves this function at once, so no row runs on a bad base.
    ASSERT_EQ(RECORD_OK, check(valid.data(), valid.size())) << "base fixture";
    for (size_t i = 0; i < n; ++i) {
        Bytes b = valid;
        cases[i].mutate(b);
        EXPECT_EQ(cases[i].expected, check(b.data(), b.size())) << cases[i].name;
    }
}

struct HexCase {
    const char* name;
    const char* hex;
    int expected;
};

// Each row is a complete record here, so there is no base to verify. An empty hex string makes an
// empty vector whose data() may be null, so a check must look at the size before it reads.
void runHex(int (*check)(const uint8_t*, size_t), const HexCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        Bytes b = hexBytes(cases[i].hex);
        EXPECT_EQ(cases[i].expected, check(b.data(), b.size())) << cases[i].name;
    }
}

}  // namespace

TEST(StringInside, TerminatorMustLieInsideTheRecord) {
    struct Case { const char* name; const char* hex; uint32_t offset; bool ok; };
    // The first four bytes of most rows are only filler that moves the text to offset 4. In the
    // first row the NUL is byte 7 of 8, the last place it may be; an offset equal to the size
    // leaves no byte to read.
    const Case cases[] = {
        {"terminator in the last byte", "04 00 00 00 41 42 43 00", 4, true},
        {"offset equal to the size", "08 00 00 00 41 42 43 00", 8, false},
        {"offset far beyond", "41 00", 0xFFFFFFFF, false},
        {"no terminator", "04 00 00 00 41 42", 4, false},
    };
    for (const Case& c : cases) {
        Bytes b = hexBytes(c.hex);
        EXPECT_EQ(c.ok, stringInside(b.data(), b.size(), c.offset)) << c.name;
    }
}

TEST(SmallRecords, SizeAndTerminator) {
    // An empty title fails on its size, before a terminator is looked for, hence the different
    // code.
    const HexCase titles[] = {
        {"title with its NUL", "41 42 00", RECORD_OK},
        {"title without NUL", "41 42", RECORD_BAD_STRING},
        {"empty title", "", RECORD_TOO_SHORT},
    };
    runHex(checkTitle, titles, sizeof titles / sizeof *titles);

    // The table is a 4-byte count and 8 bytes for each size, so two sizes take 20 bytes. A count
    // of 0x20000000 times 8 is 2^32, which is 0 in 32 bits and would seem to fit, so the product
    // must not be formed in 32 bits.
    const HexCase screens[] = {
        {"two sizes", "02 00 00 00 80 02 00 00 E0 01 00 00 20 03 00 00 58 02 00 00", RECORD_OK},
        {"empty table", "00 00 00 00", RECORD_OK},
        {"one entry short", "02 00 00 00 80 02 00 00 E0 01 00 00", RECORD_BAD_COUNT},
        {"count x 8 wraps to 0 in 32 bits", "00 00 00 20 00 00 00 00", RECORD_BAD_COUNT},
        {"no count", "01 00 00", RECORD_TOO_SHORT},
    };
    runHex(checkScreenSizeTable, screens, sizeof screens / sizeof *screens);

    // The list is a chain of records, each an 8-byte header and as many bytes as its size says:
    // 0x0C and 0x0B in the second row. It has no count and needs no end record; it is complete
    // when a record ends exactly at the last byte. Two bytes left over cannot hold a header and
    // are refused.
    const HexCase registry[] = {
        {"empty list", "", RECORD_OK},
        {"options and key records",
         "3A 12 00 00 0C 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00"
         " 37 12 00 00 0B 00 00 00 01 00 00 00 02 00 00 80 01 00 41",
         RECORD_OK},
        {"record of length 0", "7F 7F 00 00 00 00 00 00", RECORD_OK},
        {"length one past the end", "3A 12 00 00 05 00 00 00 01 02 03 04", RECORD_BAD_OFFSET},
        {"length 0xFFFFFFFF", "3A 12 00 00 FF FF FF FF 01 02 03 04", RECORD_BAD_OFFSET},
        {"half a header after a record", "7F 7F 00 00 00 00 00 00 37 12", RECORD_TOO_SHORT},
    };
    runHex(checkRegistryList, registry, sizeof registry / sizeof *registry);

    // The size is all that decides here: a single byte passes, so RECORD_OK says nothing about
    // whether the image can run.
    const HexCase uninstaller[] = {
        {"one byte", "4D", RECORD_OK},
        {"empty image", "", RECORD_TOO_SHORT},
    };
    runHex(checkUninstallerImage, uninstaller, sizeof uninstaller / sizeof *uninstaller);
}

TEST(TitleStyle, FixedSizeAndFaceName) {
    // The font starts at byte 12 and its face name 28 bytes further on, so filling 40 to 71 leaves
    // no NUL in the name's own 32 bytes.
    const MutationCase cases[] = {
        {"one byte short", [](Bytes& b) { b.pop_back(); }, RECORD_TOO_SHORT},
        {"face name fills its 32 bytes without NUL",
         [](Bytes& b) { std::fill(b.begin() + 12 + 28, b.begin() + 72, uint8_t('A')); }, RECORD_BAD_STRING},
        {"trailing bytes are ignored", [](Bytes& b) { b.push_back(1); }, RECORD_OK},
    };
    runMutations(checkTitleStyle, buildTitleStyle(TitleStyleSpec{}), cases, sizeof cases / sizeof *cases);
}

namespace {

// A bare 40-byte header followed by `extra` zero bytes.
Bytes dibHeader(int32_t width, int32_t height, uint16_t bpp, uint32_t clrUsed, size_t extra,
                uint16_t planes = 1, uint32_t compression = 0) {
    // Fields that are not set stay 0. extra has to cover the colour table and the rows together,
    // as nothing is added for either.
    Bytes b(40 + extra, 0);
    putU32(b.data(), 40);
    putU32(b.data() + dib::WIDTH, uint32_t(width));
    putU32(b.data() + dib::HEIGHT, uint32_t(height));
    putU16(b.data() + dib::PLANE_COUNT, planes);
    putU16(b.data() + dib::BIT_COUNT, bpp);
    putU32(b.data() + dib::COMPRESSION, compression);
    putU32(b.data() + dib::CLR_USED, clrUsed);
    return b;
}

}  // namespace

TEST(PackedDib, HeaderColourTableAndRows) {
    struct Case { const char* name; Bytes dib; int expected; };
    // A row takes width x bits, rounded up to a multiple of 32 bits: 3 pixels of 24 bits are 72
    // bits, so 12 bytes, and two rows need 24. For 0x4000 pixels of 32 bits the row is 0x10000
    // bytes, and 0x10000 rows make 2^32, which is 0 in 32 bits. INT_MIN has no positive
    // counterpart in 32 bits, so it cannot simply be negated like other top-down heights.
    // Seventeen colours are refused at 4 bits although the bytes for them are there.
    const Case cases[] = {
        // 8 bits, 16 colours, 2 x 2: rows of 4 bytes after a 64-byte table.
        {"8-bit, 16 colours, rows fit exactly", dibHeader(2, 2, 8, 16, 64 + 8), RECORD_OK},
        {"8-bit, 16 colours, last row one byte short", dibHeader(2, 2, 8, 16, 64 + 7), RECORD_BAD_DIB},
        {"8-bit without biClrUsed needs the 1024-byte table", dibHeader(2, 2, 8, 0, 64 + 8), RECORD_BAD_DIB},
        {"top-down rows (negative height)", dibHeader(3, -2, 24, 0, 24), RECORD_OK},
        {"24-bit row padded to 12 bytes", dibHeader(3, 2, 24, 0, 23), RECORD_BAD_DIB},
        {"1-bit, 32 pixels a row", dibHeader(32, 1, 1, 0, 8 + 4), RECORD_OK},
        {"header only 39 bytes", Bytes(39, 0), RECORD_BAD_DIB},
        {"width 0", dibHeader(0, 1, 24, 0, 4), RECORD_BAD_DIB},
        {"negative width", dibHeader(-1, 1, 24, 0, 4), RECORD_BAD_DIB},
        {"height 0", dibHeader(1, 0, 24, 0, 4), RECORD_BAD_DIB},
        {"height INT_MIN", dibHeader(1, INT_MIN, 24, 0, 4), RECORD_BAD_DIB},
        {"two planes", dibHeader(1, 1, 24, 0, 4, 2), RECORD_BAD_DIB},
        {"bit count 2", dibHeader(1, 1, 2, 0, 64), RECORD_BAD_DIB},
        {"RLE8 compression", dibHeader(1, 1, 8, 0, 1024 + 4, 1, 1), RECORD_BAD_DIB},
        {"BI_BITFIELDS", dibHeader(1, 1, 32, 0, 16, 1, 3), RECORD_BAD_DIB},
        {"4-bit with 17 colours", dibHeader(1, 1, 4, 17, 68 + 4), RECORD_BAD_DIB},
        {"24-bit with a 0xFFFFFFFF colour hint", dibHeader(1, 1, 24, 0xFFFFFFFF, 4), RECORD_BAD_DIB},
        {"rows whose total overflows 64 bits", dibHeader(INT_MAX, INT_MAX, 32, 0, 16), RECORD_BAD_DIB},
        {"stride x height wraps 32 bits", dibHeader(0x4000, 0x10000, 32, 0, 16), RECORD_BAD_DIB},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, checkPackedDib(c.dib.data(), c.dib.size())) << c.name;
}

TEST(PackedDib, PixelRowsFollowTheColourTable) {
    struct Case { const char* name; uint16_t bpp; uint32_t clrUsed; size_t pixels; };
    // The pixels follow the 40-byte header and 4 bytes for each colour. biClrUsed 0 means the full
    // table up to 8 bits, so 256 x 4 = 1024 at 8 bits, and no table above that. A colour hint at
    // 16 bits still takes up its 2 x 4 bytes.
    const Case cases[] = {
        {"8-bit, biClrUsed 16", 8, 16, 40 + 64},
        {"8-bit, biClrUsed 0", 8, 0, 40 + 1024},
        {"4-bit, biClrUsed 0", 4, 0, 40 + 64},
        {"1-bit, biClrUsed 0", 1, 0, 40 + 8},
        {"24-bit", 24, 0, 40},
        {"32-bit", 32, 0, 40},
        {"16-bit with a 2-colour hint", 16, 2, 40 + 8},
    };
    for (const Case& c : cases) {
        // One size serves all rows: the largest table, 1024 bytes, and a single 4-byte pixel row.
        // Rows with a smaller table just have bytes left over.
        Bytes b = dibHeader(1, 1, c.bpp, c.clrUsed, 1024 + 4);
        // dibPixelOffset is not told the size, so the header has to pass the check before it is
        // asked.
        ASSERT_EQ(RECORD_OK, checkPackedDib(b.data(), b.size())) << c.name;
        EXPECT_EQ(c.pixels, dibPixelOffset(b.data())) << c.name;
    }
}

TEST(PanelImageList, CountOffsetsAndImages) {
    Bytes side = buildPackedDib(4, 4, 8, std::vector<uint32_t>(16, 0x00FFFFFF), {});
    const Bytes valid = buildPanelImageList({side, {}, side});   // image 2 absent
    // The count is at 0 and the offsets follow at 4, 8 and 12, so the rows that write at 4 and 12
    // aim at the first and third image. An offset of size - 39 lies inside the record but leaves
    // one byte less than a DIB header needs. The count 0x40000000 times 4 is 2^32, or 0 in 32
    // bits.
    const MutationCase cases[] = {
        {"no count", [](Bytes& b) { b.resize(3); }, RECORD_TOO_SHORT},
        {"count 0", [](Bytes& b) { put32(b, 0, 0); }, RECORD_OK},
        {"count x 4 wraps to 0 in 32 bits", [](Bytes& b) { put32(b, 0, 0x40000000); }, RECORD_BAD_COUNT},
        {"image offset equal to the size", [](Bytes& b) { put32(b, 4, uint32_t(b.size())); }, RECORD_BAD_OFFSET},
        {"image cut short", [](Bytes& b) { b.pop_back(); }, RECORD_BAD_DIB},
        {"image offset near the end", [](Bytes& b) { put32(b, 12, uint32_t(b.size() - 39)); }, RECORD_BAD_DIB},
    };
    runMutations(checkPanelImageList, valid, cases, sizeof cases / sizeof *cases);
}

TEST(BackgroundBitmap, FileHeaderThenDib) {
    const Bytes valid = buildBitmapFile(buildPackedDib(3, 2, 24, {}, {}));
    // With exactly 14 bytes the file header is complete and the DIB after it has no bytes, so the
    // fault is reported as a bad DIB and not as a short record.
    const MutationCase cases[] = {
        {"file header only 13 bytes", [](Bytes& b) { b.resize(13); }, RECORD_TOO_SHORT},
        {"file header without DIB", [](Bytes& b) { b.resize(14); }, RECORD_BAD_DIB},
        {"rows cut short", [](Bytes& b) { b.pop_back(); }, RECORD_BAD_DIB},
    };
    runMutations(checkBackgroundBitmap, valid, cases, sizeof cases / sizeof *cases);
}

namespace {

// Buttons, then the layout of page type 0 at 166 + 3 x 32 = 262 with two
// page controls (at layout + 56) and one header control (at layout + 120).
Bytes sampleAppearance() {
    AppearanceSpec desc;
    desc.buttons = {ControlSpec{3, 1045}, ControlSpec{3, 1}, ControlSpec{3, 2}};
    PageLayoutSpec page;
    page.pageControls = {ControlSpec{15, 1000}, ControlSpec{15, 1001}};
    page.headerControls = {ControlSpec{1, 1046}};
    desc.layouts = {{0, page}};
    return buildAppearanceBlock(desc);
}
// A constant, so that the lambdas in the table can use it without a capture. The test compares it
// with the offset the builder really wrote.
constexpr size_t LAYOUT0 = 262;

}  // namespace

TEST(AppearanceBlock, LayoutsAndControlLists) {
    const Bytes valid = sampleAppearance();
    // The table writes to fixed positions. If the builder placed the layout elsewhere, those rows
    // would damage other bytes than their names say, so the test stops here first.
    ASSERT_EQ(LAYOUT0, getU32(valid.data() + appearance::LAYOUT_OFFSETS));
    ASSERT_EQ(LAYOUT0 + 56 + 3 * 32, valid.size());
    // Within the layout, the two counts are at 44 and 46 and the two list offsets at 48 and 52.
    // The page list is given 4 controls, not 3: a third would fall on the header control and still
    // lie inside the block. The wrapping offset 0xFFFFFFF0 plus 262 is 246 in 32 bits, a place
    // that exists, so the sum must not be taken in 32 bits. The rows at 126, 130 and 162 use
    // entries of pages without a layout and leave page type 0 intact.
    const MutationCase cases[] = {
        {"fixed part one byte short", [](Bytes& b) { b.resize(165); }, RECORD_TOO_SHORT},
        {"layout offset equal to the size", [](Bytes& b) { put32(b, 130, uint32_t(b.size())); }, RECORD_BAD_OFFSET},
        {"layout head one byte short", [](Bytes& b) { put32(b, 130, uint32_t(b.size() - 55)); }, RECORD_BAD_OFFSET},
        {"layout offset 0xFFFFFFFF", [](Bytes& b) { put32(b, 126, 0xFFFFFFFF); }, RECORD_BAD_OFFSET},
        {"layout head fits exactly, no controls",
         [](Bytes& b) { b.resize(b.size() + 56, 0); put32(b, 162, uint32_t(b.size() - 56)); }, RECORD_OK},
        {"page list one control too many", [](Bytes& b) { put16(b, LAYOUT0 + 44, 4); }, RECORD_BAD_COUNT},
        {"header list one control too many", [](Bytes& b) { put16(b, LAYOUT0 + 46, 2); }, RECORD_BAD_COUNT},
        {"page list offset past the block",
         [](Bytes& b) { put32(b, LAYOUT0 + 48, uint32_t(b.size())); }, RECORD_BAD_OFFSET},
        {"page list offset relative to the layout, not the block",
         [](Bytes& b) { put32(b, LAYOUT0 + 48, uint32_t(LAYOUT0 + 56)); }, RECORD_BAD_OFFSET},
        {"header list offset wraps 32 bits",
         [](Bytes& b) { put32(b, LAYOUT0 + 52, 0xFFFFFFF0); }, RECORD_BAD_OFFSET},
        {"empty list may point anywhere",
         [](Bytes& b) { put16(b, LAYOUT0 + 46, 0); put32(b, LAYOUT0 + 52, 0xFFFFFFFF); }, RECORD_OK},
        {"negative button count", [](Bytes& b) { put32(b, 92, 0xFFFFFFFF); }, RECORD_BAD_COUNT},
        {"button count x 32 wraps 32 bits", [](Bytes& b) { put32(b, 92, 0x08000000); }, RECORD_BAD_COUNT},
        {"button list at the end of the block", [](Bytes& b) { put32(b, 96, uint32_t(b.size())); }, RECORD_BAD_OFFSET},
        {"face name without NUL",
         [](Bytes& b) { std::fill(b.begin() + 24 + 28, b.begin() + 84, uint8_t('A')); }, RECORD_BAD_STRING},
    };
    runMutations(checkAppearanceBlock, valid, cases, sizeof cases / sizeof *cases);
}

namespace {

Bytes sampleLanguageBlock() {
    // The three ini strings are not set. The cases below point exactly those at bad places, so no
    // valid string is lost by the change.
    LanguageBlockSpec desc;
    desc.productName = "Product";
    desc.languageName = "English";
    desc.registryKey = "Software\\Product";
    desc.defaultDirectory = "%ProgramFiles%\\Product";
    desc.pageOrder = {0, 3, 4, 5, 6};
    desc.groups = {{"Welcome", "Sub"}, {}, {}, {"Folder"}};
    addStandardTexts(desc, "Product Setup");
    return buildLanguageBlock(desc);
}

// Reads the offset out of the block, since where a group lies depends on the length of the texts
// before it.
uint32_t groupAt(const Bytes& b, int g) { return getU32(b.data() + lang::TEXT_GROUP_OFFSETS + 4 * g); }

}  // namespace

TEST(LanguageBlock, StringsPageOrderAndGroups) {
    // The page order has the 12 bytes from 50 to 61 and must contain its 0xFF, so 11 pages are the
    // most it can hold, of types 0 to 10. Ten group offsets follow from 62, which makes the header
    // 102 bytes. A count of 0xFFFF is refused as a count because even empty strings take a byte
    // each. A count of 8 could fit, so there the strings are walked, and the eighth, an x without
    // a NUL, is the fault.
    const MutationCase cases[] = {
        {"header one byte short", [](Bytes& b) { b.resize(101); }, RECORD_TOO_SHORT},
        {"string offset equal to the size", [](Bytes& b) { put32(b, lang::INI_KEY, uint32_t(b.size())); },
         RECORD_BAD_OFFSET},
        {"string without terminator",
         [](Bytes& b) { b.push_back('A'); put32(b, lang::INI_FILE, uint32_t(b.size() - 1)); }, RECORD_BAD_STRING},
        {"string offset into the header is still inside", [](Bytes& b) { put32(b, lang::INI_SECTION, 1); },
         RECORD_OK},
        {"11 pages and the end", [](Bytes& b) { std::fill_n(b.begin() + 50, 11, uint8_t(10)); b[61] = 0xFF; },
         RECORD_OK},
        {"12 pages, no end", [](Bytes& b) { std::fill_n(b.begin() + 50, 12, uint8_t(1)); }, RECORD_BAD_VALUE},
        {"page type 11", [](Bytes& b) { b[51] = 11; }, RECORD_BAD_VALUE},
        {"empty page order", [](Bytes& b) { b[50] = 0xFF; }, RECORD_OK},
        {"group offset leaves one byte for the count", [](Bytes& b) { put32(b, 62 + 4 * 9, uint32_t(b.size() - 1)); },
         RECORD_BAD_OFFSET},
        {"group count larger than the bytes left", [](Bytes& b) { put16(b, groupAt(b, 8), 0xFFFF); },
         RECORD_BAD_COUNT},
        {"last string of the last group unterminated", [](Bytes& b) { b.back() = 'x'; }, RECORD_BAD_STRING},
        {"group count one too many", [](Bytes& b) { put16(b, groupAt(b, 8), 8); b.push_back('x'); },
         RECORD_BAD_STRING},
        {"group with count 0 at the very end",
         [](Bytes& b) { appendU16(b, 0); put32(b, 62 + 4 * 9, uint32_t(b.size() - 2)); }, RECORD_OK},
    };
    runMutations(checkLanguageBlock, sampleLanguageBlock(), cases, sizeof cases / sizeof *cases);
}

namespace {

// Entry 1: VersionStamp and FileTimes (strings at 74); entry 2: a custom
// destination with its tenth string and padding.
Bytes sampleItemList() {
    ItemSpec a;
    a.status = UNINSTALLER_ITEM;
    a.flags = ITEM_CHECK_VERSION | ITEM_SET_TIMES;
    a.strings = {"Uninstal.exe", "Product", "Uninstall.lnk"};
    ItemSpec b;
    b.destinationKind = DEST_CUSTOM;
    // Eight empty strings keep the destination in tenth place, index 9, which is where a custom
    // destination is looked for. Entries of other kinds can end after nine strings.
    b.strings = {"app.exe", "", "", "", "", "", "", "", "", "%TEMP%\\x"};
    b.extraBytes = 3;
    return buildItemList({a, b});
}
constexpr size_t ENTRY1 = 4;
// An entry is reached only through the sizes of those before it. Call this before changing entry
// 1's size, or the result points elsewhere.
size_t entry2(const Bytes& b) { return ENTRY1 + getU16(b.data() + ENTRY1); }

}  // namespace

TEST(ItemList, EntriesAndStrings) {
    // The smallest entry is its fixed part and nine NULs. Entry 1 has 30 + 44 fixed bytes, so 30 +
    // 44 + 8 is one short. Entry 2 has 30 + 8 + 8 + 9 + 3 = 58 bytes, too few once its flags claim
    // 44 more. Cutting its last byte only touches the padding, yet the entry size then runs past
    // the record. The six bytes turned into x are the NULs of strings 3 to 8; the next NUL lies in
    // entry 2, and a string may not borrow it.
    const MutationCase cases[] = {
        {"no count", [](Bytes& b) { b.resize(3); }, RECORD_TOO_SHORT},
        {"count 0", [](Bytes& b) { put32(b, 0, 0); }, RECORD_OK},
        {"trailing bytes after the last entry", [](Bytes& b) { b.push_back(0); }, RECORD_OK},
        {"count beyond what the bytes can hold", [](Bytes& b) { put32(b, 0, 0xFFFFFFFF); }, RECORD_BAD_COUNT},
        {"count of 3 with two entries", [](Bytes& b) { put32(b, 0, 3); b.resize(b.size() + 10, 0); },
         RECORD_BAD_COUNT},
        {"last entry one byte short", [](Bytes& b) { b.pop_back(); }, RECORD_BAD_COUNT},
        {"entrySize smaller than the fixed part and strings", [](Bytes& b) { put16(b, ENTRY1, 30 + 44 + 8); },
         RECORD_BAD_VALUE},
        {"flag adds a VersionStamp the entry has no room for",
         [](Bytes& b) { put32(b, entry2(b) + 22, ITEM_CHECK_LANGUAGE | ITEM_SET_TIMES); }, RECORD_BAD_VALUE},
        {"strings 3 to 8 end only in the next entry",
         [](Bytes& b) { size_t e = entry2(b); std::fill(b.begin() + e - 6, b.begin() + e, uint8_t('x')); },
         RECORD_BAD_STRING},
        {"custom destination without string 9", [](Bytes& b) { put32(b, ENTRY1 + 26, DEST_CUSTOM); },
         RECORD_BAD_STRING},
    };
    runMutations(checkItemList, sampleItemList(), cases, sizeof cases / sizeof *cases);
}

// The software list's values: names and texts inside the record, known kinds.
TEST(SoftwareEntry, EntriesNamesAndTexts) {
    SoftwareEntrySpec spec;
    // One value of each kind. The fourth, at index 3, is the number that the last case changes,
    // and the last text ends the record, so overwriting the final byte removes its terminator.
    spec.values = {{SOFTWARE_TEXT, "Publisher", "Me", 0}, {SOFTWARE_PATH, "DisplayIcon", "#InstallDir#\\a.exe", 0},
                   {SOFTWARE_SIZE, "EstimatedSize", "", 0}, {SOFTWARE_NUMBER, "NoModify", "", 1},
                   {SOFTWARE_COMMAND, "QuietUninstallString", " /Q", 0}};
    Bytes valid = buildSoftwareEntry(spec);
    constexpr size_t first = software::ENTRIES;
    // Each value must have a name, so a name offset of 0 is an error and not an absent field. DATA
    // is read by kind: for a text it is an offset that has to lead to a string, for
    // SOFTWARE_NUMBER it is the number itself, and 0xFFFFFF passes although the record is far
    // shorter.
    const MutationCase cases[] = {
        {"count beyond the entries", [](Bytes& b) { put32(b, software::COUNT, 1000); }, RECORD_BAD_COUNT},
        {"unknown kind", [](Bytes& b) { put32(b, first + software::KIND, 9); }, RECORD_BAD_VALUE},
        {"no name", [](Bytes& b) { put32(b, first + software::NAME, 0); }, RECORD_BAD_OFFSET},
        {"name outside", [](Bytes& b) { put32(b, first + software::NAME, uint32_t(b.size())); }, RECORD_BAD_OFFSET},
        {"text without terminator", [](Bytes& b) { b.back() = 'x'; }, RECORD_BAD_STRING},
        {"text of a text kind missing", [](Bytes& b) { put32(b, first + software::DATA, 0); }, RECORD_BAD_OFFSET},
        {"a number is no offset", [](Bytes& b) { put32(b, first + 3 * software::ENTRY_SIZE + software::DATA, 0xFFFFFF); },
         RECORD_OK},
    };
    runMutations(checkSoftwareEntry, valid, cases, sizeof cases / sizeof cases[0]);
    EXPECT_EQ(RECORD_OK, checkSoftwareEntry(Bytes(4, 0).data(), 4));   // no values
}

namespace {

// Assumes the entries start right after the fixed part, which holds for a target without flags.
uint32_t dataAt(const Bytes& b, size_t i) {
    return getU32(b.data() + target::FIXED_SIZE + target::ENTRY_SIZE * i + target::DATA);
}

// The default root is HKEY_CURRENT_USER, which is allowed in each scope; a machine-wide root has
// to be asked for and needs SCOPE_MACHINE.
RegistryValueSpec registryValue(uint32_t type, Bytes data, uint32_t root = 0x80000001) {
    RegistryValueSpec v;
    v.root = root;
    v.key = "Software\\Vendor\\Product";
    v.name = "Value";
    v.type = type;
    v.data = data;
    return v;
}

// Keeps the NUL, because a string value's data must contain its own terminator.
Bytes text(const char* s) { return Bytes(s, s + strlen(s) + 1); }

}  // namespace

TEST(ProductTarget, ScopeArchitectureAndValues) {
    ProductTargetSpec spec;
    spec.scope = SCOPE_EITHER;
    spec.architecture = ARCH_X64;
    // The order matters to the cases: value 0 is the string, 1 the number, 3 the multi-string. The
    // binary value is empty, which is valid for that type alone among these four. The multi-string
    // holds "a" and "bc", each with a NUL, and one more NUL for the list.
    spec.values = {registryValue(VALUE_STRING, text("#InstallDir#\\a.exe")),
                   registryValue(VALUE_NUMBER, Bytes{1, 0, 0, 0}),
                   registryValue(VALUE_BINARY, Bytes{}),
                   registryValue(VALUE_MULTI_STRING, hexBytes("61 00 62 63 00 00"))};
    spec.values[3].uninstall = VALUE_IF_ABSENT;
    Bytes valid = buildProductTarget(spec);
    // Both are constexpr, which lets the lambdas read them without a capture.
    constexpr size_t first = target::FIXED_SIZE, entry = target::ENTRY_SIZE;
    // A data size of 3 leaves "#In" without a NUL. In the multi-string, clearing byte 2 gives 61
    // 00 00 63 00 00, an empty string before the list's end, and a size of 5 drops only the list's
    // own NUL. HKLM is refused under the fixture's SCOPE_EITHER, since such an installation may
    // turn out to be for one user; the same root passes once the scope is SCOPE_MACHINE. The
    // shared key is 21 bytes with its NUL and so fits over the 24 bytes of the old one.
    const MutationCase cases[] = {
        {"unknown scope", [](Bytes& b) { put32(b, target::SCOPE, 3); }, RECORD_BAD_VALUE},
        {"unknown architecture", [](Bytes& b) { put32(b, target::ARCHITECTURE, 2); }, RECORD_BAD_VALUE},
        {"count beyond the entries", [](Bytes& b) { put32(b, target::VALUE_COUNT, 1000); }, RECORD_BAD_COUNT},
        {"entries before the fixed part", [](Bytes& b) { put32(b, target::VALUES_OFFSET, 4); }, RECORD_BAD_OFFSET},
        {"entries outside", [](Bytes& b) { put32(b, target::VALUES_OFFSET, 0xFFFFFFF0u); }, RECORD_BAD_OFFSET},
        {"entry size too small", [](Bytes& b) { put32(b, target::VALUE_ENTRY_SIZE, 8); }, RECORD_BAD_VALUE},
        {"larger entries (a later tool's) are stepped over", [](Bytes& b) {
             // Just one value is kept: with the larger step, a second would be read 8 bytes past
             // the place where this fixture has it.
             put32(b, target::VALUE_COUNT, 1);
             put32(b, target::VALUE_ENTRY_SIZE, uint32_t(entry + 8));
         }, RECORD_OK},
        {"root not a hive", [](Bytes& b) { put32(b, first + target::ROOT, 0x80000005u); }, RECORD_BAD_VALUE},
        {"no key", [](Bytes& b) { put32(b, first + target::KEY, 0); }, RECORD_BAD_OFFSET},
        {"name outside", [](Bytes& b) { put32(b, first + target::NAME, uint32_t(b.size())); }, RECORD_BAD_OFFSET},
        {"unknown type", [](Bytes& b) { put32(b, first + target::TYPE, 11); }, RECORD_BAD_VALUE},
        {"data outside", [](Bytes& b) { put32(b, first + target::DATA_SIZE, uint32_t(b.size())); }, RECORD_BAD_OFFSET},
        {"string without its terminator", [](Bytes& b) { put32(b, first + target::DATA_SIZE, 3); }, RECORD_BAD_STRING},
        {"string with a NUL inside", [](Bytes& b) { b[dataAt(b, 0) + 2] = 0; }, RECORD_BAD_STRING},
        {"number not 4 bytes", [](Bytes& b) { put32(b, first + entry + target::DATA_SIZE, 2); }, RECORD_BAD_VALUE},
        {"multi-string with an empty string", [](Bytes& b) { b[dataAt(b, 3) + 2] = 0; }, RECORD_BAD_STRING},
        {"multi-string without the list's NUL", [](Bytes& b) { put32(b, first + 3 * entry + target::DATA_SIZE, 5); },
         RECORD_BAD_STRING},
        {"unknown uninstall", [](Bytes& b) { put32(b, first + target::UNINSTALL, 3); }, RECORD_BAD_VALUE},
        {"HKLM in a per-user installation", [](Bytes& b) {
             put32(b, first + target::ROOT, 0x80000002u);
         }, RECORD_BAD_VALUE},
        {"HKLM in a machine's installation", [](Bytes& b) {
             put32(b, target::SCOPE, SCOPE_MACHINE);
             put32(b, first + target::ROOT, 0x80000002u);
         }, RECORD_OK},
        {"a shared key", [](Bytes& b) { memcpy(b.data() + getU32(b.data() + target::FIXED_SIZE + target::KEY), "Software\\Microsoft\\x", 21); },
         RECORD_BAD_VALUE},
    };
    runMutations(checkProductTarget, valid, cases, sizeof cases / sizeof cases[0]);
    ProductTargetSpec none;
    Bytes empty = buildProductTarget(none);
    EXPECT_EQ(target::FIXED_SIZE, empty.size());
    EXPECT_EQ(RECORD_OK, checkProductTarget(empty.data(), empty.size()));
    // An empty list is the list's NUL alone. That differs from a data size of 0, which has no NUL
    // at all.
    Bytes emptyList = buildProductTarget(ProductTargetSpec{SCOPE_USER, ARCH_X86, {registryValue(VALUE_MULTI_STRING, Bytes{0})}});
    EXPECT_EQ(RECORD_OK, checkProductTarget(emptyList.data(), emptyList.size()));
    // Flags sit before the first value entry, which then starts later.
    ProductTargetSpec flagged{SCOPE_MACHINE, ARCH_X64, {registryValue(VALUE_NUMBER, Bytes{1, 0, 0, 0})}, target::FLAG_USER_START_MENU};
    Bytes withFlags = buildProductTarget(flagged);
    // A reader has to take the entries' place from VALUES_OFFSET and cannot count on FIXED_SIZE,
    // which is right only while no flags are written.
    EXPECT_EQ(target::FLAGS_END, getU32(withFlags.data() + target::VALUES_OFFSET));
    EXPECT_EQ(target::FLAG_USER_START_MENU, getU32(withFlags.data() + target::FLAGS));
    EXPECT_EQ(RECORD_OK, checkProductTarget(withFlags.data(), withFlags.size()));
}

TEST(CheckRecord, DispatchesByType) {
    struct Case { uint16_t type; int emptyPayload; };
    // With no bytes at all, RECORD_TOO_SHORT shows that a type has a check behind it. The registry
    // list is valid when empty, and types without a check pass, so RECORD_OK does not tell those
    // two apart.
    const Case cases[] = {
        {RECORD_APPEARANCE, RECORD_TOO_SHORT},     {RECORD_PANEL_IMAGES, RECORD_TOO_SHORT},
        {RECORD_BACKGROUND_BITMAP, RECORD_TOO_SHORT}, {RECORD_TITLE, RECORD_TOO_SHORT},
        {RECORD_ITEM_LIST, RECORD_TOO_SHORT},      {RECORD_PREVIEW, RECORD_TOO_SHORT},
        {RECORD_TITLE_STYLE, RECORD_TOO_SHORT},    {RECORD_LANGUAGE_BLOCK, RECORD_TOO_SHORT},
        {RECORD_UNINSTALLER, RECORD_TOO_SHORT},    {RECORD_SCREEN_SIZES, RECORD_TOO_SHORT},
        {RECORD_REGISTRY_LIST, RECORD_OK},         {RECORD_SOFTWARE_ENTRY, RECORD_TOO_SHORT},
        {0x1439, RECORD_OK},
        {END_RECORD, RECORD_OK},
    };
    // Gives the checks a real address to go with the size 0, so no row depends on how a null
    // pointer is treated.
    uint8_t none = 0;
    for (const Case& c : cases) EXPECT_EQ(c.emptyPayload, checkRecord(c.type, &none, 0)) << std::hex << c.type;
    for (const Case& c : cases) EXPECT_EQ(c.emptyPayload, checkAnyRecord(c.type, &none, 0)) << std::hex << c.type;
    // The runtime skips the record it does not read yet; the tool checks it.
    EXPECT_EQ(RECORD_OK, checkRecord(RECORD_PRODUCT_TARGET, &none, 0));
    EXPECT_EQ(RECORD_TOO_SHORT, checkAnyRecord(RECORD_PRODUCT_TARGET, &none, 0));
    Bytes block = sampleLanguageBlock();
    // A full record through the same dispatcher shows that pointer and size reach the check, which
    // the empty payloads cannot show.
    EXPECT_EQ(RECORD_OK, checkRecord(RECORD_LANGUAGE_BLOCK, block.data(), block.size()));
}
