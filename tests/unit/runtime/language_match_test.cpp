// Which of a package's languages the runtime shows: the user's interface
// language, then the locale, then a shared primary language; and "/LANG=".
#include <gtest/gtest.h>

#include "runtime/package/language_match.h"
#include "runtime/startup/command_line.h"

namespace {

TEST(LanguageMatch, ExactIdsBeforePrimaryLanguagesInterfaceBeforeLocale) {
    const uint32_t englishGerman[] = {0x409, 0x407};
    // The low ten bits of an id are the primary language: 0x809 shares 0x09 with 0x409, and 0xC07
    // shares 0x07 with 0x407.
    const uint32_t britishAustrian[] = {0x809, 0xC07};
    // An id of 0 has the primary language 0, as has the user's 0x400 in the table below. Comparing
    // the low bits alone would match them, which the row expecting -1 rules out.
    const uint32_t unsaid[] = {0, 0x407};
    struct Case {
        const char* name;
        const uint32_t* ids;
        int count;
        uint16_t ui, locale;
        // The index into ids, or -1 when nothing matches. For the interface 0xC07 and the locale
        // 0x409 it is 0: entry 1 shares only the primary language of the interface, while entry 0
        // equals the locale exactly, and exact matches are tried first.
        int expected;
    } cases[] = {
        {"interface language", englishGerman, 2, 0x407, 0x409, 1},
        {"interface before locale", englishGerman, 2, 0x409, 0x407, 0},
        {"locale when the interface is neither", englishGerman, 2, 0x40C, 0x407, 1},
        {"neither", englishGerman, 2, 0x40C, 0x410, -1},
        {"primary language of the interface", britishAustrian, 2, 0x407, 0x409, 1},
        {"exact locale before the interface's primary", englishGerman, 2, 0xC07, 0x409, 0},
        {"primary language of the locale", britishAustrian, 2, 0x40C, 0x409, 0},
        {"a block without id matches nothing", unsaid, 2, 0x400, 0, -1},
        {"neutral ids of the user", englishGerman, 2, 0, 0, -1},
        {"no languages", englishGerman, 0, 0x409, 0x409, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchLanguage(c.ids, c.count, c.ui, c.locale), c.expected) << c.name;
}

TEST(LanguageMatch, LanguageSwitch) {
    // The value is hexadecimal with or without "0x". A text that is not a number to its end gives
    // 0, as does "10407", which does not fit 16 bits and must not be cut to 0x0407.
    struct Case {
        const char* line;
        uint16_t language;
    } cases[] = {
        {"/LANG=0407", 0x407}, {"/lang=0x40c", 0x40C}, {"/LANG=40c", 0x40C}, {"/LANG=0X0409 /Q", 0x409},
        {"/LANG=0409 /D=C:\\x", 0x409}, {"/LANG=", 0}, {"/LANG=German", 0}, {"/LANG=10407", 0},
        {"/LANG=12x", 0}, {"/LANG 0407", 0},
    };
    for (const Case& c : cases) {
        CommandLine line;
        parseCommandLine(c.line, line);
        EXPECT_EQ(line.language, c.language) << c.line;
        // Switches go by their first letter elsewhere, and /LANG= shares it with /L=, so a mix-up
        // would store the language as a log path.
        EXPECT_EQ(line.logPath[0], 0) << c.line << ": not /L=";
    }
    CommandLine line;
    parseCommandLine("/LANG=0407 /Q /D=C:\\app", line);
    EXPECT_TRUE(line.unattended);
    EXPECT_STREQ(line.destination, "C:\\app");
}

}  // namespace
