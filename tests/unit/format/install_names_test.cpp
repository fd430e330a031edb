// The names an installation may create: the one rule the tool, the runtime
// and the uninstaller's log reader share.
#include <gtest/gtest.h>

#include <string>

#include "format/install_names.h"

namespace {

struct NameCase { const char* name; bool contained; bool plain; };
const NameCase nameCases[] = {
    {"a.txt", true, true},
    {"sub\\deeper\\a.txt", true, false},
    {"..\\evil.dll", false, false},
    {"sub\\..\\..\\evil.dll", false, false},
    {"sub/../../evil.dll", false, false},
    {"sub/a.txt", false, false},            // '/' is a separator to Windows, but never in the log
    {"..", false, false},
    {".", false, false},
    {"...", false, false},                  // trailing dots are dropped: the folder itself
    {". .", false, false},
    {"C:\\Windows\\evil.dll", false, false},
    {"C:evil.dll", false, false},           // relative to drive C's current folder
    {"\\evil.dll", false, false},
    {"\\\\server\\share\\x", false, false},
    {"a.txt:stream", false, false},
    {"sub\\\\a.txt", false, false},
    {"wild*.txt", false, false},
    {"what?", false, false},
    {"say \"hi\"", false, false},
    {"a<b>", false, false},
    {"tab\there", false, false},
    {"", false, false},
    {"..a.txt", true, true},                // dots inside a name are fine
    {" lead.txt", true, true},              // Windows keeps leading spaces
    {"dir.v2\\a", true, false},
    // Windows drops a trailing dot or space: installed as another name, so
    // the uninstaller's log would name a file that is not there.
    {"name.", false, false},
    {"name ", false, false},
    {"dir.\\a.txt", false, false},
    {"dir \\a.txt", false, false},
    // Device names, in every folder and with any extension.
    {"CON\\x.txt", false, false},
    {"aux.txt", false, false},
    {"nul", false, false},
    {"Nul.tar.gz", false, false},
    {"com1", false, false},
    {"LPT9.log", false, false},
    {"com\xB9", false, false},
    {"COM\xC2\xB9.txt", false, false},   // UTF-8 superscripts
    {"lpt\xC2\xB3", false, false},
    {"COM\xC3\xB9", true, true},
    {"prn .txt", false, false},
    {"conout$", false, false},
    {"sub\\con", false, false},
    {"console.txt", true, true},
    {"com10", true, true},
    {"auxiliary", true, true},
    {"lpt", true, true},
};

TEST(InstallNames, NamesThatWouldLeaveTheirFolderOrChangeAreRefused) {
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.contained, isContainedPath(c.name, false));
        EXPECT_EQ(c.plain, isPlainFileName(c.name, false));
        EXPECT_EQ(c.plain, isInstallComponent(c.name, std::string(c.name).size()));
    }
}

TEST(InstallNames, AFinalBackslashOnlyWhereAFolderIsMeant) {
    EXPECT_TRUE(isContainedPath("sub\\", true));
    EXPECT_TRUE(isContainedPath("sub\\deeper\\", true));
    EXPECT_FALSE(isContainedPath("sub\\", false));
    EXPECT_FALSE(isContainedPath("\\", true));
    EXPECT_FALSE(isContainedPath("sub\\\\", true));
    EXPECT_FALSE(isContainedPath("..\\", true));
    EXPECT_TRUE(isPlainFileName("", true));
    EXPECT_FALSE(isPlainFileName("", false));
    // A component is measured, not read to a terminator.
    EXPECT_TRUE(isInstallComponent("a.txt\\rest", 5));
    EXPECT_FALSE(isInstallComponent("a.\\rest", 2));
}

}  // namespace
