// extract writes what the installer holds and nothing outside the target folder.
#include <gtest/gtest.h>

#include "format/checksum.h"
#include "format/records.h"
#include "tool/build/build.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/project/project.h"
#include "tool_test_support.h"

namespace {

// An installer with one language whose items carry `names`, each with `content`.
Bytes installerWithItems(const std::vector<std::string>& names, const Bytes& content = {'p', 'w', 'n'}) {
    // The package is put together record by record, without readProject or buildInstaller on the
    // way, so a test can pack names that a project build might turn down.
    PackageBuilder b;
    LanguageBlockSpec l;
    l.productName = "Evil";
    l.pageOrder = {5};
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec()));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(l));
    // The content is stored once and every item points at it: two names mean two items with the
    // same offset, sizes and checksum.
    DataStream d = b.addData(content);
    std::vector<ItemSpec> items;
    for (const std::string& name : names) {
        ItemSpec it;
        it.dataOffset = d.offset;
        it.packedSize = d.packedSize;
        it.fileSize = d.fileSize;
        it.checksum = d.checksum;
        it.strings = {name};
        items.push_back(it);
    }
    // Items keep the order of `names`, so the second name is item 1. The verify test below looks
    // for that number in the messages.
    b.addRecord(RECORD_ITEM_LIST, buildItemList(items));
    // The installer comes back as bytes in memory, which lets a caller cut or change it before it
    // is written to disk.
    return b.finish(Bytes(2000, 0));
}

Bytes installerWithItem(const std::string& name, const Bytes& content = {'p', 'w', 'n'}) {
    return installerWithItems({name}, content);
}

}  // namespace

