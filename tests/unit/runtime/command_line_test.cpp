// The switches, one row a command line.
#include <gtest/gtest.h>
#include <string>
#include "runtime/startup/command_line.h"

namespace {

struct LineCase {
    // Shown through SCOPED_TRACE, so that a failing check names its row.
    const char* name;
    const char* text;
    // The number expected after /B, or 0 when the switch is missing or has no digit directly
    // behind it.
    int afterRestart;
    bool temporaryCopy, noLaunch, ignoreErrors, forceWizard;
    const char* packagePath;   // nullptr: /S not given
};

// Each row pins one parsing rule. "/B123" takes the two digits 12 and skips the 3, while "/B 3"
// finds no digit directly after the letter and stays 0. /R counts only when it stands alone: both
// "/RX" and "/R/V" leave ignoreErrors false, although the /V glued to it is still read. A word
// without a slash or dash, as in "setup /V", ends the parsing, so the /V behind it has no effect.
const LineCase cases[] = {
    {"missing text", nullptr, 0, false, false, false, false, nullptr},
    {"empty text", "", 0, false, false, false, false, nullptr},
    {"lower case as upper", "/b3 /del", 3, true, false, false, false, nullptr},
    {"upper case", "/B3 /DEL", 3, true, false, false, false, nullptr},
    {"digits must follow the letter", "/B 3", 0, false, false, false, false, nullptr},
    {"at most two digits", "/B123", 12, false, false, false, false, nullptr},
    {"glued switches", "/B2/DEL", 2, true, false, false, false, nullptr},
    {"glued characters ignored", "/DELETE", 0, true, false, false, false, nullptr},
    {"R alone", "/R", 0, false, false, true, false, nullptr},
    {"R followed by a letter", "/RX", 0, false, false, false, false, nullptr},
    {"R glued to V", "/R/V", 0, false, false, false, true, nullptr},
    {"dash switches", "-n -v", 0, false, true, false, true, nullptr},
    {"quoted path then DEL", "/S\"C:\\My Files\\setup.exe\" /DEL", 0, true, false, false, false,
     "C:\\My Files\\setup.exe"},
    {"space then plain path", "/S C:\\setup.exe /N", 0, false, true, false, false, "C:\\setup.exe"},
    {"unterminated quote", "/S\"C:\\a b", 0, false, false, false, false, "C:\\a b"},
    {"parsing stops at a word", "setup /V", 0, false, false, false, false, nullptr},
    {"unknown letters ignored", "/K /Z /V", 0, false, false, false, true, nullptr},
    {"lone slash", "/", 0, false, false, false, false, nullptr},
};

TEST(CommandLine, Switches) {
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row keeps a switch set by one row from making the next one pass.
        CommandLine line;
        parseCommandLine(c.text, line);
        EXPECT_EQ(line.afterRestartLanguage, c.afterRestart);
        EXPECT_EQ(line.isTemporaryCopy, c.temporaryCopy);
        EXPECT_EQ(line.noLaunchAtEnd, c.noLaunch);
        EXPECT_EQ(line.ignoreDataErrors, c.ignoreErrors);
        EXPECT_EQ(line.forceWizard, c.forceWizard);
        EXPECT_EQ(line.packagePathGiven, c.packagePath != nullptr);
        // Compared only where a path is expected; the rows with nullptr have nothing to compare
        // with and rely on packagePathGiven alone.
        if (c.packagePath) EXPECT_STREQ(line.packagePath, c.packagePath);
    }
}

TEST(CommandLine, LongPathIsCutTo259Characters) {
    // The path is longer than what is kept, and the /V behind it shows that the rest of the path
    // is skipped as part of it, not read as further switches.
    std::string text = "/S " + std::string(400, 'a') + " /V";
    CommandLine line;
    parseCommandLine(text.c_str(), line);
    EXPECT_EQ(std::string(line.packagePath), std::string(259, 'a'));
    EXPECT_TRUE(line.forceWizard);
}

