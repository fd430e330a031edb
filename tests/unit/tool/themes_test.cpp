// The built-in themes: classic stays the look of every project that names no
// theme, byte for byte; modern has today's size, font and punctuation.
#include <gtest/gtest.h>

#include "format/records.h"
#include "tool/build/build.h"
#include "tool/project/project.h"
#include "tool_test_support.h"

namespace {

// `line` replaces the theme line together with its newline, so it must bring its own newline or be
// empty. The 17 is the length of the replaced text, 16 characters and the newline. If the example
// no longer has that line, `at` is npos and replace throws.
std::string exampleWithTheme(const std::string& line) {
    std::string text = readText(EXAMPLE_PROJECT);
    size_t at = text.find("theme = \"modern\"\n");
    EXPECT_NE(std::string::npos, at);
    return text.replace(at, 17, line);
}

// The example's copy in the test's folder, built from `toml`.
Bytes built(const fs::path& dir, const std::string& name, const std::string& toml) {
    // The example is copied once per test folder; later calls add their project file to the same
    // copy, with the example's other files beside it.
    fs::path copy = dir / "example";
    if (!fs::exists(copy)) fs::copy(fs::path(EXAMPLE_PROJECT).parent_path(), copy, fs::copy_options::recursive);
    fs::path project = copy / (name + ".toml");
    writeFile(project, toml);
    BuildOptions o;
    o.output = (dir / (name + ".exe")).string();
    o.runtime = fakeRuntime(dir).string();
    o.noUninstaller = true;
    buildInstaller(readProject(project.string()), o);
    return readBytes(o.output);
}

}  // namespace

// Both with the full-screen example's [appearance] and with none at all.
TEST(Themes, ClassicIsWhatAProjectWithoutAThemeBuilds) {
    fs::path dir = scratchFolder();
    // The two builds differ in project and output name as well, so equality also requires that
    // neither name reaches the installer. The unequal modern build below shows that the comparison
    // can tell themes apart.
    EXPECT_EQ(built(dir, "themes-none", exampleWithTheme("")),
              built(dir, "themes-classic", exampleWithTheme("theme = \"classic\"\n")));
    EXPECT_NE(built(dir, "themes-none", exampleWithTheme("")), built(dir, "themes-modern", exampleWithTheme("theme = \"modern\"\n")));
}

TEST(Themes, ModernHasTodaysSizeFontAndPunctuation) {
    fs::path dir = scratchFolder();
    // The order of the language tables gives the indices used below: 0 English, 1 German, 2
    // French. English is chosen by name, the others by locale.
    writeFile(dir / "pavo.toml", "[product]\nname = \"P\"\n[appearance]\ntheme = \"modern\"\n"
                                 "[[language]]\nname = \"English\"\n[[language]]\nlocale = \"de\"\n"
                                 "[[language]]\nlocale = \"fr\"\n");
    Project p = readProject((dir / "pavo.toml").string());
    EXPECT_TRUE(p.modernTheme);
    EXPECT_EQ(600, p.appearance.wizardWidth);
    EXPECT_EQ(430, p.appearance.wizardHeight);
    EXPECT_EQ(buildLogFont("Segoe UI", -12, 400), p.appearance.wizardFont);
    const auto& en = p.languages[0].block.groups;
    EXPECT_EQ("Disk space needed:", en[GROUP_DIRECTORY][DIRECTORY_NEEDED]);
    EXPECT_EQ("%d MB", en[GROUP_DIRECTORY][DIRECTORY_SIZE]);
    EXPECT_EQ("Click Next to continue.", en[GROUP_DIRECTORY][5]);
    // The product's name, P, is already filled into the text, while the markup tags remain in it.
    EXPECT_EQ("<fontsize=13><b>Installation completed.</b></font>\n\nP has been installed on your computer.",
              en[GROUP_FINISH][FINISH_SUCCESS]);
    const auto& de = p.languages[1].block.groups;
    // \xF6 is the single byte for o with diaeresis in code page 1252. The escape ends at the t,
    // which is no hex digit; the French literal below is split after \xE9 because its c would
    // otherwise be read as part of the escape.
    EXPECT_EQ("Ben\xF6tigter Speicherplatz:", de[GROUP_DIRECTORY][DIRECTORY_NEEDED]);
    EXPECT_EQ("Klicken Sie auf Weiter, um fortzufahren.", de[GROUP_DIRECTORY][5]);
    // "..." is the ellipsis of code page 1252, byte 0x85.
    bool ellipsis = false, dots = false;
    // One message with the ellipsis byte is enough, but a single one with three dots fails the
    // test.
    for (const std::string& t : de[GROUP_MESSAGES]) {
        ellipsis = ellipsis || t.find('\x85') != std::string::npos;
        dots = dots || t.find("...") != std::string::npos;
    }
    EXPECT_TRUE(ellipsis);
    EXPECT_FALSE(dots);
    // French typography keeps its space before a colon.
    EXPECT_EQ("Espace disque n\xE9""cessaire :", p.languages[2].block.groups[GROUP_DIRECTORY][DIRECTORY_NEEDED]);
}

TEST(Themes, ANewProjectIsModernAndUtf8) {
    fs::path dir = scratchFolder();
    // The new project goes through the real reader, so the template must also be valid and not
    // just name the theme.
    RunResult r = runPavo("new " + quoted(dir / "fresh"), dir);
    ASSERT_EQ(0, r.code) << r.err;
    Project p = readProject((dir / "fresh/pavo.toml").string());
    EXPECT_TRUE(p.modernTheme);
    EXPECT_TRUE(p.utf8());
}
