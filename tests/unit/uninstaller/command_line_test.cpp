// The uninstaller's switches, and the hand-over line its temporary copy gets.
#include <gtest/gtest.h>

#include "uninstaller/command_line.h"

namespace {

TEST(UninstallerCommandLine, Switches) {
    struct Case { const char* line; bool ok, quiet, finish; uint32_t pid; const char* path; };
    // Switches start with / or -, ignore case and count only as whole words: /Qx is not /Q.
    // Unknown ones are skipped, but /_FINISH needs both a process number and a path after it.
    const Case cases[] = {
        {"", true, false, false, 0, ""},
        {"/Q", true, true, false, 0, ""},
        {"-quiet", true, true, false, 0, ""},
        {"/q /unknown", true, true, false, 0, ""},
        {"/Qx", true, false, false, 0, ""},
        {"/_FINISH 1234 \"C:\\Program Files\\P\\Uninstal.exe\" /Q", true, true, true, 1234, "C:\\Program Files\\P\\Uninstal.exe"},
        {"/_finish 12", false, false, true, 12, ""},
        {"/_FINISH x12 C:\\a", false, false, true, 0, ""},
        {"/_FINISH", false, false, true, 0, ""},
    };
    for (const Case& c : cases) {
        UninstallerArguments a;
        EXPECT_EQ(c.ok, parseUninstallerArguments(c.line, a)) << c.line;
        // A refused line leaves nothing to rely on in the arguments, so the other columns are not
        // compared.
        if (!c.ok) continue;
        EXPECT_EQ(c.quiet, a.quiet) << c.line;
        EXPECT_EQ(c.finish, a.finish) << c.line;
        EXPECT_EQ(c.pid, a.waitForProcess) << c.line;
        EXPECT_STREQ(c.path, a.originalPath) << c.line;
    }
}

TEST(UninstallerCommandLine, HandOverLineReadsBack) {
    char line[300];
    // The remainder is 294967295, a nine-digit process number. The path has a blank, so the line
    // must quote it to read back as one path.
    ASSERT_TRUE(formatFinishArguments(line, sizeof line, 4294967295u % 400000000u, "C:\\P Q\\Uninstal.exe", true, true));
    UninstallerArguments a;
    ASSERT_TRUE(parseUninstallerArguments(line, a));
    EXPECT_TRUE(a.finish && a.quiet && a.restartPending);
    EXPECT_EQ(4294967295u % 400000000u, a.waitForProcess);
    EXPECT_STREQ("C:\\P Q\\Uninstal.exe", a.originalPath);
    // The path alone has 19 characters, so together with the switch and the number it cannot fit
    // in 20 bytes. The result is false, not a shortened line.
    EXPECT_FALSE(formatFinishArguments(line, 20, 1, "C:\\P Q\\Uninstal.exe", false, false));
    // A path cut to fit would name another file: refused.
    std::string longPath(300, 'a');
    EXPECT_FALSE(parseUninstallerArguments(("/_FINISH 1 " + longPath).c_str(), a));
}

}  // namespace
