// The pages' portable decisions: the shortened path of the progress page, the
// directory page's figures and the finish page's offers.
#include <gtest/gtest.h>
#include <string>

#include "format/records.h"
#include "runtime/engine/free_space.h"
#include "runtime/wizard/pages/page_logic.h"

namespace {

std::string shortened(const char* path, size_t limit = 30) {
    char buffer[300];
    snprintf(buffer, sizeof buffer, "%s", path);
    shortenPath(buffer, limit);
    return buffer;
}

TEST(ShortenPath, Cases) {
    struct Case { const char* path; const char* expected; } cases[] = {
        {"C:\\Program Files\\Product\\Sub\\file.txt", "C:\\Program Files\\...\\file.txt"},
        // exactly the limit: whole
        {"C:\\Program Files\\Product\\a.tx", "C:\\Program Files\\Product\\a.tx"},
        // the folder part is shorter than 4 characters
        {"C:\\ab\\file-with-a-very-long-name.txt", "C:\\ab\\file-with-a-very-long-name.txt"},
        // no backslash at all
        {"file-with-a-very-very-long-name.txt", "file-with-a-very-very-long-name.txt"},
        // no folder leaves room: everything after the first level goes
        {"C:\\Program Files\\Product\\a-rather-long-file-name.txt", "C:\\...\\a-rather-long-file-name.txt"},
        // the deepest cut that keeps the result under the limit
        {"C:\\A\\B\\CCCCCCCC\\DDDDDDDD\\EEEE\\f.txt", "C:\\A\\B\\CCCCCCCC\\...\\f.txt"},
        // a network path keeps its server
        {"\\\\server\\share\\folder\\sub\\deeper\\file.txt", "\\\\server\\share\\...\\file.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortened(c.path), c.expected) << c.path;
}

TEST(ShortenPath, NeverLongerThanItWas) {
    std::string path = "C:";
    for (int i = 0; i < 40; ++i) {
        path += "\\d" + std::to_string(i);
        std::string out = shortened(path.c_str(), 12);
        EXPECT_LE(out.size(), path.size());
        EXPECT_EQ(out.substr(0, 2), "C:");
    }
}

TEST(SpaceFigures, AvailableAndNeeded) {
    EXPECT_EQ(availableMb(-1), 0u);
    EXPECT_EQ(availableMb(-2), 4u << 20);
    EXPECT_EQ(availableMb(0), 0u);
    EXPECT_EQ(availableMb(1), 1u);
    EXPECT_EQ(availableMb(1024), 1u);
    EXPECT_EQ(availableMb(1025), 2u);
    EXPECT_EQ(availableMb(0x7FFFFFFF), 2097152u);
    EXPECT_EQ(neededMb(0), 0u);
    EXPECT_EQ(neededMb(1), 1u);
    EXPECT_EQ(neededMb(1 << 20), 1u);
    EXPECT_EQ(neededMb((1 << 20) + 1), 2u);
    // more than 4 GB of files still counts
    EXPECT_EQ(neededMb(uint64_t(5) << 30), 5120u);
    // a 1-byte file on 4 KB clusters takes 4,096 bytes; an empty one none
    EXPECT_EQ(roundUpToCluster(1, 4096), 4096u);
    EXPECT_EQ(roundUpToCluster(0, 4096), 0u);
}

TEST(FinishOffer, Table) {
    const uint8_t both = OPTION_VIEW_BUTTON | OPTION_LAUNCH_CHECKBOX;
    struct Case {
        const char* name; uint8_t options; bool restart, viewCaption, launchCaption, viewIntro;
        bool view, launch, moveUp;
    } cases[] = {
        {"both offered", both, false, true, true, true, true, true, false},
        {"restart hides the check box", both, true, true, true, true, true, false, false},
        {"no view caption: the check box moves up", both, false, false, true, false, false, true, true},
        {"a view introduction keeps it in place", both, false, false, true, true, false, true, false},
        {"view bit clear", OPTION_LAUNCH_CHECKBOX, false, true, true, false, false, true, true},
        {"launch bit clear", OPTION_VIEW_BUTTON, false, true, true, false, true, false, false},
        {"no launch caption", both, false, true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        FinishOffer o = finishOffer(c.options, c.restart, c.viewCaption, c.launchCaption, c.viewIntro);
        EXPECT_EQ(o.view, c.view) << c.name;
        EXPECT_EQ(o.launch, c.launch) << c.name;
        EXPECT_EQ(o.moveUp, c.moveUp) << c.name;
    }
}

TEST(TrimSpaces, BothEnds) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"C:\\App   ", "C:\\App"}, {"  C:\\App", "C:\\App"}, {"C:\\My App", "C:\\My App"}, {"   ", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%s", c.in);
        trimSpaces(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

}  // namespace
