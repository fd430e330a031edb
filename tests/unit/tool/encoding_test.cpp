// [product] encoding: a UTF-8 package keeps every script's characters in its
// names and texts, a code-page one refuses what its code page lacks, and the
// runtime's buffers are counted in bytes.
#include <gtest/gtest.h>

#include "format/byte_order.h"
#include "format/records.h"
#include "tool/build/build.h"
#include "tool/defaults/ansi.h"
#include "tool/inspect/commands.h"
#include "tool/project/project.h"
#include "tool_test_support.h"

namespace {

// Polish, Greek, Russian, Japanese and an emoji (four bytes in UTF-8).
const std::string WORDS = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
                          "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\xA6\x9A";
const std::string FOLDER = "d\xC3\xB3\xC5\x82 \xCE\xA6 \xD0\x96 \xE6\x97\xA5 \xF0\x9F\xA6\x9A";
const std::string FILE_NAME = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xCE\xA9 \xD0\xAF \xE6\x9C\xAC\xF0\x9F\xA6\x9A.txt";

// A project of WORDS in `encoding` ("" = no key) with the files below app/.
std::string project(const std::string& encoding) {
    return "[product]\nname = \"" + WORDS + "\"\n" + (encoding.empty() ? "" : "encoding = \"" + encoding + "\"\n") +
           "[[language]]\nname = \"English\"\n[language.texts.welcome]\ntitle = \"" + WORDS + "\"\n"
           "[[files]]\nsource = \"app/**\"\n";
}

void writeSources(const fs::path& dir) {
    writeFile(dir / "app" / fs::u8path(FOLDER) / fs::u8path(FILE_NAME), WORDS);
    writeFile(dir / "app" / "plain.txt", "plain");
}

}  // namespace

TEST(Encoding, AUtf8PackageKeepsEveryNameAndTextAndExtractGivesThemBack) {
    fs::path dir = scratchFolder();
    writeSources(dir);
    writeFile(dir / "pavo.toml", project("utf-8"));
    Project p = readProject((dir / "pavo.toml").string());
    EXPECT_TRUE(p.utf8());
    BuildOptions o;
    o.output = (dir / "setup.exe").string();
    o.runtime = fakeRuntime(dir).string();
    buildInstaller(p, o);

    nlohmann::ordered_json j = inspectJson(o.output);
    const auto& lang = j["languages"][0];
    EXPECT_EQ("utf-8", lang["encoding"]);
    EXPECT_EQ(WORDS, lang["productName"]);
    EXPECT_EQ(WORDS, lang["texts"]["welcome"][0]);
    bool listed = false;
    for (const auto& item : lang["items"]) listed = listed || item["fileName"] == FOLDER + "\\" + FILE_NAME;
    EXPECT_TRUE(listed) << lang["items"].dump();

    std::ostringstream out;
    ASSERT_EQ(0, runExtract(o.output, (dir / "x").string(), 0, out));
    EXPECT_EQ(WORDS, readText(dir / "x" / fs::u8path(FOLDER) / fs::u8path(FILE_NAME)));

    // The built-in catalogue's own texts are stored in UTF-8 too.
    writeFile(dir / "de.toml", "[product]\nname = \"P\"\nencoding = \"utf-8\"\n[[language]]\nlocale = \"de\"\n");
    Project de = readProject((dir / "de.toml").string());
    bool umlaut = false;
    for (const auto& group : de.languages[0].block.groups)
        for (const std::string& text : group) umlaut = umlaut || text.find("\xC3\xBC") != std::string::npos;
    EXPECT_TRUE(umlaut);
    EXPECT_EQ(65001u, getU32(buildLanguageBlock(de.languages[0].block).data() + lang::CODE_PAGE));
}

