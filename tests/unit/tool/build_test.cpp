// Building installers: the example product, a project that uses every record,
// determinism across thread counts, volumes, and the records' own checks.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "format/record_checks.h"
#include "format/records.h"
#include "format/uninstall_log.h"
#include "tool/build/build.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/inspect/installer_reader.h"
#include "tool/project/project.h"
#include "tool_test_support.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

// Builds in this process and reads the project afresh on every call, so two builds share no parsed
// state. The callers pass 0 for threads where they want all of them. Errors arrive here as
// exceptions; tests that need an exit code or stderr use runPavo instead.
BuildResult build(const std::string& project, const fs::path& out, const fs::path& runtime, unsigned threads,
                  std::optional<uint64_t> volumeSize = std::nullopt) {
    BuildOptions o;
    o.output = out.string();
    o.runtime = runtime.string();
    o.threads = threads;
    o.volumeSize = volumeSize;
    return buildInstaller(readProject(project), o);
}

// The set folds repeats: two languages write two LanguageBlock records but give one name.
// Comparing with it proves which record types are present, not their number or order.
std::set<std::string> recordNames(const nlohmann::ordered_json& j) {
    std::set<std::string> names;
    for (const auto& r : j["records"]) names.insert(r["name"].get<std::string>());
    return names;
}

// Reads the installer back and puts each payload through two separate judgements: the reader's own
// decoding and checkAnyRecord. The ASSERT leaves only this helper, so a caller carries on with its
// next line after it fails.
void expectAllRecordsPass(const fs::path& setup) {
    Installer in = readInstaller(setup.string());
    ASSERT_TRUE(in.hasEnd);
    for (const RecordInfo& r : in.records) {
        // The end record is exempt from both expectations; hasEnd above already vouches for it.
        if (r.type == END_RECORD) continue;
        EXPECT_TRUE(r.decoded) << recordTypeName(r.type) << ": " << r.error;
        EXPECT_EQ(RECORD_OK, checkAnyRecord(r.type, r.payload.data(), r.payload.size())) << recordTypeName(r.type);
    }
}

// Makes an RGBA image from a fixed pattern, so every run gets the same pixels. Byte i holds i * 7
// modulo 256: 0, 7, 14 and so on, with byte 37 wrapping from 259 to 3. Alpha follows the pattern
// too, so it varies from pixel to pixel.
void writePng(const fs::path& p, int w, int h) {
    std::vector<unsigned char> rgba(size_t(w * h * 4));
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7);
    std::vector<unsigned char> png;
    // STBI_WRITE_NO_STDIO leaves out stb's functions that write files, so the PNG is gathered in
    // memory through a callback. stb takes a plain function pointer, which only a lambda without
    // captures converts to; the vector therefore travels as ctx.
    stbi_write_png_to_func([](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(ctx);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    }, &png, w, h, 4, rgba.data(), w * 4);
    writeBytes(p, Bytes(png.begin(), png.end()));
}

