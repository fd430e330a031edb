// Scope, architecture and registry values in the ProductTarget record, and
// the excludes of a [[files]] table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tool_test_support.h"

namespace {

// A failed run is recorded, but the function goes on to parse, which throws if the output is not
// JSON. runPavo keeps the error stream apart, so messages there cannot disturb the parsing.
nlohmann::json inspectJson(const fs::path& dir, const fs::path& setup) {
    RunResult r = runPavo("inspect --json " + quoted(setup), dir);
    EXPECT_EQ(0, r.code) << r.err;
    return nlohmann::json::parse(r.out);
}

// `j` must have a "records" array: operator[] on a const json does not handle a missing key.
bool hasRecord(const nlohmann::json& j, const std::string& name) {
    for (const auto& r : j["records"])
        if (r["name"] == name) return true;
    return false;
}

}  // namespace

TEST(ProductTarget, ScopeArchitectureAndValuesReachTheRecord) {
    fs::path dir = scratchFolder();
    writeFile(dir / "a.txt", "a");
    // The first registry table leaves out name, type and uninstall to show their defaults. Keys
    // with backslashes stand in single quotes, which TOML takes literally, and the raw string
    // passes them on unchanged.
    writeFile(dir / "p.toml", R"([product]
name = "P"
scope = "user"
architecture = "x64"
[[files]]
source = "a.txt"
[[registry]]
root = "HKCU"
key = 'Software\P'
data = '#InstallDir#\a.txt'
[[registry]]
root = "HKCU"
key = 'Software\P'
name = "Count"
type = "number"
data = -1
uninstall = "keep"
[[registry]]
root = "HKCU"
key = 'Software\P'
name = "Blob"
type = "binary"
data = "01 ff 3A"
[[registry]]
root = "HKCU"
key = 'Software\P'
name = "List"
type = "multi-string"
data = ["a", "#SourceDir#"]
uninstall = "if-absent"
)");
    RunResult r = runPavo("build -q " + quoted(dir / "p.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                              quoted(dir / "setup.exe"), dir);
    // Without a setup.exe the rest would report only follow-on failures, so the test stops here.
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ(0, runPavo("verify " + quoted(dir / "setup.exe"), dir).code);
    nlohmann::json j = inspectJson(dir, dir / "setup.exe");
    // Checked first because operator[] on a non-const json would quietly add a null "target" if it
    // were absent.
    ASSERT_TRUE(hasRecord(j, "ProductTarget"));
    const nlohmann::json& t = j["target"];
    EXPECT_EQ("user", t["scope"]);
    EXPECT_EQ("x64", t["architecture"]);
    ASSERT_EQ(4u, t["registry"].size());
    // Comparing the whole array also fixes the tables' order and rules out extra fields. The
    // number -1 reads back as 4294967295, the same 32 bits without a sign (2^32 - 1), the binary
    // digits come back in upper case, and #InstallDir# stays unexpanded.
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"root": "HKCU", "key": "Software\\P", "name": "", "type": "string", "data": "#InstallDir#\\a.txt", "uninstall": "remove"},
        {"root": "HKCU", "key": "Software\\P", "name": "Count", "type": "number", "data": 4294967295, "uninstall": "keep"},
        {"root": "HKCU", "key": "Software\\P", "name": "Blob", "type": "binary", "data": "01 FF 3A", "uninstall": "remove"},
        {"root": "HKCU", "key": "Software\\P", "name": "List", "type": "multi-string", "data": ["a", "#SourceDir#"],
         "uninstall": "if-absent"}])");
    EXPECT_EQ(expected, t["registry"]);
}

// A product that sets none of the keys gets no record: its package is what it was.
TEST(ProductTarget, TheDefaultsWriteNoRecord) {
    fs::path dir = scratchFolder();
    writeFile(dir / "a.txt", "a");
    // Both keys are written out with their default values, so it is the value and not the key's
    // presence that decides whether a record is made.
    writeFile(dir / "p.toml", "[product]\nname = \"P\"\nscope = \"machine\"\narchitecture = \"x86\"\n"
                              "[[files]]\nsource = \"a.txt\"\n");
    ASSERT_EQ(0, runPavo("build -q " + quoted(dir / "p.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                             quoted(dir / "setup.exe"), dir).code);
    nlohmann::json j = inspectJson(dir, dir / "setup.exe");
    EXPECT_FALSE(hasRecord(j, "ProductTarget"));
    EXPECT_FALSE(j.contains("target"));
}

// Excludes leave files out of one table's match, by name or by path, so that
// one of them can get a table (and a shortcut) of its own.
TEST(FileExcludes, LeaveFilesOutOfTheTable) {
    fs::path dir = scratchFolder();
    // Each file holds its own path as its text, so no two have the same content.
    for (const char* f : {"dist/app.exe", "dist/app.pdb", "dist/lib/x.dll", "dist/lib/x.pdb", "dist/readme.txt"})
        writeFile(dir / f, f);
    // *.pdb has no folder and matches by name at every depth, taking app.pdb and lib/x.pdb. The
    // other two match by path, and a leading ./ makes no difference, so of the five files the
    // first table keeps readme.txt alone.
    writeFile(dir / "p.toml", R"([product]
name = "P"
[[files]]
source = "dist/**"
excludes = ["*.pdb", "dist/app.exe", "./dist/lib/*.dll"]
[[files]]
source = "dist/app.exe"
shortcut = { name = "App" }
)");
    RunResult r = runPavo("build -q --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " +
                              quoted(fakeRuntime(dir)) + " -o " + quoted(dir / "setup.exe"), dir);
    ASSERT_EQ(0, r.code) << r.err;
    nlohmann::json j = inspectJson(dir, dir / "setup.exe");
    // app.exe comes back through the second table and so stands last. Comparing the full list also
    // catches a file that both tables delivered.
    std::vector<std::string> names;
    for (const auto& item : j["languages"][0]["items"]) names.push_back(item["fileName"].get<std::string>());
    EXPECT_EQ((std::vector<std::string>{"readme.txt", "app.exe"}), names);
}
