// The font's full name comes from its last Macintosh full-name record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/base/font_name.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fonts store their numbers with the high byte first, so 0x1234 is written as 0x12, 0x34 on any
// machine.
void be16(Bytes& b, unsigned v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
void be32(Bytes& b, uint32_t v) { be16(b, v >> 16); be16(b, v & 0xFFFF); }

struct NameRecord { unsigned platform, nameId; std::string text; };

// An sfnt with `before` dummy tables ahead of its 'name' table.
Bytes makeFont(const std::vector<NameRecord>& records, unsigned before = 1) {
    unsigned tables = before + 1;
    // The header takes 12 bytes and each directory entry 16. With one dummy table there are two
    // entries, so the name table starts at 12 + 32 = 44, directly after the directory.
    uint32_t nameOffset = 12 + 16 * tables;
    Bytes f;
    be32(f, 0x00010000);
    be16(f, tables);
    be16(f, 0); be16(f, 0); be16(f, 0);
    for (unsigned i = 0; i < before; ++i) {
        f.insert(f.end(), {'h', 'e', 'a', 'd'});
        be32(f, 0); be32(f, 0); be32(f, 0);
    }
    f.insert(f.end(), {'n', 'a', 'm', 'e'});
    // These are checksum, offset and length. Checksum and length are left 0, so the names are
    // found only by a reader that does not depend on them.
    be32(f, 0); be32(f, nameOffset); be32(f, 0);
    be16(f, 0);
    be16(f, unsigned(records.size()));
    // The strings start behind the 6-byte table header and the 12-byte records, counted from the
    // start of the name table: 42 for three records.
    be16(f, unsigned(6 + 12 * records.size()));
    unsigned at = 0;
    for (const NameRecord& r : records) {
        be16(f, r.platform); be16(f, 0); be16(f, 0); be16(f, r.nameId);
        be16(f, unsigned(r.text.size())); be16(f, at);
        // Each record points to its string by its distance from the start of the string area, so
        // the sum of the earlier lengths is carried along.
        at += unsigned(r.text.size());
    }
    for (const NameRecord& r : records) f.insert(f.end(), r.text.begin(), r.text.end());
    return f;
}

int readBytes(void* context, uint32_t offset, uint8_t* buffer, uint32_t n) {
    const Bytes& f = *static_cast<const Bytes*>(context);
    // The offset is checked first, because the subtraction after it would wrap around for an
    // offset behind the end. A nonzero result reports the failed read.
    if (offset > f.size() || n > f.size() - offset) return 1;
    memcpy(buffer, f.data() + offset, n);
    return 0;
}

std::string nameOf(const Bytes& font) {
    char name[FONT_NAME_CAPACITY];
    // The filling makes sure that an empty result comes from a terminator the reader wrote, not
    // from memory that happened to be zero.
    memset(name, 'x', sizeof name);
    readFontNameWith(readBytes, const_cast<Bytes*>(&font), name);
    return name;
}

TEST(FontName, LastMacintoshFullNameWins) {
    // The Windows text contains a zero byte, so its length is given explicitly; a plain literal
    // would end before the "W".
    EXPECT_EQ(nameOf(makeFont({{3, 4, std::string("\0W", 2)}, {1, 1, "Family"}, {1, 4, "Pavo Sans"}})), "Pavo Sans");
    EXPECT_EQ(nameOf(makeFont({{1, 4, "English"}, {1, 4, "Deutsch"}})), "Deutsch");
    EXPECT_EQ(nameOf(makeFont({{3, 4, std::string("\0W\0i", 4)}})), "") << "Windows records only";
    EXPECT_EQ(nameOf(makeFont({})), "");
}

TEST(FontName, DirectoryLimitTruncationAndShortFiles) {
    // With 39 dummies the name table is the 40th entry, the last one that is looked at.
    EXPECT_EQ(nameOf(makeFont({{1, 4, "Fortieth"}}, 39)), "Fortieth");
    EXPECT_EQ(nameOf(makeFont({{1, 4, "Late"}}, 40)), "") << "the 41st entry is not read";
    std::string longName(700, 'N');
    EXPECT_EQ(nameOf(makeFont({{1, 4, longName}})), std::string(519, 'N'));
    Bytes font = makeFont({{1, 4, "Cut"}});
    font.resize(font.size() - 1);   // the string runs past the end
    EXPECT_EQ(nameOf(font), "");
    // Five bytes do not even fill the 12-byte header, so the first read already fails and the name
    // must still be terminated.
    EXPECT_EQ(nameOf(Bytes(5, 0)), "");
}

TEST(FontName, RegistryValueNameEndsInTrueType) {
    char value[32];
    ASSERT_TRUE(fontValueName(value, sizeof value, "Pavo Sans"));
    EXPECT_STREQ(value, "Pavo Sans (TrueType)");
    // The suffix takes 11 characters with its space and the terminator one byte, which leaves four
    // of the 16 bytes for the name.
    ASSERT_TRUE(fontValueName(value, 16, "A very long font name"));
    EXPECT_STREQ(value, "A ve (TrueType)") << "the name is cut, the suffix kept";
    // An empty name is refused, since the value would consist of the suffix alone.
    EXPECT_FALSE(fontValueName(value, sizeof value, ""));
}

}  // namespace
