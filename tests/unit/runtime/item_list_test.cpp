// Walking item entries and reading their strings never leaves the entry.
#include <gtest/gtest.h>

#include "format/byte_order.h"
#include "format/writer/package_writer.h"
#include "runtime/engine/item_list.h"

namespace {

Bytes twoItems() {
    ItemSpec a;
    // These flags put a version block and a times block in front of the strings. The second item
    // has neither, so the two together show that the start of the strings follows from the flags.
    a.flags = ITEM_CHECK_VERSION | ITEM_SET_TIMES;
    a.versionMS = 0x00020000;
    a.versionLS = 0x00000001;
    a.languageId = 0x04070000 | 0x0407;
    for (int i = 0; i < 6; ++i) a.times[i] = 100 + i;
    // Strings are found by counting from the start, so unused ones must still be present as empty
    // texts: "Desk" is number 5 and "-x" number 8.
    a.strings = {"sub\\a.txt", "Group", "", "", "", "Desk", "", "", "-x"};
    ItemSpec b;
    b.destinationKind = DEST_CUSTOM;
    b.strings = {"b.dll", "", "", "", "", "", "", "", "", "#Windows#\\Custom"};
    return buildItemList({a, b});
}

TEST(ItemList, WalksEntriesAndReadsStringsAfterTheOptionalBlocks) {
    Bytes list = twoItems();
    const uint8_t* end = list.data() + list.size();
    // The entries begin after the first four bytes of the list.
    const uint8_t* first = list.data() + 4;
    EXPECT_STREQ(itemString(first, ITEM_FILE_NAME), "sub\\a.txt");
    EXPECT_STREQ(itemString(first, ITEM_DESKTOP_SHORTCUT_NAME), "Desk");
    EXPECT_STREQ(itemString(first, ITEM_RUN_ARGUMENTS), "-x");
    // This entry ends after string 8, so asking for string 9 must not run on into the next entry.
    EXPECT_STREQ(itemString(first, ITEM_CUSTOM_FOLDER), "") << "only DEST_CUSTOM entries have string 9";
    ItemVersion v = itemVersion(first);
    EXPECT_EQ(v.ms, 0x00020000u);
    EXPECT_EQ(v.ls, 1u);
    EXPECT_EQ(v.language, 0x0407);
    uint32_t times[6];
    ASSERT_TRUE(itemFileTimes(first, times));
    EXPECT_EQ(times[0], 100u);
    EXPECT_EQ(times[5], 105u);

    const uint8_t* second = nextItem(first, end);
    ASSERT_LT(second, end);
    EXPECT_STREQ(itemString(second, ITEM_FILE_NAME), "b.dll");
    EXPECT_STREQ(itemString(second, ITEM_CUSTOM_FOLDER), "#Windows#\\Custom");
    // Without the times flag the call reports false, and the version of such an entry reads as 0.
    EXPECT_FALSE(itemFileTimes(second, times));
    EXPECT_EQ(itemVersion(second).ms, 0u);
    // The step from the last entry lands exactly on the end, which is what stops a loop over the
    // list.
    EXPECT_EQ(nextItem(second, end), end);
}

TEST(ItemList, DamagedSizesStopTheWalkAndMissingStringsReadEmpty) {
    Bytes list = twoItems();
    const uint8_t* first = list.data() + 4;
    const uint8_t* end = list.data() + list.size();
    // The sizes are damaged in a copy, because the intact list is needed again below.
    Bytes copy = list;
    uint8_t* entry = copy.data() + 4;
    const uint8_t* copyEnd = copy.data() + copy.size();
    // The first two bytes of an entry are its size, and the step to the next entry depends on it.
    // A size that cannot be right leads to the end of the list, so a walk neither leaves the
    // buffer nor lands inside an entry.
    putU16(entry, 0xFFFF);   // larger than the list
    EXPECT_EQ(nextItem(entry, copyEnd), copyEnd);
    putU16(entry, 3);        // smaller than the fixed part
    EXPECT_EQ(nextItem(entry, copyEnd), copyEnd);
    EXPECT_EQ(nextItem(end, end), end);
    // An entry cut right after its file name: the later strings are empty.
    Bytes cut(first, first + getU16(first));
    // The size of an entry that ends with its file name: everything in front of the strings, the
    // nine characters of the name and its terminator.
    size_t nameEnd = itemStringsStart(getU32(first + item::FLAGS)) + strlen("sub\\a.txt") + 1;
    // Only the size field changes and the later strings are still in memory, so they read as empty
    // only if the reader goes by the size.
    putU16(cut.data(), uint16_t(nameEnd));
    EXPECT_STREQ(itemString(cut.data(), ITEM_FILE_NAME), "sub\\a.txt");
    EXPECT_STREQ(itemString(cut.data(), ITEM_GROUP_LIST), "");
    // A negative index also gives an empty string.
    EXPECT_STREQ(itemString(cut.data(), -1), "");
}

}  // namespace