// The deployment switches beside the others: none changes what an existing
// switch means.
struct DeploymentCase {
    // Shown through SCOPED_TRACE when a check of this row fails.
    const char* name;
    const char* text;
    // destinationGiven is kept apart from the destination text because "/D=" with nothing behind
    // it counts as given and yet leaves the text empty.
    bool unattended, destinationGiven;
    const char* destination;
    const char* log;
    bool temporaryCopy, forceWizard;
    const char* packagePath;   // nullptr: /S not given
};

// The quoting rows follow the usual Windows argument rules. In the row with backslashes before a
// quote, the two backslashes give one and the quote then closes the argument, so the destination
// ends in a single backslash and /V is still seen. A single backslash before a quote gives a
// literal quote instead, and a doubled quote inside quotes gives one quote. /D and /L need their
// "=" to take a value, whereas everything glued to /S is its path, which is why "/SILENT" yields
// "ILENT".
const DeploymentCase deploymentCases[] = {
    {"Q alone", "/Q", true, false, "", "", false, false, nullptr},
    {"Q glued as a word", "/quiet /V", true, false, "", "", false, true, nullptr},
    {"quoted destination with spaces", "/Q /D=\"C:\\Program Files\\My App\" /V", true, true,
     "C:\\Program Files\\My App", "", false, true, nullptr},
    {"plain destination ends at a space", "/D=C:\\Apps\\X /Q", true, true, "C:\\Apps\\X", "", false, false, nullptr},
    {"variables are not expanded", "/D=#Windows#\\x", false, true, "#Windows#\\x", "", false, false, nullptr},
    {"empty destination is given and empty", "/D= /Q", true, true, "", "", false, false, nullptr},
    {"DEL still the temporary copy", "/DEL /D=C:\\X", false, true, "C:\\X", "", true, false, nullptr},
    {"D without = is not a destination", "/D C:\\X", false, false, "", "", false, false, nullptr},
    {"log path quoted", "/L=\"C:\\logs\\set up.log\" /Q", true, false, "", "C:\\logs\\set up.log", false, false, nullptr},
    {"L without = is ignored", "/L C:\\x.log /V", false, false, "", "", false, false, nullptr},
    {"S keeps the package path", "/S C:\\pkg.exe /Q /L=x.log", true, false, "", "x.log", false, false, "C:\\pkg.exe"},
    {"S glued to letters is still a path", "/SILENT", false, false, "", "", false, false, "ILENT"},
    // As deployment agents quote an argument with spaces: the switch quoted whole.
    {"destination quoted whole", "/Q \"/D=C:\\Apps A\\Widget Studio\" \"/L=C:\\log a.txt\"", true, true,
     "C:\\Apps A\\Widget Studio", "C:\\log a.txt", false, false, nullptr},
    {"quoted in the middle", "/D=C:\\Apps\" A\"\\x /V", false, true, "C:\\Apps A\\x", "", false, true, nullptr},
    {"tab between switches", "/Q\t/D=C:\\x", true, true, "C:\\x", "", false, false, nullptr},
    {"backslashes before a quote", "\"/D=C:\\a b\\\\\" /V", false, true, "C:\\a b\\", "", false, true, nullptr},
    {"escaped quote stays in the value", "/D=C:\\a\\\"b", false, true, "C:\\a\"b", "", false, false, nullptr},
    {"doubled quote inside quotes", "\"/L=a\"\"b\"", false, false, "", "a\"b", false, false, nullptr},
    {"package path quoted whole", "\"/S C:\\a b.exe\" /V", false, false, "", "", false, true, "C:\\a b.exe"},
    {"a quoted word that is no switch stops", "\"x\" /Q", false, false, "", "", false, false, nullptr},
};