// A project that writes every record type: two languages with their own items
// and registry lists, images of both kinds, backgrounds, an uninstaller, a preview.
fs::path fullProject(const fs::path& dir) {
    // Incompressible, so that the data spreads over three volumes.
    std::string noise(400000, 0);
    // The fixed seed makes the noise identical in every run. Unsigned arithmetic wraps at 32 bits,
    // and the top byte is taken because the low bits of such a generator repeat after short
    // periods. The first step gives 0x41C67EA6, so the first character is 0x41.
    uint32_t x = 1;
    for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);
    writeFile(dir / "src/app.txt", noise);
    writeFile(dir / "src/lib/one.dll", "not really a library");
    writeFile(dir / "src/deutsch.txt", "nur deutsch");
    writeFile(dir / "licence.txt", "Licence\r\nterms\r\n");
    writePng(dir / "side.png", 140, 316);
    // The palette has 256 entries, as 8 bits per pixel allow. FullProject expects this depth to
    // survive as bitCount 8, so a change of format here must be matched there.
    writeBytes(dir / "header.bmp", buildBitmapFile(buildPackedDib(57, 57, 8, std::vector<uint32_t>(256, 0x123456), {})));
    writePng(dir / "bg800.png", 80, 60);
    writePng(dir / "bg1024.png", 102, 76);
    fakeUninstaller(dir);
    // The tests below find things by position, so the order of entries here matters: English is
    // language 0 and Deutsch language 1, app.txt comes before the library, and deutsch.txt belongs
    // to Deutsch alone. Source paths are relative to dir, where the files above were written.
    writeFile(dir / "full.toml", R"(
[product]
name = "Full Product"
default_directory = "#Program Files#\\Full"
[build]
volume_size = 200000
[options]
silent = false
page_title_in_caption = true
[remember]
registry_root = "HKLM"
registry_key = "Software\\Full"
ini_file = "full.ini"
ini_section = "Setup"
ini_key = "Folder"
[compression]
block_size = 65536
[appearance]
mode = "full-screen"
bitmap = "tile"
side_image = "side.png"
header_image = "header.bmp"
images = ["side.png"]
[[appearance.background_bitmaps]]
file = "bg800.png"
screen = [800, 600]
[[appearance.background_bitmaps]]
file = "bg1024.png"
[appearance.pages.welcome]
side_image = 3
controls = [ { kind = "rich-text", id = 1000, rect = [10, 10, 300, 100], box = true } ]
[[language]]
name = "English"
licence_file = "licence.txt"
[[language]]
name = "Deutsch"
pages = ["welcome", "directory", "progress", "finish"]
[language.texts.buttons]
next = "&Weiter >"
[[files]]
source = "src/app.txt"
shortcut = { name = "App", groups = ["Full", "#Startup#"], icon_index = 2 }
[[files]]
source = "src/lib/*.dll"
kind = "custom"
folder = "#System#\\Full"
flags = ["self-register", "only-if-absent"]
compression = "bzip2"
[[files]]
source = "src/deutsch.txt"
languages = ["Deutsch"]
run = "at-exit"
flags = ["document"]
[[folders]]
path = "cache"
[uninstaller]
executable = "uninst.exe"
shortcut = { name = "Uninstall", groups = ["Full"] }
[[uninstaller.remove_registry]]
root = "HKLM"
key = "Software\\Full"
[preview]
page = "directory"
language = 1
)");
    return dir / "full.toml";
}

}  // namespace

// Follows the plain path from project to installer and back: build in process, verify, check each
// record, then inspect through the executable. The single output file shows that the example needs
// no further volumes.
TEST(ExampleProduct, BuildsVerifiesAndShowsEveryRecord) {
    fs::path dir = scratchFolder();
    fs::path runtime = fakeRuntime(dir);
    BuildResult r = build(EXAMPLE_PROJECT, dir / "setup.exe", runtime, 0);
    ASSERT_EQ(1u, r.files.size());

    std::ostringstream report;
    EXPECT_EQ(0, runVerify((dir / "setup.exe").string(), report)) << report.str();
    expectAllRecordsPass(dir / "setup.exe");

    RunResult inspect = runPavo("inspect --json " + quoted(dir / "setup.exe"), dir);
    ASSERT_EQ(0, inspect.code) << inspect.err;
    // parse throws on anything that is not one JSON document, so this also holds inspect --json to
    // printing nothing else on stdout.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(inspect.out);
    std::set<std::string> expected = {"HeadCheck", "AppearanceBlock", "PanelImageList", "Title", "TitleStyle",
                                      "LanguageBlock", "ItemList", "End"};
    // The sets must be equal, so a record type that newly appears in the example fails here just
    // as a lost one does.
    EXPECT_EQ(expected, recordNames(j));
    for (const char* section : {"appearance", "panelImages", "title", "titleStyle", "languages"})
        EXPECT_TRUE(j.contains(section)) << section;
    const auto& english = j["languages"][0];
    EXPECT_EQ("Pavo Example", english["productName"]);
    EXPECT_EQ(7u, english["items"].size());
    EXPECT_EQ(7u, english["pages"].size());
    EXPECT_EQ(7u, j["appearance"]["layouts"].size());
    EXPECT_EQ(33u, english["texts"]["messages"].size());
}

