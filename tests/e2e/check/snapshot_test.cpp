// The prefix readings pavo check compares: the server's registry files and
// the comparison's rules for keys the server leaves implicit and host values.
#include <gtest/gtest.h>

#include "tool/check/snapshot.h"

namespace {

// These tests feed registry text in Wine's file format to parseWineRegistry, which adds the keys
// and values it reads to a Snapshot under the given root, such as HKLM. They then look values up
// with findValue and registryText, or compare two snapshots and check the list of changes. This
// sample serves two of the tests and holds a default value, escaped quotes, a hex value continued
// on a second line and a host font.
const char SYSTEM_REG[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "#arch=win32\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\My \\\"App\\\"] 1766102400\n"
    "#time=1dc70a1b2c3d4e5\n"
    "@=\"default\"\n"
    "\"DisplayName\"=\"My \\\"App\\\"\"\n"
    "\"InstallLocation\"=\"C:\\\\Program Files\\\\My App\"\n"
    "\"Caf\\x{e9}\"=\"\\x{e9}t\\x{e9}\"\n"
    "\"NoModify\"=dword:00000001\n"
    "\"Long\"=hex:01,02,\\\n"
    "  03,04\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\Fonts] 1766102400\n"
    "\"Host Font (TrueType)\"=\"\\\\??\\\\unix\\\\usr\\\\share\\\\fonts\\\\a.ttf\"\n";

TEST(CheckSnapshot, ReadsTheServersRegistryFile) {
    Snapshot s;
    parseWineRegistry(SYSTEM_REG, "HKLM", s);
    const std::string key = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\My \"App\"";
    ASSERT_NE(findValue(s, key, "DisplayName"), nullptr);
    // The lower-case name must find "DisplayName", since registry names ignore case.
    EXPECT_EQ(registryText(findValue(s, key, "displayname")->data), "My \"App\"");
    EXPECT_EQ(registryText(findValue(s, key, "InstallLocation")->data), "C:\\Program Files\\My App");
    // The file's @ line is the key's default value, kept under the empty name.
    EXPECT_EQ(registryText(findValue(s, key, "")->data), "default");
    ASSERT_NE(findValue(s, key, "Caf\xC3\xA9"), nullptr);
    EXPECT_EQ(registryText(findValue(s, key, "Caf\xC3\xA9")->data), "\xC3\xA9t\xC3\xA9");
    // Data stays as the file writes it; registryText is what strips quotes and escapes, so a dword
    // is compared raw.
    EXPECT_EQ(findValue(s, key, "NoModify")->data, "dword:00000001");
    // The backslash, the line break and the indent of the continued line are dropped.
    EXPECT_EQ(findValue(s, key, "Long")->data, "hex:01,02,03,04");
    EXPECT_EQ(registryText("dword:00000001"), "");
}

// The server escapes a character beyond U+FFFF as its two UTF-16 halves; a
// half alone read as a CESU byte run that no JSON report can hold
// (fuzz_wine_registry).
TEST(CheckSnapshot, EscapedHalvesMakeOneCharacter) {
    // Data as the file holds it, then the expected UTF-8. d83d and de00 combine to 0x10000 + (0x3d
    // << 10) + 0x200 = U+1F600. A half alone, or the two in the wrong order, gives one U+FFFD (EF
    // BF BD) per half.
    const std::pair<const char*, const char*> cases[] = {
        {"\"\\x{d83d}\\x{de00}\"", "\xF0\x9F\x98\x80"},
        {"\"\\xd83d\\xde00!\"", "\xF0\x9F\x98\x80!"},
        {"\"\\x{d83d}x\"", "\xEF\xBF\xBDx"},
        {"\"\\x{de00}\\x{d83d}\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\"\\x{d83d}\\x{41}\"", "\xEF\xBF\xBD" "A"},
        {"\"\\x{d83d}\\n\"", "\xEF\xBF\xBD\n"},
        {"\"\\x{d83d}", "\xEF\xBF\xBD"},
        {"\"\\x{20ac}\"", "\xE2\x82\xAC"},
    };
    for (const auto& [data, text] : cases) EXPECT_EQ(registryText(data), text) << data;
    Snapshot s;
    // Key and value names need the same decoding as data.
    parseWineRegistry("[Software\\\\\\x{d83d}\\x{de00}]\n\"\\x{dc00}\"=\"1\"\n", "HKCU", s);
    ASSERT_EQ(s.values.size(), 1u);
    EXPECT_EQ(s.values.begin()->second.key, "HKCU\\Software\\\xF0\x9F\x98\x80");
    EXPECT_EQ(s.values.begin()->second.name, "\xEF\xBF\xBD");
}

TEST(CheckSnapshot, ComparesFilesKeysAndValues) {
    Snapshot before, after;
    parseWineRegistry("[Software\\\\Kept]\n\"A\"=\"1\"\n[Software\\\\Gone]\n\"B\"=\"2\"\n", "HKCU", before);
    parseWineRegistry("[Software\\\\Kept]\n\"A\"=\"3\"\n[Software\\\\New\\\\Sub]\n\"C\"=\"4\"\n", "HKCU", after);
    // Software\Kept is only implied in the next reading: it has a sub-key and no values.
    parseWineRegistry("[Software\\\\Kept\\\\Deeper]\n", "HKCU", after);
    // The map's key is the lower-case path; the entry keeps the spelling that the change reports.
    before.files["c:\\a.txt"] = {"C:\\a.txt", false, 5, 1};
    after.files["c:\\a.txt"] = {"C:\\a.txt", false, 6, 2};
    after.files["c:\\users\\u\\desktop\\app.lnk"] = {"C:\\users\\u\\Desktop\\App.lnk", false, 9, 1};
    after.files["c:\\ignored\\x"] = {"C:\\ignored\\x", false, 1, 1};
    // The ignored prefix is in lower case like the map's keys, so c:\ignored\x must not appear.
    std::vector<Change> changes = compareSnapshots(before, after, {"c:\\ignored\\"});
    std::vector<std::string> seen;
    for (const Change& c : changes) seen.push_back(c.what + " " + c.kind + " " + c.path);
    // Order and count matter here: files, then keys, then values. New is reported only through its
    // sub-key Sub.
    std::vector<std::string> wanted = {
        "changed file C:\\a.txt",
        "added shortcut C:\\users\\u\\Desktop\\App.lnk",
        "added key HKCU\\Software\\Kept\\Deeper",
        "added key HKCU\\Software\\New\\Sub",
        "removed key HKCU\\Software\\Gone",
        "changed value HKCU\\Software\\Kept : A",
        "added value HKCU\\Software\\New\\Sub : C",
        "removed value HKCU\\Software\\Gone : B",
    };
    EXPECT_EQ(seen, wanted);
}

TEST(CheckSnapshot, HostFontsWineEntersAreNotTheSetups) {
    Snapshot before, after;
    parseWineRegistry(SYSTEM_REG, "HKLM", after);
    // With an empty snapshot before, what the comparison keeps counts as added. A value's path
    // ends in its name, so the search would find the font.
    for (const Change& c : compareSnapshots(before, after, {})) EXPECT_EQ(c.path.find("Host Font"), std::string::npos);
}

}  // namespace
