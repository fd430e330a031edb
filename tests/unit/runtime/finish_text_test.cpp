// Command lines, quoting, association templates, RunOnce names, shortcut
// extensions and group lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/engine/finish_text.h"

namespace {

// A row with nullptr as expected text demands two things: the builder returns false, and it leaves
// an empty string behind.
struct CommandCase {
    const char* name;
    const char* program;
    const char* arguments;
    const char* expected;   // nullptr: does not fit
};

TEST(FinishText, CommandLinesQuoteSpacedPathsAndNeverCut) {
    // Long enough to overflow the 520 bytes used below: the quoted path takes 28 characters, the
    // space one and these 500, which makes 529 before the terminator.
    std::string longArgs(500, 'x');
    // The quotes are added only for a path that contains a space and does not start with a quote
    // already. Arguments are appended as they are, with their own quotes, and an empty text adds
    // no trailing space.
    const CommandCase cases[] = {
        {"short path alone", "C:\\PROG~1\\APP.EXE", nullptr, "C:\\PROG~1\\APP.EXE"},
        {"empty arguments add nothing", "C:\\A\\app.exe", "", "C:\\A\\app.exe"},
        {"arguments after one space", "C:\\A\\app.exe", "/x \"y z\"", "C:\\A\\app.exe /x \"y z\""},
        {"a path with a space is quoted", "C:\\Program Files\\A\\app.exe", "-q",
         "\"C:\\Program Files\\A\\app.exe\" -q"},
        {"an already quoted path stays", "\"C:\\P F\\a.exe\"", nullptr, "\"C:\\P F\\a.exe\""},
        {"too long is refused", "C:\\Program Files\\A\\app.exe", longArgs.c_str(), nullptr},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        char out[520];
        bool fits = buildCommandLine(out, sizeof out, c.program, c.arguments);
        EXPECT_EQ(fits, c.expected != nullptr);
        // A refused command must leave the buffer empty, so that a caller who overlooks the result
        // cannot start a shortened command.
        EXPECT_STREQ(out, c.expected ? c.expected : "");
    }
    char out[40];
    // The full command has 26 characters, which fit into 40 bytes; with the capacity of 20 used
    // further down, the same command is refused and the buffer emptied.
    EXPECT_TRUE(buildRegisterCommand(out, sizeof out, "C:\\A B\\x.dll"));
    EXPECT_STREQ(out, "regsvr32 /s \"C:\\A B\\x.dll\"");
    EXPECT_FALSE(buildRegisterCommand(out, 20, "C:\\A B\\x.dll"));
    EXPECT_STREQ(out, "");
}

TEST(FinishText, CopiesOfTheInstallerGetTheirCommandLines) {
    char out[200];
    // The number goes behind /B without a space, as the command-line parser wants it, and the last
    // argument decides whether /N is added.
    ASSERT_TRUE(buildAfterRestartCommand(out, sizeof out, "C:\\TEMP\\_inst1.exe", 2, true));
    EXPECT_STREQ(out, "C:\\TEMP\\_inst1.exe /B2 /DEL /N");
    ASSERT_TRUE(buildAfterRestartCommand(out, sizeof out, "C:\\My Temp\\_inst3.exe", 12, false));
    EXPECT_STREQ(out, "\"C:\\My Temp\\_inst3.exe\" /B12 /DEL");
    // The path behind /S is quoted even without a space in it, and the last text is appended
    // unchanged, so it brings its own leading space.
    ASSERT_TRUE(buildHandOverCommand(out, sizeof out, "C:\\My Temp\\_inst1.exe", "D:\\setup.exe", " /N"));
    EXPECT_STREQ(out, "\"C:\\My Temp\\_inst1.exe\" /S\"D:\\setup.exe\" /DEL /N");
    // This command needs 40 characters and a terminator, so 30 bytes cannot hold it.
    EXPECT_FALSE(buildHandOverCommand(out, 30, "C:\\TEMP\\_inst1.exe", "D:\\setup.exe", ""));
    EXPECT_STREQ(out, "");

    // The index is padded with zeros to three digits, which gives names of equal length that sort
    // in the order of their numbers.
    const std::pair<int, const char*> names[] = {{0, "MirelLaunch000"}, {1, "MirelLaunch001"}, {99, "MirelLaunch099"}};
    for (const auto& n : names) {
        char name[RUN_ONCE_NAME_CAPACITY];
        formatRunOnceName(name, n.first);
        EXPECT_STREQ(name, n.second);
    }
}

TEST(FinishText, AssociationTemplatesAreCutAtTheirPlaceholder) {
    // The cut removes the quote in front of the placeholder as well, and everything behind it,
    // such as "/extra". In the last row the bare %1 stays and the cut falls at the quoted one; a
    // command without a placeholder is left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"\"C:\\t\\rec.exe\" \"%1\" /extra", "\"C:\\t\\rec.exe\" "},
        {"notepad.exe %1 /p", "notepad.exe "},
        {"viewer.exe", "viewer.exe"},
        {"a.exe %1 \"%1\"", "a.exe %1 "},
    };
    for (const auto& c : cases) {
        char command[100];
        // The template is cut in place, so each literal is first copied into a writable buffer.
        strcpy(command, c.first);
        cutAtPlaceholder(command);
        EXPECT_STREQ(command, c.second) << c.first;
    }
    // The extension runs from the last dot to the end of the path, and a path without any dot
    // yields just ".".
    EXPECT_STREQ(documentExtension("C:\\A\\read.me.txt"), ".txt");
    EXPECT_STREQ(documentExtension("C:\\A\\README"), ".");
    EXPECT_STREQ(documentExtension("C:\\A.B\\README"), ".B\\README") << "the last dot of the whole path";
}