TEST(ExampleProduct, OneThreadAndAllThreadsGiveTheSameBytes) {
    fs::path dir = scratchFolder();
    fs::path runtime = fakeRuntime(dir);
    fs::path project = fullProject(dir);
    // Each build gets a folder of its own because all three produce the same file names; in one
    // folder the later volumes would overwrite the earlier ones.
    build(project.string(), dir / "one/setup.exe", runtime, 1);
    build(project.string(), dir / "all/setup.exe", runtime, 0);
    build(project.string(), dir / "seven/setup.exe", runtime, 7);
    for (const char* name : {"setup.exe", "setup.D01", "setup.D02"}) {
        Bytes one = readBytes(dir / "one" / name);
        // Two empty results would compare equal, so the reference must hold data before the
        // comparison means anything. Naming D01 and D02 also requires the project to fill three
        // files.
        ASSERT_FALSE(one.empty()) << name;
        EXPECT_EQ(one, readBytes(dir / "all" / name)) << name;
        EXPECT_EQ(one, readBytes(dir / "seven" / name)) << name;
    }
    // The example too, through the executable.
    RunResult a = runPavo("build -q --threads 1 --runtime " + quoted(runtime) + " -o " + quoted(dir / "a.exe") + " " +
                              EXAMPLE_PROJECT, dir);
    // No --threads here: the default count has to give the same bytes as the single thread above.
    RunResult b = runPavo("build -q --runtime " + quoted(runtime) + " -o " + quoted(dir / "b.exe") + " " + EXAMPLE_PROJECT, dir);
    ASSERT_EQ(0, a.code) << a.err;
    ASSERT_EQ(0, b.code) << b.err;
    EXPECT_EQ(readBytes(dir / "a.exe"), readBytes(dir / "b.exe"));
}

// Goes through the same steps as the example's test with a project that adds six record types to
// the example's eight, then checks values whose place or form the build decides. The removal of a
// volume comes last because it spoils the output for every other check.
TEST(FullProject, WritesEveryRecordTypeAcrossVolumes) {
    fs::path dir = scratchFolder();
    BuildResult r = build(fullProject(dir).string(), dir / "out/setup.exe", fakeRuntime(dir), 0);
    EXPECT_GE(r.files.size(), 2u);
    std::ostringstream report;
    EXPECT_EQ(0, runVerify((dir / "out/setup.exe").string(), report)) << report.str();
    expectAllRecordsPass(dir / "out/setup.exe");

    nlohmann::ordered_json j = inspectJson((dir / "out/setup.exe").string());
    std::set<std::string> expected = {"HeadCheck", "AppearanceBlock", "PanelImageList", "ScreenSizeTable", "BackgroundBitmap",
                                      "Title", "TitleStyle", "LanguageBlock", "ItemList", "RegistryEntryList",
                                      "Uninstaller", "SoftwareEntry", "PreviewRecord", "End"};
    EXPECT_EQ(expected, recordNames(j));
    EXPECT_EQ(2u, j["languages"].size());
    // The first pair is the screen given in the project. The second bitmap names no screen, so its
    // own size, 102 by 76, stands in the table.
    EXPECT_EQ("[[800,600],[102,76]]", j["screenSizes"].dump());
    // The three are side_image, header_image and the one entry of images, in that order. side.png
    // is named twice and counts twice.
    EXPECT_EQ(3u, j["panelImages"].size());
    EXPECT_EQ(8, j["panelImages"][1]["bitCount"]);     // an 8-bit BMP is carried as it is
    EXPECT_EQ(24, j["panelImages"][0]["bitCount"]);    // a PNG becomes 24-bit
    EXPECT_EQ("directory", j["preview"]["page"]);

    const auto& english = j["languages"][0]["items"];
    const auto& deutsch = j["languages"][1]["items"];
    ASSERT_EQ(4u, english.size());                  // uninstaller, app, dll, cache
    // One more than English: deutsch.txt, whose languages list names only Deutsch.
    ASSERT_EQ(5u, deutsch.size());
    EXPECT_TRUE(english[0]["uninstaller"].get<bool>());
    EXPECT_EQ("Full;#Startup#", english[1]["groups"]);
    EXPECT_EQ(2, english[1]["iconIndex"]);
    EXPECT_EQ("#System#\\Full", english[2]["customFolder"]);
    // The project says "cache"; a folder item carries a closing backslash in its file name.
    EXPECT_EQ("cache\\", english[3]["fileName"]);
    EXPECT_EQ("&Weiter >", j["languages"][1]["texts"]["buttons"][1]);
    // app.txt has no languages list, so it stands at index 1 in both, right after the uninstaller.
    EXPECT_EQ(english[1]["dataOffset"], deutsch[1]["dataOffset"]);   // shared data is stored once
    EXPECT_EQ("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Full Product",
              j["languages"][0]["registry"][1]["key"]);

    // A missing volume is found by verify.
    fs::remove(dir / "out/setup.D02");
    // setup.exe itself is still intact, so verify has to notice the gap by following the data into
    // the later volumes, and its report must name the file.
    std::ostringstream damaged;
    EXPECT_EQ(EXIT_DAMAGED, runVerify((dir / "out/setup.exe").string(), damaged));
    EXPECT_NE(std::string::npos, damaged.str().find("setup.D02")) << damaged.str();
}

