// Text lookup in a LanguageBlock: the bounds of group and index, and the string walk.
#include "format/language_block.h"

#include <gtest/gtest.h>

#include "format/record_checks.h"
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tests/support/portable/language.h"

namespace {

// Group 6 is given a text and also flagged absent, so an empty answer for it can only come from
// the flag. Group 5 is the other way round: it is in the block, with a count of 0.
Bytes blockWithGroups() {
    LanguageBlockSpec desc;
    desc.productName = "Product";
    desc.defaultDirectory = "C:\\Product";
    addStandardTexts(desc, "Product Setup");
    desc.groups[0] = {"Welcome", "", "Body"};
    desc.groups[5] = {};                     // present, no texts
    desc.groups[6] = {"Finish"};
    desc.absentGroups = {false, false, false, false, false, false, true};   // group 6 left out
    return buildLanguageBlock(desc);
}

}  // namespace

TEST(GetBlockText, GroupAndIndexBounds) {
    const Bytes block = blockWithGroups();
    // getBlockText receives no block size, so it can only stay in bounds on a block that passed
    // this check.
    ASSERT_EQ(RECORD_OK, checkLanguageBlock(block.data(), block.size()));
    struct Case { const char* name; unsigned group, index; const char* text; };
    // The index is cut to 16 bits before it is compared with the count: 0x10000 becomes 0 and
    // finds the title, while unsigned(-1) becomes 0xFFFF, which is past 33 and finds nothing.
    const Case cases[] = {
        {"index 0 is the first string after the count", 7, 0, "Product Setup"},
        {"strings are skipped, not indexed by offset", 7, 31, "This file contains invalid data."},
        {"last of 33", 7, 32, "Data error in the following file:\n%s\n\nDo you want to continue anyway?"},
        {"index 33 of 33", 7, 33, ""},
        {"index 40 of 33", 7, 40, ""},
        {"index 0xFFFF", 7, 0xFFFF, ""},
        {"index taken as 16 bits: 0x10000 is 0", 7, 0x10000, "Product Setup"},
        {"index -1", 7, unsigned(-1), ""},
        {"empty string is skipped as one byte", 0, 2, "Body"},
        {"group 10", 10, 0, ""},
        {"group far beyond", 0xFFFFFFFF, 0, ""},
        {"absent group", 6, 0, ""},
        {"group never written", 9, 0, ""},
        {"present group with no texts", 5, 0, ""},
        {"button Next", 8, 1, "&Next >"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text, getBlockText(block.data(), c.group, c.index)) << c.name;
    // Compares addresses, not characters: a missing text is the shared emptyText itself.
    EXPECT_EQ(emptyText, getBlockText(block.data(), 7, 40));
}

TEST(GetBlockText, CountsAndStringFields) {
    const Bytes block = blockWithGroups();
    EXPECT_EQ(33u, textGroupCount(block.data(), 7));
    EXPECT_EQ(7u, textGroupCount(block.data(), 8));
    EXPECT_EQ(0u, textGroupCount(block.data(), 6));
    EXPECT_EQ(0u, textGroupCount(block.data(), 10));
    EXPECT_STREQ("Product", blockString(block.data(), lang::PRODUCT_NAME));
    EXPECT_STREQ("C:\\Product", blockString(block.data(), lang::DEFAULT_DIRECTORY));
    // A string field left out of the block gives a null pointer, unlike a missing group text, so
    // callers must test for it.
    EXPECT_EQ(nullptr, blockString(block.data(), lang::REGISTRY_KEY));
}
