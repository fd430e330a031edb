// The built-in catalogues: each fills every slot English fills, keeps the
// formatted slots' one %s or %d, converts to code page 1252, and fits the
// runtime's buffers even with the longest product name a project may give.
#include <gtest/gtest.h>

#include <algorithm>

#include "format/records.h"
#include "format/text_slots.h"
#include "format/uninstall_log.h"
#include "tool/defaults/ansi.h"
#include "tool/defaults/defaults.h"
#include "tool/platform/errors.h"
#include "tool/project/project.h"
#include "tool_test_support.h"

namespace {

// Moves on by one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa". "%s of %s" gives 2 for "%s".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// English is the reference for the shape of every other catalogue: number of groups, slots per
// group, and which slots are blank. The size ASSERTs come before the loops that index both sides,
// so a short catalogue stops the test instead of reading past its end.
TEST(Catalogues, EveryCatalogueFillsEverySlotEnglishFills) {
    const std::vector<std::vector<std::string>> english = defaultCatalogue();
    const std::vector<std::string> englishUninstaller = defaultUninstallerTexts("P");
    // A new catalogue has to raise this number.
    ASSERT_EQ(catalogues().size(), 7u);
    for (const Catalogue* c : catalogues()) {
        SCOPED_TRACE(c->name);
        std::vector<std::vector<std::string>> texts = c->texts();
        ASSERT_EQ(texts.size(), size_t(GROUP_BUTTONS + 1));
        for (size_t g = 0; g < texts.size(); ++g) {
            ASSERT_EQ(texts[g].size(), english[g].size()) << "group " << g;
            ASSERT_LE(texts[g].size(), size_t(TEXT_GROUP_SLOTS[g])) << "group " << g;
            for (size_t i = 0; i < texts[g].size(); ++i) {
                SCOPED_TRACE("slot " + std::to_string(g) + "." + std::to_string(i));
                // Works in both directions: a text missing from a translation fails, and so does
                // one where English leaves the slot blank.
                EXPECT_EQ(texts[g][i].empty(), english[g][i].empty());
                // %s and %d are compared in every slot. The two ${...} names are compared only
                // where the English slot is exactly "${title}": there a translation must hold
                // ${title} once and ${product} not at all. Elsewhere a translation may use them
                // differently.
                for (const char* conversion : {"%s", "%d", "${product}", "${title}"})
                    if (std::string(conversion)[0] == '%' || english[g][i] == "${title}")
                        EXPECT_EQ(count(texts[g][i], conversion), count(english[g][i], conversion)) << conversion;
                std::string ansi, bad;
                EXPECT_TRUE(utf8ToAnsi(texts[g][i], ansi, bad)) << bad;
            }
        }
        // Both sides get the same product name, so it adds equally to the counts of %s.
        std::vector<std::string> un = c->uninstallerTexts("P");
        ASSERT_EQ(un.size(), size_t(LOG_TEXT_COUNT));
        for (size_t i = 0; i < un.size(); ++i) {
            EXPECT_FALSE(un[i].empty()) << "uninstaller text " << i;
            EXPECT_EQ(count(un[i], "%s"), count(englishUninstaller[i], "%s")) << "uninstaller text " << i;
            std::string ansi, bad;
            EXPECT_TRUE(utf8ToAnsi(un[i], ansi, bad)) << bad;
        }
        EXPECT_NE(c->languageId, 0);
        // An unknown region falls back to the language, as "de-XX" does to "de". Pointers are
        // compared, so the lookup must return the very same catalogue.
        EXPECT_EQ(catalogueByLocale(std::string(c->locale) + "-XX"), c);
        EXPECT_EQ(catalogueByName(c->nativeName), c);
    }
}

// The project reader applies every check of the runtime's buffers; the
// longest product name and title a project may give are the worst case.
TEST(Catalogues, EveryCatalogueFitsTheRuntimesBuffers) {
    fs::path dir = scratchFolder();
    writeFile(dir / "app" / "a.txt", "a");
    std::string product(200, 'P');
    std::string project = "[product]\nname = \"" + product + "\"\ntitle = \"" + std::string(400, 'T') + "\"\n";
    // The languages are written in the order of catalogues(), which lets the loop below pair both
    // lists by index.
    for (const Catalogue* c : catalogues()) project += "[[language]]\nlocale = \"" + std::string(c->locale) + "\"\n";
    project += "[[files]]\nsource = \"app/a.txt\"\n";
    writeFile(dir / "pavo.toml", project);
    // This call is the main check: a text that does not fit makes readProject throw, which fails
    // the test.
    Project p = readProject((dir / "pavo.toml").string());
    ASSERT_EQ(p.languages.size(), catalogues().size());
    for (size_t i = 0; i < p.languages.size(); ++i) {
        SCOPED_TRACE(catalogues()[i]->name);
        EXPECT_EQ(p.languages[i].block.languageId, catalogues()[i]->languageId);
        std::string name, bad;
        // The project holds the name in the ANSI code page while nativeName is UTF-8, so it is
        // converted before comparing: ç is two bytes in one and a single byte in the other.
        utf8ToAnsi(catalogues()[i]->nativeName, name, bad);
        EXPECT_EQ(p.languages[i].block.languageName, name);
        EXPECT_EQ(p.languages[i].uninstallerTexts.size(), size_t(LOG_TEXT_COUNT));
    }
    // Picked by name as well, and refused for a locale without a catalogue.
    writeFile(dir / "pavo.toml", "[product]\nname = \"X\"\n[[language]]\nname = \"French\"\n");
    // The English name "French" is enough to select the catalogue, with no locale given; the
    // button caption shows that its texts were loaded.
    EXPECT_EQ(readProject((dir / "pavo.toml").string()).languages[0].block.groups[GROUP_BUTTONS][CAPTION_NEXT], "&Suivant >");
    writeFile(dir / "pavo.toml", "[product]\nname = \"X\"\n[[language]]\nlocale = \"tlh\"\n");
    EXPECT_THROW(readProject((dir / "pavo.toml").string()), ToolError);
}

// The language chooser is the runtime's default; the project may turn it off.
TEST(Catalogues, LanguageChooserFlag) {
    fs::path dir = scratchFolder();
    // The empty string leaves the option out and so tests the default. The flag is a negative one:
    // it must be set for false and clear for the other two.
    for (const char* value : {"", "language_chooser = true\n", "language_chooser = false\n"}) {
        writeFile(dir / "pavo.toml", std::string("[product]\nname = \"X\"\n[options]\n") + value +
                                          "[[language]]\nlocale = \"en\"\n[[language]]\nlocale = \"de\"\n");
        uint32_t flags = readProject((dir / "pavo.toml").string()).appearance.flags;
        EXPECT_EQ((flags & appearance::FLAG_NO_LANGUAGE_CHOOSER) != 0, std::string(value).find("false") != std::string::npos) << value;
    }
}

// A language of the project's own names the id the installer matches.
TEST(Catalogues, LanguageIdOfTheProjectsOwnLanguage) {
    fs::path dir = scratchFolder();
    writeFile(dir / "pavo.toml", "[product]\nname = \"X\"\n[[language]]\nname = \"Polski\"\nlanguage_id = 0x415\n"
                                 "[[language]]\nname = \"Other\"\n[[language]]\nlocale = \"de\"\n");
    Project p = readProject((dir / "pavo.toml").string());
    ASSERT_EQ(p.languages.size(), 3u);
    EXPECT_EQ(p.languages[0].block.languageId, 0x415);
    EXPECT_EQ(p.languages[1].block.languageId, 0) << "none said: matched with nobody";
    // 0x407 comes from the German catalogue, since the project gives only the locale.
    EXPECT_EQ(p.languages[2].block.languageId, 0x407);
    // A Windows language id has 16 bits, at most 65535. 70000 must be refused; cut to 16 bits it
    // would become 4464, another id altogether.
    writeFile(dir / "pavo.toml", "[product]\nname = \"X\"\n[[language]]\nname = \"Polski\"\nlanguage_id = 70000\n");
    EXPECT_THROW(readProject((dir / "pavo.toml").string()), ToolError);
}

}  // namespace
