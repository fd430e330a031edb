// The "xyz" placeholder line of a deletion becomes a NUL line, and only it.
#include <gtest/gtest.h>

#include <string>

#include "runtime/base/wininit_text.h"

namespace {

std::string mark(std::string text, const char* source, bool expected = true) {
    EXPECT_EQ(markDeletionEntry(reinterpret_cast<uint8_t*>(&text[0]), text.size(), source), expected) << text;
    return text;
}

TEST(WininitText, PlaceholderKeyBecomesNul) {
    EXPECT_EQ(mark("[Rename]\r\nNUL=C:\\OLD.EXE\r\nxyz=C:\\TEMP\\INST~1.EXE\r\n", "C:\\TEMP\\INST~1.EXE"),
              "[Rename]\r\nNUL=C:\\OLD.EXE\r\nNUL=C:\\TEMP\\INST~1.EXE\r\n");
    EXPECT_EQ(mark("[Rename]\r\nxyz=c:\\a.exe", "C:\\A.EXE"), "[Rename]\r\nNUL=c:\\a.exe") << "no newline at the end";
}

TEST(WininitText, OtherLinesStayAsTheyAre) {
    mark("[Rename]\r\nxyz=C:\\A.EXE.BAK\r\n", "C:\\A.EXE", false);   // a longer path
    mark("[Rename]\r\nabcxyz=C:\\A.EXE\r\n", "C:\\A.EXE", false);    // the key only ends in xyz
    mark("[Rename]\r\nC:\\T=C:\\A.EXE\r\n", "C:\\A.EXE", false);
    mark("xyz", "C:\\A.EXE", false);
    mark("", "", false);
}

}  // namespace