TEST(CommandLine, DeploymentSwitches) {
    for (const DeploymentCase& c : deploymentCases) {
        SCOPED_TRACE(c.name);
        // The rows expect empty texts and false flags for switches they do not name, which relies
        // on starting from a fresh object.
        CommandLine line;
        parseCommandLine(c.text, line);
        EXPECT_EQ(line.unattended, c.unattended);
        EXPECT_EQ(line.destinationGiven, c.destinationGiven);
        EXPECT_STREQ(line.destination, c.destination);
        EXPECT_STREQ(line.logPath, c.log);
        EXPECT_EQ(line.isTemporaryCopy, c.temporaryCopy);
        EXPECT_EQ(line.forceWizard, c.forceWizard);
        // A nullptr in the row stands for "no /S", so this one comparison covers both the rows
        // with a package path and those without.
        EXPECT_EQ(line.packagePathGiven, c.packagePath != nullptr);
        if (c.packagePath) EXPECT_STREQ(line.packagePath, c.packagePath);
    }
}

// A destination or log path that does not fit is dropped, never used cut: a
// cut folder would install somewhere nobody asked for.
TEST(CommandLine, AssignedValuesThatDoNotFitAreDropped) {
    // Both values are too long, 300 and 259 characters, and /Q comes after them. That it is still
    // recognised shows that a dropped value is passed over to its end.
    std::string text = "/D=" + std::string(300, 'd') + " /L=" + std::string(259, 'l') + " /Q";
    CommandLine line;
    parseCommandLine(text.c_str(), line);
    // The flag stays set although the text was dropped, so a caller can tell a destination that
    // did not fit from one that was never given.
    EXPECT_TRUE(line.destinationGiven);
    EXPECT_STREQ(line.destination, "");
    EXPECT_STREQ(line.logPath, "");
    EXPECT_TRUE(line.logGiven);
    EXPECT_TRUE(line.unattended);
    // 258 characters is the longest value shown to be kept; the log path above, one character
    // longer, was dropped. The object is used again from here on, so each call must replace what
    // the one before it stored.
    parseCommandLine(("/D=" + std::string(258, 'd')).c_str(), line);
    EXPECT_EQ(std::string(line.destination), std::string(258, 'd'));
    // Quoted whole, the same bounds.
    parseCommandLine(("\"/D=" + std::string(258, 'd') + "\" \"/L=" + std::string(259, 'l') + "\"").c_str(), line);
    // The quotes around the whole switch do not count towards the length: 258 characters still fit
    // and 259 still do not.
    EXPECT_EQ(std::string(line.destination), std::string(258, 'd'));
    EXPECT_STREQ(line.logPath, "");
    // The line object still holds 258 characters from the previous call, so the empty text
    // expected next also proves that the old destination does not survive an overlong new one.
    parseCommandLine(("\"/D=" + std::string(2000, 'd') + "\" /Q").c_str(), line);
    EXPECT_STREQ(line.destination, "");
    EXPECT_TRUE(line.unattended);
}

}  // namespace

// /ALLUSERS and /CURRENTUSER: by the first letter, in any case, as every
// switch; the last one given wins.
TEST(CommandLine, ScopeSwitches) {
    // Only the first letter decides, so "/A" and "/c" work like the full words, and the letters
    // after it are skipped up to the next switch: "-AllUsers/Q" gives both the choice and the
    // quiet flag. In "/allusers /A /c" the choice is set three times and the last one, the current
    // user, stays.
    const struct { const char* text; unsigned char choice; bool quiet; } cases[] = {
        {"/ALLUSERS", SCOPE_CHOICE_ALL_USERS, false},
        {"/currentuser /Q", SCOPE_CHOICE_CURRENT_USER, true},
        {"-AllUsers/Q", SCOPE_CHOICE_ALL_USERS, true},
        {"/ALLUSERS /CURRENTUSER", SCOPE_CHOICE_CURRENT_USER, false},
        {"/allusers /A /c", SCOPE_CHOICE_CURRENT_USER, false},
        {"/Q", SCOPE_CHOICE_NONE, true},
    };
    for (const auto& c : cases) {
        CommandLine line;
        parseCommandLine(c.text, line);
        // The text is added to the message because these rows have no name of their own.
        EXPECT_EQ(c.choice, line.scopeChoice) << c.text;
        EXPECT_EQ(c.quiet, line.unattended) << c.text;
    }
}