// One billion seconds after the start of 1970 is 2001-09-09 01:46:40 UTC. Item 1 is app.txt,
// written moments ago, so its real file time could not produce that date.
TEST(FullProject, SourceDateEpochSetsTheFileTimes) {
    fs::path dir = scratchFolder();
    setenv("SOURCE_DATE_EPOCH", "1000000000", 1);
    build(fullProject(dir).string(), dir / "setup.exe", fakeRuntime(dir), 0);
    // The build runs in this process and reads this process's environment, so the variable is
    // removed once the build is done; later tests would otherwise inherit the fixed time.
    unsetenv("SOURCE_DATE_EPOCH");
    nlohmann::ordered_json j = inspectJson((dir / "setup.exe").string());
    EXPECT_EQ("2001-09-09T01:46:40Z", j["languages"][0]["items"][1]["times"]["written"]);
    EXPECT_EQ("2001-09-09T01:46:40Z", j["languages"][0]["items"][1]["times"]["created"]);
}

TEST(Verify, FindsACorruptStream) {
    fs::path dir = scratchFolder();
    build(EXAMPLE_PROJECT, dir / "setup.exe", fakeRuntime(dir), 0);
    Bytes b = readBytes(dir / "setup.exe");
    Installer in = readInstaller((dir / "setup.exe").string());
    // The data area begins right after the four-byte length field.
    size_t dataStart = size_t(in.lengthFieldOffset + 4);
    // XOR with 0x55 flips four bits, so the byte is sure to change whatever it was. The file keeps
    // its length and its head, which leaves the item's own data as the only thing verify can
    // object to.
    b[dataStart + 40] ^= 0x55;     // inside the first item's stream
    writeBytes(dir / "setup.exe", b);
    std::ostringstream report;
    EXPECT_EQ(EXIT_DAMAGED, runVerify((dir / "setup.exe").string(), report));
    EXPECT_NE(std::string::npos, report.str().find("hello.cmd")) << report.str();
}