// The code page stays what it was for a project that does not say, and a
// character it lacks is refused at its line, in a text, a name or a file name.
TEST(Encoding, ACodePagePackageRefusesWhatItsCodePageCannotHold) {
    struct Case { const char* name; std::string toml; bool sources; std::string says; };
    const Case cases[] = {
        {"the product's name, no key", project(""), false, "pavo.toml:2: product.name: text holds the character U+017C"},
        {"the product's name, said", project("windows-1252"), false, "pavo.toml:2: product.name"},
        {"a text", "[product]\nname = \"P\"\n[[language]]\nname = \"English\"\n[language.texts.welcome]\ntitle = \"" +
                       WORDS + "\"\n", false, "texts.welcome.0: text holds the character U+017C"},
        {"a file name", "[product]\nname = \"P\"\n[[files]]\nsource = \"app/**\"\n", true,
         "pavo.toml:3: files[0]: file name"},
    };
    for (const Case& c : cases) {
        fs::path dir = scratchFolder() / "case";
        if (c.sources) writeSources(dir);
        writeFile(dir / "pavo.toml", c.toml);
        RunResult r = runPavo("build " + quoted(dir / "pavo.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                                  quoted(dir / "setup.exe"), dir);
        EXPECT_EQ(6, r.code) << c.name << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.name << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "setup.exe")) << c.name;
        fs::remove_all(dir);
    }
}

// Limits count the package's bytes: 86 Japanese characters are 258 bytes and
// fit a path of 259; 87 are 261 bytes and do not, though far fewer characters.
TEST(Encoding, LimitsCountBytesInUtf8) {
    auto japanese = [](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += "\xE6\x97\xA5";
        return s;
    };
    struct Case { const char* name; std::string toml; std::string says; };
    const Case cases[] = {
        {"a folder of 258 bytes", "default_directory = \"C:\\\\" + japanese(85) + "\"\n", ""},
        {"a folder of 261 bytes", "default_directory = \"C:\\\\" + japanese(86) + "\"\n",
         "is 261 bytes in UTF-8"},
        {"a name of 198 bytes", "", ""},
        {"a name of 201 bytes", "title = \"T\"\n", "product.name: a product name is 201 bytes in UTF-8, at most 200"},
    };
    for (const Case& c : cases) {
        fs::path dir = scratchFolder() / "case";
        std::string name = std::string(c.name).find("name of 201") != std::string::npos ? japanese(67) : japanese(66);
        writeFile(dir / "pavo.toml", "[product]\nname = \"" + name + "\"\n" + c.toml + "encoding = \"utf-8\"\n"
                  "[uninstaller]\nenabled = false\n");
        RunResult r = runPavo("build " + quoted(dir / "pavo.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                                  quoted(dir / "setup.exe"), dir);
        if (c.says.empty()) {
            EXPECT_EQ(0, r.code) << c.name << ": " << r.err;
        } else {
            EXPECT_EQ(6, r.code) << c.name << ": " << r.err;
            EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.name << ": " << r.err;
        }
        fs::remove_all(dir);
    }
}

// A path of installed names (the default folder and an item) counted in bytes.
TEST(Encoding, AnInstalledPathIsMeasuredInBytes) {
    fs::path dir = scratchFolder();
    std::string longName;
    for (int i = 0; i < 80; ++i) longName += "\xE6\x97\xA5";   // 240 bytes, 80 characters
    writeFile(dir / "app" / fs::u8path(longName + ".txt"), "x");
    writeFile(dir / "pavo.toml", "[product]\nname = \"P\"\nencoding = \"utf-8\"\n[[files]]\nsource = \"app/**\"\n");
    RunResult r = runPavo("build " + quoted(dir / "pavo.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                              quoted(dir / "setup.exe"), dir);
    EXPECT_EQ(6, r.code) << r.err;
    // C:\Program Files\P\ and the name: 19 + 244 bytes.
    EXPECT_NE(std::string::npos, r.err.find("a path of 263 bytes in UTF-8")) << r.err;
}

TEST(Encoding, UnicodeTextsAreCheckedAndShownBack) {
    std::string out, bad;
    EXPECT_TRUE(utf8ToCodePage(CODE_PAGE_UTF8, WORDS, out, bad));
    EXPECT_EQ(WORDS, out);
    // Overlong, a surrogate, beyond U+10FFFF, cut, not UTF-8 at all.
    for (const char* broken : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97", "a\xFF"})
        EXPECT_FALSE(utf8ToCodePage(CODE_PAGE_UTF8, broken, out, bad)) << broken;
    EXPECT_EQ(WORDS, codePageToUtf8(CODE_PAGE_UTF8, WORDS));
    EXPECT_EQ("a\xEF\xBF\xBD" "b", codePageToUtf8(CODE_PAGE_UTF8, "a\xFF" "b"));
    EXPECT_EQ("\xE2\x82\xAC", codePageToUtf8(CODE_PAGE_ANSI, "\x80"));
}