// Builds and extracts in this process, then compares bytes with the example's source folder.
// Extracted paths follow the installed layout and not the source one: bin/hello.cmd comes out as
// hello.cmd, while data/ and docs/ keep their level.
TEST(Extract, WritesTheExampleAsItsSources) {
    fs::path dir = scratchFolder();
    BuildOptions o;
    o.output = (dir / "setup.exe").string();
    o.runtime = fakeRuntime(dir).string();
    buildInstaller(readProject(EXAMPLE_PROJECT), o);
    std::ostringstream out;
    ASSERT_EQ(0, runExtract((dir / "setup.exe").string(), (dir / "x").string(), 0, out));
    fs::path source = fs::path(EXAMPLE_PROJECT).parent_path() / "app";
    EXPECT_EQ(readBytes(source / "bin/hello.cmd"), readBytes(dir / "x/hello.cmd"));
    EXPECT_EQ(readBytes(source / "data/maps/index.txt"), readBytes(dir / "x/data/maps/index.txt"));
    EXPECT_EQ(readBytes(source / "docs/release-notes.txt"), readBytes(dir / "x/docs/release-notes.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "x/logs"));
}

// Calls runExtract directly, so a refusal arrives as a ToolError carrying the exit code. The tests
// that go through runPavo see the same code as the result of the command.
TEST(Extract, RefusesEveryPathThatLeavesTheFolder) {
    struct Case { const char* name; const char* path; };
    const Case cases[] = {
        {"parent", "..\\evil.txt"},
        {"parent with slashes", "../evil.txt"},
        {"parent inside", "a\\..\\..\\evil.txt"},
        {"dots that Windows reads as parent", "a\\...\\evil.txt"},
        {"absolute", "\\windows\\evil.txt"},
        {"absolute with slash", "/etc/evil"},
        {"drive letter", "C:\\evil.txt"},
        {"drive-relative", "C:evil.txt"},
        {"stream name", "a.txt:hidden"},
    };
    for (const Case& c : cases) {
        fs::path dir = scratchFolder() / "case";
        writeBytes(dir / "setup.exe", installerWithItem(c.path));
        // The target exists and is empty beforehand, so whatever is found in it later was written
        // by extract.
        fs::create_directories(dir / "target");
        std::ostringstream out;
        try {
            runExtract((dir / "setup.exe").string(), (dir / "target").string(), 0, out);
            ADD_FAILURE() << c.name << ": extracted";
        } catch (const ToolError& e) {
            EXPECT_EQ(EXIT_UNSAFE_PATH, e.code) << c.name << ": " << e.what();
        }
        EXPECT_TRUE(fs::is_empty(dir / "target")) << c.name;
        // This is where the parent cases would land: from target, "a\..\..\evil.txt" goes into a,
        // back to target, then up to the case folder.
        EXPECT_FALSE(fs::exists(dir / "evil.txt")) << c.name;
        // Removed so that nothing left by one case can be taken for the output of the next.
        fs::remove_all(dir);
    }
}

// The item's name is harmless here; the danger is what already lies on disk. With target/docs
// linked to elsewhere, a plain write of docs\readme.txt would create elsewhere/readme.txt, so
// checking the name alone is not enough.
TEST(Extract, RefusesToWriteThroughASymlinkInTheFolder) {
    fs::path dir = scratchFolder();
    writeBytes(dir / "setup.exe", installerWithItem("docs\\readme.txt"));
    fs::create_directories(dir / "target");
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "target/docs");
    RunResult r = runPavo("extract " + quoted(dir / "setup.exe") + " " + quoted(dir / "target"), dir);
    EXPECT_EQ(EXIT_UNSAFE_PATH, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("symbolic link")) << r.err;
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

// A cut or damaged installer, or a missing volume: extract stops with exit 8,
// and no file is left under its name, whole or partial, nor under a temporary one.
TEST(Extract, ADamagedInstallerLeavesNoPartialFile) {
    // Pseudo-random bytes hardly compress, so the packed stream stays near 300000 bytes and the
    // damage below, measured from the end of the installer, falls inside it. The fixed seed
    // repeats the same bytes on each run: the first x is 3310558080, whose top byte is 197. The
    // top byte is taken because the low bits of such a generator repeat after short cycles.
    Bytes noise(300000);
    uint32_t x = 3;
    for (uint8_t& c : noise) c = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    struct Damage { const char* name; void (*apply)(Bytes&); };
    const Damage damages[] = {
        {"cut inside the stream", [](Bytes& b) { b.resize(b.size() - 100000); }},
        {"a byte of the stream changed", [](Bytes& b) { b[b.size() - 150000] ^= 0x5A; }},
    };
    for (const Damage& d : damages) {
        fs::path dir = scratchFolder() / "case";
        Bytes installer = installerWithItem("data\\big.bin", noise);
        d.apply(installer);
        writeBytes(dir / "setup.exe", installer);
        RunResult r = runPavo("extract " + quoted(dir / "setup.exe") + " " + quoted(dir / "x"), dir);
        EXPECT_EQ(EXIT_DAMAGED, r.code) << d.name << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "x/data/big.bin")) << d.name;
        // The data folder itself may remain, but it must be empty; this also catches a temporary
        // file under whatever name.
        EXPECT_TRUE(!fs::exists(dir / "x/data") || fs::is_empty(dir / "x/data")) << d.name;
        fs::remove_all(dir);
    }
    // The second volume missing: the file whose data runs into it is not written.
    fs::path dir = scratchFolder();
    writeBytes(dir / "src/big.bin", noise);
    // Volumes of 100000 bytes are too small for the noise, so its data has to run on into the
    // second one.
    writeFile(dir / "p.toml", "[product]\nname = \"P\"\n[build]\nvolume_size = 100000\n[[files]]\nsource = \"src/big.bin\"\n");
    RunResult built = runPavo("build -q --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " +
                                  quoted(fakeRuntime(dir)) + " -o " + quoted(dir / "out/setup.exe"), dir);
    ASSERT_EQ(EXIT_OK, built.code) << built.err;
    // fs::remove returns true only if the file was there, so this also proves that the build did
    // split the package.
    ASSERT_TRUE(fs::remove(dir / "out/setup.D02"));
    RunResult r = runPavo("extract " + quoted(dir / "out/setup.exe") + " " + quoted(dir / "x"), dir);
    EXPECT_EQ(EXIT_DAMAGED, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("setup.D02")) << r.err;
    EXPECT_TRUE(!fs::exists(dir / "x") || fs::is_empty(dir / "x"));
}

