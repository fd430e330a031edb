// Inputs of a build: globs, code page conversion, and the PE version reader,
// which must survive any bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "format/byte_order.h"
#include "tool/defaults/ansi.h"
#include "tool/build/glob.h"
#include "tool/build/pe_version.h"
#include "tool/platform/errors.h"
#include "tool_test_support.h"

TEST(Glob, MatchesLikeAShell) {
    struct Case { const char* pattern; const char* path; bool match; };
    const Case cases[] = {
        {"*.txt", "a.txt", true},        {"*.txt", "d/a.txt", false},   {"**/*.txt", "a.txt", true},
        {"**/*.txt", "d/e/a.txt", true}, {"d/**", "d/e/f", true},       {"a?c", "abc", true},
        {"a?c", "a/c", false},           {"[a-c]x", "bx", true},        {"[!a-c]x", "bx", false},
        {"**", "any/thing", true},       {"d/**/z", "d/z", true},       {"d/**/z", "d/a/b/z", true},
        {"*.TXT", "a.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.match, globMatches(c.pattern, c.path)) << c.pattern << " ~ " << c.path;
}

// The first call's results leave out "app/", the part before the wildcards; with "." as the base
// the path keeps it. The files are created out of order to show the sorting, and "a.txt" precedes
// "a/b.txt" because '.' is 0x2E and '/' is 0x2F.
TEST(Glob, ExpansionIsSortedAndRelativeToTheBase) {
    fs::path dir = scratchFolder();
    for (const char* f : {"app/z.txt", "app/a/b.txt", "app/a.txt", "app/skip.bin"}) writeFile(dir / f, f);
    std::vector<GlobMatch> m = expandGlob(dir.string(), "app/**/*.txt", "", "here");
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ("a.txt", m[0].relative);
    EXPECT_EQ("a/b.txt", m[1].relative);
    EXPECT_EQ("z.txt", m[2].relative);
    EXPECT_EQ("app/a/b.txt", expandGlob(dir.string(), "app/a/*.txt", ".", "here")[0].relative);
}

// Converts there and back: the euro sign is three bytes in UTF-8 and the single byte 0x80 in the
// code page. A failure is either a valid character the page lacks, named in `bad`, or a sequence
// cut after its lead byte.
TEST(Ansi, CodePage1252) {
    std::string out, bad;
    EXPECT_TRUE(utf8ToAnsi("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", out, bad));
    EXPECT_EQ("Gr\xFC\xDF" "e \x80", out);
    EXPECT_EQ("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", ansiToUtf8(out));
    EXPECT_FALSE(utf8ToAnsi("\xE2\x9C\x93", out, bad));
    EXPECT_NE(std::string::npos, bad.find("U+2713"));
    EXPECT_FALSE(utf8ToAnsi("\xC3", out, bad));
}

namespace {

// Overwrites bytes already in the buffer, without growing it; versionInfo uses it to fill in
// lengths once they are known.
void put16(Bytes& b, size_t at, uint16_t v) { putU16(b.data() + at, v); }
void put32(Bytes& b, size_t at, uint32_t v) { putU32(b.data() + at, v); }

// VS_VERSIONINFO with a fixed file info and VarFileInfo\Translation.
Bytes versionInfo(uint32_t ms, uint32_t ls, uint16_t language) {
    // Appends the key as UTF-16 with its terminator, then pads to a multiple of 4. The padding
    // counts from the block's own start, which holds in the parent too because each child is
    // appended at a multiple of 4. For "Translation": 6 header bytes and 24 of key make 30, padded
    // to 32.
    auto key = [](Bytes& b, const char* k) {
        for (const char* c = k; *c; ++c) appendU16(b, uint16_t(*c));
        appendU16(b, 0);
        while (b.size() % 4) b.push_back(0);
    };
    Bytes translation;
    // Each block opens with three 16-bit fields: its length, its value's length and its type. The
    // length stays 0 until the block is complete, and the innermost block is built first so that
    // its parent can count it.
    appendU16(translation, 0);
    appendU16(translation, 4);
    appendU16(translation, 0);
    key(translation, "Translation");
    appendU16(translation, language);
    appendU16(translation, 1252);
    // 32 bytes up to the value and 4 of value: 36.
    put16(translation, 0, uint16_t(translation.size()));
    Bytes var;
    appendU16(var, 0);
    appendU16(var, 0);
    appendU16(var, 1);
    key(var, "VarFileInfo");
    appendBytes(var, translation);
    // 32 bytes of header and key plus the 36 of the child: 68.
    put16(var, 0, uint16_t(var.size()));
    Bytes info;
    appendU16(info, 0);
    appendU16(info, 52);
    appendU16(info, 0);
    key(info, "VS_VERSION_INFO");
    // The signature comes first and the two halves of the file version sit at offsets 8 and 12;
    // the other fields stay zero.
    Bytes fixed(52, 0);
    put32(fixed, 0, 0xFEEF04BD);
    put32(fixed, 8, ms);
    put32(fixed, 12, ls);
    appendBytes(info, fixed);
    appendBytes(info, var);
    // 40 bytes of header and key, 52 of fixed info and 68 of VarFileInfo: 160.
    put16(info, 0, uint16_t(info.size()));
    return info;
}

// A minimal PE32 with one .rsrc section holding RT_VERSION/1/1033.
Bytes peWithVersion(uint32_t ms, uint32_t ls, uint16_t language) {
    return peWithResource(16, 1, versionInfo(ms, ls, language));
}

}  // namespace

// The resource is filed under language 1033 (0x0409) but its Translation says 0x0407, so the last
// check shows that the language is read from Translation.
TEST(PeVersion, ReadsFileVersionAndLanguage) {
    Bytes pe = peWithVersion(0x00010002, 0x00030004, 0x0407);
    PeVersion v;
    ASSERT_TRUE(readPeVersion(pe.data(), pe.size(), v));
    EXPECT_EQ(0x00010002u, v.fileVersionMS);
    EXPECT_EQ(0x00030004u, v.fileVersionLS);
    EXPECT_EQ(0x0407u, v.languageId);
}

TEST(PeVersion, NoVersionInOtherFiles) {
    PeVersion v;
    Bytes text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(readPeVersion(text.data(), text.size(), v));
    EXPECT_FALSE(readPeVersion(nullptr, 0, v));
}

// Every truncation and many corruptions of a valid file: no crash, no read
// outside the buffer (run under the sanitizers in the fuzz build to see the latter).
TEST(PeVersion, SurvivesHostileBytes) {
    Bytes pe = peWithVersion(0x00010002, 0x00030004, 0x0409);
    PeVersion v;
    for (size_t n = 0; n < pe.size(); ++n) {
        // The cut is copied into a buffer of its own size, so a read past its end leaves the
        // allocation and a sanitizer can see it; passing pe.data() with a smaller size would hide
        // it.
        Bytes cut(pe.begin(), pe.begin() + long(n));
        readPeVersion(cut.data(), cut.size(), v);
    }
    uint32_t x = 5;
    // Each round starts from the intact file and overwrites up to four bytes, as positions may
    // coincide. `x` carries on between rounds, so the damage varies but is the same on every run.
    for (int round = 0; round < 20000; ++round) {
        Bytes bad = pe;
        for (int k = 0; k < 4; ++k) {
            x = x * 1103515245u + 12345u;
            bad[(x >> 8) % bad.size()] = uint8_t(x >> 24);
        }
        // The result is ignored, since a damaged file may still hold a readable version.
        readPeVersion(bad.data(), bad.size(), v);
    }
    SUCCEED();
}

// pavo new writes nothing through a link at the folder it is given or at a
// name it writes, as a build writes no output through one; a real folder
// gets a project that builds.
TEST(NewProject, RefusesLinksAndWritesAProjectThatBuilds) {
    struct LinkCase { const char* name; const char* link; bool folder; };
    const LinkCase cases[] = {
        {"the project folder", "proj", true},
        {"the project file", "proj/pavo.toml", false},
        {"the app folder", "proj/app", true},
        {"the readme", "proj/app/readme.txt", false},
    };
    for (const LinkCase& c : cases) {
        fs::path dir = scratchFolder() / "case";
        fs::create_directories(dir / "elsewhere");
        // The link needs a real parent folder, except when the project folder itself is the link.
        if (std::string(c.link) != "proj") fs::create_directories(dir / "proj/app");
        // Frees the name for the link while proj stays a real folder.
        if (std::string(c.link) == "proj/app") fs::remove(dir / "proj/app");
        fs::path target = dir / "elsewhere" / (c.folder ? "" : "victim.txt");
        if (c.folder) fs::create_directory_symlink(dir / "elsewhere", dir / c.link);
        else fs::create_symlink(target, dir / c.link);   // dangling: a plain write would create the target
        RunResult r = runPavo("new " + quoted(dir / "proj"), dir);
        EXPECT_EQ(EXIT_OUTPUT, r.code) << c.name << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find("is a symbolic link")) << c.name << ": " << r.err;
        // victim.txt is never created by the test, so an empty folder shows that nothing was
        // written through either kind of link.
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << c.name;
        fs::remove_all(dir);
    }
    fs::path dir = scratchFolder();
    ASSERT_EQ(EXIT_OK, runPavo("new " + quoted(dir / "Widget"), dir).code);
    // No -o is given, so the installer is expected beside pavo.toml.
    RunResult built = runPavo("build -q --no-uninstaller " + quoted(dir / "Widget/pavo.toml") + " --runtime " +
                                  quoted(fakeRuntime(dir)), dir);
    EXPECT_EQ(EXIT_OK, built.code) << built.err;
    EXPECT_TRUE(fs::exists(dir / "Widget/setup.exe"));
}