// Stored records have no stream check of their own: the head check makes
// every flipped bit between the marker and the data area damage, for
// verify, extract and inspect alike.
TEST(HeadCheck, EveryFlippedBitInTheHeadIsDamage) {
    fs::path dir = scratchFolder();
    Project project = readProject(EXAMPLE_PROJECT);
    // Method 0 stores the records. It is set between reading and building, which is why this test
    // does not use the build helper.
    project.recordMethod = 0;
    BuildOptions o;
    o.output = (dir / "setup.exe").string();
    o.runtime = fakeRuntime(dir).string();
    o.threads = 1;
    buildInstaller(project, o);
    Bytes good = readBytes(dir / "setup.exe");
    Installer in = readInstaller((dir / "setup.exe").string());
    size_t first = size_t(in.markerOffset + PACKAGE_MARKER_SIZE), end = size_t(in.lengthFieldOffset + 4);
    // Damage may show as a returned exit code or as a thrown ToolError, and both count. An
    // exception of another type is not caught and fails the test.
    auto damaged = [&](const std::function<int()>& command) {
        try {
            return command() == EXIT_DAMAGED;
        } catch (const ToolError& e) {
            return e.code == EXIT_DAMAGED;
        }
    };
    std::ostringstream sink;
    size_t passed = 0, tried = 0;
    // Samples the head evenly. A head of 6000 bytes gives a step of 10 and 600 tries, one of 1500
    // bytes a step of 2 and 750 tries; below 1200 bytes the step is 1 and each byte is tried.
    for (size_t at = first; at < end; at += std::max<size_t>(1, (end - first) / 600), ++tried) {
        Bytes b = good;
        // One bit per sampled byte, chosen by position: offset 1003 gives bit 3, mask 0x08.
        // Starting from the good copy each time keeps earlier flips from adding up.
        b[at] ^= uint8_t(1u << (at % 8));
        writeBytes(dir / "setup.exe", b);
        bool verify = damaged([&] { return runVerify((dir / "setup.exe").string(), sink); });
        bool extract = damaged([&] { return runExtract((dir / "setup.exe").string(), (dir / "out").string(), 0, sink); });
        // inspectJson returns a document, not an exit code, so only a throw can report damage;
        // coming back normally counts as the flip going unnoticed.
        bool inspect = damaged([&] {
            inspectJson((dir / "setup.exe").string());
            return EXIT_OK;
        });
        if (!verify || !extract || !inspect) ++passed;
        EXPECT_TRUE(verify && extract && inspect) << "bit " << at % 8 << " of byte " << at - first << " after the marker";
    }
    EXPECT_EQ(0u, passed) << "of " << tried;
    // The same head intact passes.
    writeBytes(dir / "setup.exe", good);
    EXPECT_EQ(EXIT_OK, runVerify((dir / "setup.exe").string(), sink));
}

// The runtime takes the first marker it finds as its package: a runtime that
// holds one where its search looks is refused, one before that is not.
TEST(Runtime, AMarkerInsideIsRefusedOnlyWhereTheSearchFindsIt) {
    struct MarkerCase { size_t at; bool refused; };
    // The first two cases sit on either side of the search's first offset, so a limit that is off
    // by one fails one of them.
    const MarkerCase cases[] = {{MARKER_FIRST_OFFSET - 1, false}, {MARKER_FIRST_OFFSET, true}, {2994, true}};
    for (const MarkerCase& c : cases) {
        fs::path dir = scratchFolder();
        fs::path runtime = fakeRuntime(dir);
        Bytes rt = readBytes(runtime);
        // Overwrites bytes in place, so the runtime keeps its size. It must be at least at +
        // PACKAGE_MARKER_SIZE bytes long.
        std::copy(PACKAGE_MARKER, PACKAGE_MARKER + PACKAGE_MARKER_SIZE, rt.begin() + long(c.at));
        writeBytes(runtime, rt);
        writeFile(dir / "p.toml", "[product]\nname = \"P\"\n");
        RunResult r = runPavo("build -q --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " + quoted(runtime) +
                                  " -o " + quoted(dir / "setup.exe"), dir);
        if (c.refused) {
            EXPECT_EQ(EXIT_INPUT, r.code) << c.at;
            EXPECT_NE(std::string::npos, r.err.find("package marker (at offset " + std::to_string(c.at) + ")")) << r.err;
        } else {
            ASSERT_EQ(EXIT_OK, r.code) << c.at << ": " << r.err;
            // The package follows the runtime's image as the project's resources leave it.
            Bytes setup = readBytes(dir / "setup.exe");
            // The image end is measured in the finished setup, since resources can change the
            // image's size. Equality also shows that the reader passed over the planted marker and
            // found the package's own.
            EXPECT_EQ(peImageEnd(setup.data(), setup.size()), readInstaller((dir / "setup.exe").string()).markerOffset);
        }
    }
}