// Near misses of the refused forms: two dots count as a parent only when they are a whole
// component, so "..d.txt" and "e.." pass, as do a leading "./" and a closing backslash. Trailing
// dots are not refused by this function as such.
TEST(Extract, SafePathsPass) {
    for (const char* ok : {"a.txt", "sub\\dir\\b.txt", "./c.txt", "..d.txt", "e..", "folder\\"}) {
        std::string why;
        EXPECT_TRUE(safeRelativePath(ok, why)) << ok << ": " << why;
    }
}

// Names the runtime refuses to install (format/install_names.h) fail verify,
// each reported, and extract writes none of the package's items.
TEST(Extract, NamesTheRuntimeRefusesFailVerifyAndAreNeverWritten) {
    // `says` is the part of verify's message that tells the reason, so a name refused for the
    // wrong reason fails the test.
    struct Case { const char* path; const char* says; };
    // The control character's literal is split because a hex escape takes in every hex digit after
    // it: "\x01b" would be read as one character.
    const Case cases[] = {
        {"CON.tx", "device name"},
        {"sub\\nul", "device name"},
        {"x.txt.", "ends in a dot or space"},
        {"docs \\x.txt", "ends in a dot or space"},
        {"a\x01" "b.txt", "control character"},
        {"a\\\\b.txt", "empty folder level"},
        {"q?.txt", "holds '?'"},
        {"..\\x.t", "\"..\" component"},
        {"C:x.tx", "names a drive"},
        {"\\abs.txt", "starts with a backslash"},
    };
    for (const Case& c : cases) {
        fs::path dir = scratchFolder() / "case";
        // The good name comes first, as item 0, so extract meets it before the bad one and must
        // still leave it unwritten.
        writeBytes(dir / "setup.exe", installerWithItems({"ok.txt", c.path}));
        RunResult v = runPavo("verify " + quoted(dir / "setup.exe"), dir);
        // The same bad name gives two exit codes: verify calls the package damaged and lists its
        // findings on standard output, while extract reports an unsafe path on standard error.
        EXPECT_EQ(EXIT_DAMAGED, v.code) << c.path << ": " << v.out;
        EXPECT_NE(std::string::npos, v.out.find("item 1 (" + std::string(c.path) + "): the runtime refuses its name"))
            << c.path << ": " << v.out;
        EXPECT_NE(std::string::npos, v.out.find(c.says)) << c.path << ": " << v.out;
        EXPECT_EQ(std::string::npos, v.out.find("item 0")) << c.path << ": " << v.out;
        RunResult x = runPavo("extract " + quoted(dir / "setup.exe") + " " + quoted(dir / "target"), dir);
        EXPECT_EQ(EXIT_UNSAFE_PATH, x.code) << c.path << ": " << x.err;
        EXPECT_NE(std::string::npos, x.err.find(std::string("\"") + c.path + "\"")) << c.path << ": " << x.err;
        EXPECT_TRUE(!fs::exists(dir / "target") || fs::is_empty(dir / "target")) << c.path;
        fs::remove_all(dir);
    }
    // Two refused names: both reported at once.
    fs::path dir = scratchFolder();
    // The good name stands between the two bad ones, so the check has to go on past the first
    // refusal and past a valid item to report both.
    writeBytes(dir / "setup.exe", installerWithItems({"CON.tx", "ok.txt", "x.txt."}));
    RunResult x = runPavo("extract " + quoted(dir / "setup.exe") + " " + quoted(dir / "target"), dir);
    EXPECT_EQ(EXIT_UNSAFE_PATH, x.code) << x.err;
    EXPECT_NE(std::string::npos, x.err.find("\"CON.tx\"")) << x.err;
    EXPECT_NE(std::string::npos, x.err.find("\"x.txt.\"")) << x.err;
    EXPECT_FALSE(fs::exists(dir / "target/ok.txt"));
}