TEST(FinishText, TheShellsExtensionReplacesOnlyAnEqualOrShorterOne) {
    // ".pif" and ".ab" fit in the place of ".lnk", while ".longer" would need more room than the
    // name has and is refused. A name without an extension gains none, and the dot in the folder
    // "D.x" is not taken for one.
    const struct { const char* name; const char* saved; const char* expected; } cases[] = {
        {"Tool.lnk", "C:\\D\\Tool.pif", "Tool.pif"},
        {"Tool.lnk", "C:\\D\\Tool.ab", "Tool.ab"},
        {"Tool.lnk", "C:\\D\\Tool.longer", "Tool.lnk"},
        {"Tool", "C:\\D\\Tool.lnk", "Tool"},
        {"Tool.lnk", "C:\\D.x\\Tool", "Tool.lnk"},
    };
    for (const auto& c : cases) {
        char name[40];
        strcpy(name, c.name);
        adoptSavedExtension(name, c.saved);
        EXPECT_STREQ(name, c.expected) << c.saved;
    }
}

// Walks a list the way a caller does: the cursor keeps the position between calls, and each group
// is copied out before the next call overwrites the shared buffer.
std::vector<std::string> groups(const char* list) {
    std::vector<std::string> out;
    GroupCursor cursor = {list, false};
    char group[260];
    while (nextGroup(cursor, group, sizeof group)) out.push_back(group);
    return out;
}

TEST(FinishText, GroupLists) {
    using List = std::vector<std::string>;
    EXPECT_EQ(groups("Tools;#Startup#"), (List{"Tools", "#Startup#"}));
    EXPECT_EQ(groups("Company\\Product;"), (List{"Company\\Product"})) << "a final ';' makes no empty group";
    EXPECT_EQ(groups(""), (List{""})) << "an empty list is the Programs folder itself";
    EXPECT_EQ(groups("A;;B"), (List{"A"})) << "an empty text after ';' ends the list";
    // The depth is the number of backslashes in the group, so "Company\Product" gives 1 and a
    // single name gives 0.
    EXPECT_EQ(groupDepth("Company\\Product", false), 1);
    EXPECT_EQ(groupDepth("Tools", false), 0);
    EXPECT_EQ(groupDepth("#Startup#", true), 0);
}

}  // namespace
