// Path variable expansion over a fixed set of machine values.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "runtime/package/path_variables.h"

namespace {

// Handed to testValue through the untyped context pointer, so a test can make one variable
// unavailable without global state.
struct Machine {
    bool programFilesMissing = false;
};

// Stands in for the machine when the expander asks for a variable. Some values end in a backslash
// and some do not, so the table shows that the joint with the following text gets exactly one.
bool testValue(void* context, PathVariable variable, char* value, size_t capacity) {
    const Machine& m = *static_cast<Machine*>(context);
    const char* text = "";
    switch (variable) {
    case VAR_WINDOWS: text = "C:\\WINDOWS"; break;
    case VAR_SYSTEM: text = "C:\\WINDOWS\\SYSTEM\\"; break;
    case VAR_PROGRAM_FILES:
        // False means that the value cannot be had, which is different from an empty value
        // returned with true.
        if (m.programFilesMissing) return false;
        text = "C:\\Program Files";
        break;
    case VAR_COMMON_FILES: text = "C:\\"; break;
    case VAR_INSTALL_DIR: text = "C:\\Prog\\App\\"; break;
    case VAR_SOURCE_DIR: text = "D:"; break;
    case VAR_DATE: text = "20240131"; break;
    default: break;
    }
    snprintf(value, capacity, "%s", text);
    return true;
}

// The machine is taken by value, so the context pointer refers to this call's own copy.
std::string expand(const char* src, Machine machine = Machine(), size_t dstSize = 260) {
    // One byte more than dstSize is allocated and filled with 'Z' as a guard that the expander
    // must not touch.
    std::vector<char> work(PATH_WORK_CAPACITY), dst(dstSize + 1, 'Z');
    size_t n = expandPathVariablesWith(dst.data(), src, dstSize, work.data(), work.size(), testValue, &machine);
    EXPECT_EQ(dst[dstSize], 'Z') << "wrote past dstSize";
    // The returned length is that of the text in the work buffer, which may be longer than what
    // was copied to dst.
    EXPECT_EQ(n, strlen(work.data()));
    return std::string(dst.data());
}

// Names match without regard to case. A closed pair with an unknown name disappears, while a '#'
// without a partner stays: in "#a#b#c" the pair "#a#" goes and "b#c" is left.
TEST(PathVariables, Table) {
    struct Case { const char* src; const char* expected; } cases[] = {
        {"#Windows#\\Sys", "C:\\WINDOWS\\Sys"},
        {"#InstallDir#", "C:\\Prog\\App"},
        {"#windows#", "C:\\WINDOWS"},
        {"#SYSTEM#\\x", "C:\\WINDOWS\\SYSTEM\\x"},
        {"#CommonFiles#x", "C:\\x"},   // a drive root keeps its backslash
        {"#SourceDir#\\readme.txt", "D:\\readme.txt"},
        {"log#Date#.txt", "log20240131.txt"},
        {"100#", "100#"},
        {"#abc", "#abc"},
        {"a#xyz#b", "ab"},
        {"##", ""},
        {"#a#b#c", "b#c"},
        {"", ""},
        {"#Program Files#\\X", "C:\\Program Files\\X"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand(c.src), c.expected) << c.src;
}

// A known variable without a value keeps its token in the result, unlike an unknown name, which is
// dropped.
TEST(PathVariables, MissingRegistryValueKeepsTheToken) {
    Machine m;
    m.programFilesMissing = true;
    EXPECT_EQ(expand("#Program Files#\\X", m), "#Program Files#\\X");
}

TEST(PathVariables, CutToTheDestinationButFullLengthReturned) {
    std::vector<char> work(PATH_WORK_CAPACITY);
    char dst[8];
    Machine m;
    // Eight bytes hold seven characters and the terminator, while the return value is the full 14,
    // so a caller can detect the cut.
    size_t n = expandPathVariablesWith(dst, "#Windows#\\Sys", sizeof dst, work.data(), work.size(), testValue, &m);
    EXPECT_EQ(n, strlen("C:\\WINDOWS\\Sys"));
    EXPECT_STREQ(dst, "C:\\WIND");
    // With no destination and size 0 the call just measures: "C:\WINDOWS" has 10 characters.
    EXPECT_EQ(expandPathVariablesWith(nullptr, "#Windows#", 0, work.data(), work.size(), testValue, &m), 10u);
}

TEST(PathVariables, InPlaceAndLongerThanTheWorkBuffer) {
    char buffer[260] = "#Windows#\\#InstallDir#";
    std::vector<char> work(PATH_WORK_CAPACITY);
    Machine m;
    // Source and destination are the same buffer, so the source must be read to its end before the
    // result is copied over it.
    expandPathVariablesWith(buffer, buffer, sizeof buffer, work.data(), work.size(), testValue, &m);
    EXPECT_STREQ(buffer, "C:\\WINDOWS\\C:\\Prog\\App");

    std::string many;
    for (int i = 0; i < 10000; ++i) many += "#Windows#";
    std::vector<char> small(64);
    // Counting goes on after the work buffer is full: 10000 values of 10 characters are reported,
    // though 63 and the terminator are stored.
    size_t n = expandPathVariablesWith(nullptr, many.c_str(), 0, small.data(), small.size(), testValue, &m);
    EXPECT_EQ(n, 10000u * 10);
    EXPECT_EQ(strlen(small.data()), 63u);
}

TEST(Backslashes, AppendAndStrip) {
    // A three-character text keeps its backslash when stripped, as a drive root must, and "ab\"
    // shows that this holds without a colon too. Empty text stays empty, so it does not turn into
    // the root folder.
    struct Case { const char* text; const char* appended; const char* stripped; } cases[] = {
        {"", "", ""},
        {"C:\\", "C:\\", "C:\\"},
        {"C:\\a", "C:\\a\\", "C:\\a"},
        {"C:\\a\\", "C:\\a\\", "C:\\a"},
        {"ab\\", "ab\\", "ab\\"},
    };
    for (const Case& c : cases) {
        char a[16], s[16];
        snprintf(a, sizeof a, "%s", c.text);
        snprintf(s, sizeof s, "%s", c.text);
        appendBackslash(a, sizeof a);
        stripBackslash(s);
        EXPECT_STREQ(a, c.appended) << c.text;
        EXPECT_STREQ(s, c.stripped) << c.text;
    }
    char full[4] = "abc";   // no room for the backslash
    appendBackslash(full, sizeof full);
    EXPECT_STREQ(full, "abc");
}

}  // namespace
