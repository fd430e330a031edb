// setup.exe's own resources: the manifest, version resource and icon the
// build writes into the runtime and the uninstaller, read back from the PE
// resources of a built setup; and images whose resources cannot be rewritten.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "format/byte_order.h"
#include "format/uninstall_log.h"
#include "tool/build/pe_image.h"
#include "tool/build/pe_version.h"
#include "tool/platform/errors.h"
#include "tool/inspect/installer_reader.h"
#include "tool/pe/program_resources.h"
#include "tool_test_support.h"

namespace {

// An .ico of a 16x16 and a 256x256 image (their bytes stand in for pixels).
Bytes iconFile() {
    // Header fields in order: reserved 0, type 1 for an icon, then the number of directory
    // entries. Each entry below takes 16 bytes, which is why the pixel data can start at 6 + 2 *
    // 16 = 38.
    Bytes ico;
    appendU16(ico, 0);
    appendU16(ico, 1);
    appendU16(ico, 2);
    // An .ico stores a side in one byte, so 256 cannot be written and 0 stands for it.
    const uint8_t sizes[2] = {16, 0};
    for (int i = 0; i < 2; ++i) {
        ico.insert(ico.end(), {sizes[i], sizes[i], 0, 0});
        appendU16(ico, 1);
        appendU16(ico, 32);
        appendU32(ico, 40);
        // Offsets count from the start of the file: 38 for the first image and 78 for the second,
        // each 40 bytes long. The tests slice the expected data at these same places, so a change
        // to the layout must be made there too.
        appendU32(ico, uint32_t(6 + 32 + 40 * i));
    }
    // The bytes run from 0 to 79 across both images, so the two differ and a swap or a shifted
    // slice shows up in a comparison.
    for (int i = 0; i < 80; ++i) ico.push_back(uint8_t(i));
    return ico;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed read
// the test is marked failed but goes on with whatever was collected, so callers still check what
// they look up.
std::vector<Resource> resourcesOf(const Bytes& image) {
    std::vector<Resource> rs;
    std::string why;
    EXPECT_TRUE(readResources(image.data(), image.size(), rs, why)) << why;
    return rs;
}

// Gives the first resource of a numeric type, or null when there is none; a type identified by
// text is passed over whatever its id field holds. The pointer leads into rs and holds only as
// long as that vector lives unchanged.
const Resource* find(const std::vector<Resource>& rs, uint32_t type) {
    for (const Resource& r : rs)
        if (!r.type.named() && r.type.id == type) return &r;
    return nullptr;
}

// Cuts a built setup at the marker offset the installer reader reports, leaving the program
// without the package behind it. The tests need this because resources and checksum belong to the
// program part alone.
Bytes runtimePart(const fs::path& setup) {
    Bytes all = readBytes(setup);
    size_t end = size_t(readInstaller(setup.string()).markerOffset);
    return Bytes(all.begin(), all.begin() + long(end));
}

const char* const PRODUCT = R"([product]
name = "Caf\u00e9 Tool"
version = "2.5.1"
publisher = "Pavo Makers"
description = "Installs the caf\u00e9 tool"
copyright = "(c) 2026 Pavo Makers"
setup_icon = "app.ico"
scope = "user"
)";

}  // namespace

// Builds once with every product key set, then reads the result in two ways: through the resource
// and PE readers on the program part, and through the JSON that inspect prints for the whole
// setup.
TEST(ProgramResources, TheBuiltSetupCarriesTheProjectsManifestVersionAndIcon) {
    fs::path dir = scratchFolder();
    writeBytes(dir / "app.ico", iconFile());
    writeFile(dir / "p.toml", PRODUCT);
    RunResult r = runPavo("build -q " + quoted(dir / "p.toml") + " --runtime " + quoted(fakeRuntime(dir)) +
                              " --uninstaller " + quoted(fakeUninstaller(dir)) + " -o " + quoted(dir / "setup.exe"), dir);
    ASSERT_EQ(0, r.code) << r.err;
    Bytes runtime = runtimePart(dir / "setup.exe");
    // Still the runtime pavo knows, its image ending where the package starts.
    EXPECT_EQ("", programMismatch(runtime.data(), runtime.size(), RUNTIME_IDENTITY));
    EXPECT_EQ(runtime.size(), peImageEnd(runtime.data(), runtime.size()));
    std::vector<Resource> rs = resourcesOf(runtime);

    // The manifest is searched as plain text, so the attributes and the longPathAware element must
    // appear with exactly this spelling and quoting.
    const Resource* manifest = find(rs, RT_MANIFEST_TYPE);
    ASSERT_NE(nullptr, manifest);
    std::string xml(manifest->data.begin(), manifest->data.end());
    for (const char* part : {"name=\"Pavo.Setup\"", "level=\"asInvoker\"", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
                             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", ">true</longPathAware>"})
        EXPECT_NE(std::string::npos, xml.find(part)) << part << " not in:\n" << xml;

    const Resource* version = find(rs, RT_VERSION_TYPE);
    ASSERT_NE(nullptr, version);
    std::vector<std::pair<std::string, std::string>> strings;
    ASSERT_TRUE(readVersionStrings(version->data.data(), version->data.size(), strings));
    // Comparing whole vectors fixes the order of the strings as well as their values, and an extra
    // or missing string fails too.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CompanyName", "Pavo Makers"}, {"FileDescription", "Installs the caf\u00e9 tool"}, {"FileVersion", "2.5.1"},
        {"ProductName", "Caf\u00e9 Tool"}, {"ProductVersion", "2.5.1"}, {"LegalCopyright", "(c) 2026 Pavo Makers"}};
    EXPECT_EQ(expected, strings);
    // The fixed part, as Windows' file properties read it (pe_version's reader).
    PeVersion fixed;
    ASSERT_TRUE(readPeVersion(runtime.data(), runtime.size(), fixed));
    EXPECT_EQ(0x00020005u, fixed.fileVersionMS);
    EXPECT_EQ(0x00010000u, fixed.fileVersionLS);
    EXPECT_EQ(1033u, fixed.languageId);

    const Resource* group = find(rs, RT_GROUP_ICON_TYPE);
    ASSERT_NE(nullptr, group);
    // A group icon resource has the same 6-byte header as an .ico, but its entries take 14 bytes
    // instead of 16: the 4-byte file offset at the end gives way to a 2-byte resource id.
    ASSERT_EQ(6u + 2 * 14, group->data.size());
    Bytes ico = iconFile();
    for (int i = 0; i < 2; ++i) {
        // The id sits 12 bytes into the entry and names the separate icon resource that holds this
        // image's data. Following it checks the link between the two as well as the bytes.
        uint16_t id = getU16(group->data.data() + 6 + 14 * i + 12);
        const Resource* image = nullptr;
        for (const Resource& x : rs)
            if (x.type.id == RT_ICON_TYPE && x.name.id == id) image = &x;
        ASSERT_NE(nullptr, image) << id;
        EXPECT_EQ(Bytes(ico.begin() + 38 + 40 * i, ico.begin() + 78 + 40 * i), image->data);
    }

    // The checksum field holds the image's checksum.
    PeHeaders h;
    ASSERT_TRUE(readPeHeaders(runtime.data(), runtime.size(), h));
    // In a 32-bit image the data directories start 96 bytes into the optional header and the
    // checksum field lies at 64, so stepping back 96 and forward 64 finds it. The same position is
    // handed to peChecksum.
    size_t checksum = h.directories - 96 + 64;
    EXPECT_EQ(peChecksum(runtime.data(), runtime.size(), checksum), getU32(runtime.data() + checksum));

    // inspect shows the same.
    RunResult j = runPavo("inspect --json " + quoted(dir / "setup.exe"), dir);
    ASSERT_EQ(0, j.code) << j.err;
    nlohmann::json program = nlohmann::json::parse(j.out)["program"];
    EXPECT_EQ("asInvoker", program["executionLevel"]);
    // The number has all four parts here, while the FileVersion string above keeps the project's
    // own 2.5.1.
    EXPECT_EQ("2.5.1.0", program["version"]["fileVersion"]);
    EXPECT_EQ("Caf\u00e9 Tool", program["version"]["strings"]["ProductName"]);
    EXPECT_EQ((std::vector<std::string>{"16x16, 32 bits", "256x256, 32 bits"}), program["iconSizes"]);
    EXPECT_EQ(4u, program["supportedOS"].size());
}

// The same project gives the same bytes; the execution level follows the scope.
TEST(ProgramResources, DeterministicAndOneLevelPerScope) {
    fs::path dir = scratchFolder();
    const std::pair<const char*, const char*> scopes[] = {
        {"machine", "requireAdministrator"}, {"user", "asInvoker"}, {"either", "highestAvailable"}};
    for (const auto& s : scopes) {
        writeFile(dir / "p.toml", std::string("[product]\nname = \"P\"\nscope = \"") + s.first + "\"\n");
        Bytes first;
        // Both runs use the same paths and inputs, so a difference can only come from the build
        // itself, for instance a time or an unstable order that got into the program part.
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(0, runPavo("build -q --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " +
                                     quoted(fakeRuntime(dir)) + " -o " + quoted(dir / "setup.exe"), dir).code);
            Bytes runtime = runtimePart(dir / "setup.exe");
            if (run == 0) first = runtime;
            else EXPECT_EQ(first, runtime) << s.first;
        }
        ResourceSummary summary;
        std::string why;
        ASSERT_TRUE(summariseResources(first.data(), first.size(), summary, why)) << why;
        EXPECT_EQ(s.second, summary.executionLevel) << s.first;
        // Rewriting what pavo wrote replaces its last section: the image does not grow.
        std::vector<Resource> rs = resourcesOf(first);
        Bytes again;
        ASSERT_TRUE(replaceResources(first, rs, again, why)) << why;
        EXPECT_EQ(first, again) << s.first;
    }
}

// The uninstaller's resources stay as built unless the project uses the keys
// they follow, so that an older project's package keeps its bytes.
TEST(ProgramResources, TheUninstallerChangesOnlyForTheNewKeys) {
    fs::path dir = scratchFolder();
    Bytes uninstaller = readBytes(fakeUninstaller(dir));
    // Builds with the given extra lines under [product] and returns the uninstaller payload from
    // the package. Without such a record it returns empty bytes, which the comparisons below then
    // reject. The command names uninst.exe directly, so that file must be in dir before the first
    // call.
    auto carried = [&](const std::string& product) {
        writeFile(dir / "p.toml", "[product]\nname = \"P\"\nversion = \"1.0\"\n" + product);
        RunResult r = runPavo("build -q " + quoted(dir / "p.toml") + " --runtime " + quoted(fakeRuntime(dir)) +
                                  " --uninstaller " + quoted(dir / "uninst.exe") + " -o " + quoted(dir / "setup.exe"), dir);
        EXPECT_EQ(0, r.code) << r.err;
        for (const RecordInfo& rec : readInstaller((dir / "setup.exe").string()).records)
            if (rec.type == RECORD_UNINSTALLER) return rec.payload;
        return Bytes();
    };
    EXPECT_EQ(uninstaller, carried(""));
    Bytes changed = carried("scope = \"either\"\n");
    ResourceSummary s;
    std::string why;
    ASSERT_TRUE(summariseResources(changed.data(), changed.size(), s, why)) << why;
    EXPECT_EQ("Pavo.Uninstaller", s.identity);
    EXPECT_EQ("highestAvailable", s.executionLevel);
    EXPECT_EQ(changed.size(), peImageEnd(changed.data(), changed.size()));
}

// The manifest's settings: a UTF-8 project asks setup.exe and its uninstaller
// for the UTF-8 code page; DPI awareness only when asked; a windows-1252
// project's manifest carries longPathAware alone.
TEST(ProgramResources, ManifestSettingsFollowTheProject) {
    fs::path dir = scratchFolder();
    auto settingsOf = [](const Bytes& image) {
        ResourceSummary s;
        std::string why;
        EXPECT_TRUE(summariseResources(image.data(), image.size(), s, why)) << why;
        return s.windowsSettings;
    };
    using Settings = std::vector<std::pair<std::string, std::string>>;
    const Settings plain = {{"longPathAware", "true"}};
    const Settings utf8 = {{"longPathAware", "true"}, {"activeCodePage", "UTF-8"}};
    // The first case leaves encoding out and expects the plain settings; the second adds one
    // setting after longPathAware, and the order counts.
    const std::pair<const char*, Settings> cases[] = {{"", plain}, {"encoding = \"utf-8\"\n", utf8}};
    for (const auto& c : cases) {
        writeFile(dir / "p.toml", std::string("[product]\nname = \"P\"\n") + c.first);
        RunResult r = runPavo("build -q " + quoted(dir / "p.toml") + " --runtime " + quoted(fakeRuntime(dir)) +
                                  " --uninstaller " + quoted(fakeUninstaller(dir)) + " -o " + quoted(dir / "setup.exe"), dir);
        ASSERT_EQ(0, r.code) << r.err;
        EXPECT_EQ(c.second, settingsOf(runtimePart(dir / "setup.exe"))) << c.first;
        Bytes carried;
        for (const RecordInfo& rec : readInstaller((dir / "setup.exe").string()).records)
            if (rec.type == RECORD_UNINSTALLER) carried = rec.payload;
        // An empty extra line means no key the uninstaller follows was used, so its bytes must
        // equal the input. Otherwise its manifest must show the same settings as the setup's.
        if (c.first[0]) EXPECT_EQ(c.second, settingsOf(carried));
        else EXPECT_EQ(readBytes(fakeUninstaller(dir)), carried);
    }
    // The DPI settings are tested below the command line: a manifest is built from a plan, put in
    // place of the one in a fake program, and read back from the rewritten image.
    ManifestSettings dpi;
    dpi.dpiAware = true;
    ManifestPlan plan;
    plan.executionLevel = "asInvoker";
    plan.windowsSettings = windowsSettingsFor(dpi);
    std::string xml, why;
    ASSERT_TRUE(buildManifest("<assemblyIdentity name=\"Pavo.Setup\"/>", plan, xml, why)) << why;
    Bytes image = fakeProgram("Pavo.Setup");
    std::vector<Resource> rs = resourcesOf(image);
    for (Resource& res : rs)
        if (res.type.id == RT_MANIFEST_TYPE) res.data.assign(xml.begin(), xml.end());
    Bytes out;
    ASSERT_TRUE(replaceResources(image, rs, out, why)) << why;
    EXPECT_EQ((Settings{{"longPathAware", "true"}, {"dpiAware", "true/pm"}, {"dpiAwareness", "PerMonitorV2, PerMonitor"}}),
              settingsOf(out));
}

// Hostile runtimes: each gives an error in words, never a crash or a read
// outside the image.
TEST(ProgramResources, MalformedImagesAreRefused) {
    Bytes good = fakeProgram("Pavo.Setup");
    // The fake program has its PE signature at 0x40; 4 bytes of signature and 20 of file header
    // put the optional header at 0x58. Its 224 bytes are followed by the section table, and the
    // resource section starts at 0x200 in the file. The mutations below depend on this layout.
    const size_t opt = 0x58;
    // A plain function pointer suffices because the lambdas capture nothing; each one changes a
    // single field of a fresh copy.
    struct Case { const char* name; void (*mutate)(Bytes&); };
    const Case cases[] = {
        {"no PE header", [](Bytes& b) { b[0x40] = 'X'; }},
        {"file alignment 0", [](Bytes& b) { putU32(b.data() + 0x58 + 36, 0); }},
        {"section alignment below the file's", [](Bytes& b) { putU32(b.data() + 0x58 + 32, 0x100); }},
        {"section beyond the file", [](Bytes& b) { putU32(b.data() + 0x58 + 224 + 20, 0x7FFFFFF0); }},
        {"resource directory outside", [](Bytes& b) { putU32(b.data() + 0x58 + 96 + 16, 0x900000); }},
        {"type entry pointing outside", [](Bytes& b) { putU32(b.data() + 0x200 + 20, 0x8FFFFFF0u); }},
        {"a directory that names itself", [](Bytes& b) {
             // The high bit marks the entry as leading to a subdirectory, and the remaining bits
             // are its offset from the start of the resources. Offset 0 is the root, so a reader
             // that followed it without a limit on depth would never finish.
             putU32(b.data() + 0x200 + 20, 0x80000000u);   // the root again, at level 1
         }},
        {"too many entries", [](Bytes& b) { putU16(b.data() + 0x200 + 14, 0xFFFF); }},
        {"data entry outside", [](Bytes& b) { putU32(b.data() + 0x200 + 72 + 4, 0x7FFFFFFF); }},
        {"a name outside", [](Bytes& b) { putU32(b.data() + 0x200 + 16, 0x80FFFFF0u); }},
        {"too many sections", [](Bytes& b) { putU16(b.data() + 0x46, 200); }},
        {"headers beyond the file", [](Bytes& b) { putU32(b.data() + 0x58 + 60, 0x100000); }},
    };
    std::string why;
    std::vector<Resource> rs;
    // The unchanged image must read first. This shows that the refusals below come from the
    // mutations, and it supplies the resources offered to the writer.
    ASSERT_TRUE(readResources(good.data(), good.size(), rs, why)) << why;
    for (const Case& c : cases) {
        Bytes b = good;
        c.mutate(b);
        // Emptied so that a refusal which sets no message is noticed instead of passing on an
        // older text.
        why.clear();
        std::vector<Resource> read;
        Bytes out;
        // Either step may refuse. The writer runs only if the reader accepted the image, and it
        // gets the good image's resources, so a refusal there is due to the damaged image and not
        // to the list.
        bool ok = readResources(b.data(), b.size(), read, why) && replaceResources(b, rs, out, why);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    // Through the build: an error naming the runtime, no installer.
    fs::path dir = scratchFolder();
    Bytes bad = good;
    // Same damage as the "file alignment 0" case, now sent through the whole command to check exit
    // code, message and absence of output.
    putU32(bad.data() + opt + 36, 0);
    writeBytes(dir / "bad-runtime.exe", bad);
    writeFile(dir / "p.toml", "[product]\nname = \"P\"\n");
    RunResult r = runPavo("build -q --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " +
                              quoted(dir / "bad-runtime.exe") + " -o " + quoted(dir / "setup.exe"), dir);
    EXPECT_EQ(EXIT_INPUT, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("bad-runtime.exe: its resources cannot be rewritten: ")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "setup.exe"));
}

// What the writer wrote reads back, an empty resource at the section's end
// included (fuzz_pe_version found it unreadable: finding_empty_resource_at_the_end).
TEST(ProgramResources, WrittenResourcesReadBack) {
    Bytes image = fakeProgram("Pavo.Setup");
    std::vector<Resource> rs = resourcesOf(image);
    Resource empty;
    empty.type.id = 30000;      // the last: its empty data ends the section
    empty.name.id = 7;
    Resource named;
    named.type.text = u"Z";
    named.name.text = u"Data";
    named.data = {1, 2, 3};
    rs.insert(rs.begin(), named);
    rs.push_back(empty);
    Bytes out;
    std::string why;
    ASSERT_TRUE(replaceResources(image, rs, out, why)) << why;
    std::vector<Resource> again = resourcesOf(out);
    // The fake program brings one resource, its manifest, and two were added.
    ASSERT_EQ(3u, again.size());
    // Names before numbers, as Windows searches them.
    EXPECT_TRUE(again[0].type.text == u"Z" && again[0].name.text == u"Data" && again[0].data == Bytes({1, 2, 3}));
    EXPECT_EQ(RT_MANIFEST_TYPE, again[1].type.id);
    EXPECT_TRUE(again[2].type.id == 30000 && again[2].data.empty());
}

TEST(ProgramResources, AnIconFileThatIsNoneIsRefusedAtItsKey) {
    fs::path dir = scratchFolder();
    Bytes ico = iconFile();
    // Skips the 6-byte header and the first 16-byte entry, then goes 12 bytes into the second
    // entry to its offset field. The file has only 118 bytes, so 5000 lies past its end.
    putU32(ico.data() + 6 + 16 + 12, 5000);   // the second image beyond the file
    writeBytes(dir / "app.ico", ico);
    writeFile(dir / "p.toml", "[product]\nname = \"P\"\nsetup_icon = \"app.ico\"\n");
    RunResult r = runPavo("build -q --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " +
                              quoted(fakeRuntime(dir)) + " -o " + quoted(dir / "setup.exe"), dir);
    EXPECT_EQ(EXIT_INPUT, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("p.toml:1: product.setup_icon")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("outside")) << r.err;
}

TEST(ProgramResources, VersionTextsToNumbers) {
    struct Case { const char* text; uint16_t parts[4]; };
    // The cases set the rules: absent parts are 0, reading stops at the first character that fits
    // no number (1.2-beta gives 1.2, v1 gives zeros), a part above 16 bits is held at 65535, and a
    // fifth part is dropped.
    const Case cases[] = {{"2.5.1", {2, 5, 1, 0}},  {"10.0.19041.1", {10, 0, 19041, 1}}, {"1.2-beta", {1, 2, 0, 0}},
                          {"v1", {0, 0, 0, 0}},     {"70000.1", {65535, 1, 0, 0}},      {"1.2.3.4.5", {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        // Left without values on purpose of the check: parseVersion has to fill all four parts,
        // even for a text such as v1 that yields no number.
        uint16_t parts[4];
        parseVersion(c.text, parts);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.parts[i], parts[i]) << c.text << " part " << i;
    }
}

// The modern theme's setup declares per-monitor DPI awareness (the wizard scales
// itself); a classic setup's manifest stays without it.
TEST(ProgramResources, OnlyTheModernThemeDeclaresDpiAwareness) {
    fs::path dir = scratchFolder();
    for (const char* theme : {"classic", "modern"}) {
        writeFile(dir / "p.toml", std::string("[product]\nname = \"P\"\n[appearance]\ntheme = \"") + theme + "\"\n");
        RunResult r = runPavo("build -q --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " +
                                  quoted(fakeRuntime(dir)) + " -o " + quoted(dir / "setup.exe"), dir);
        ASSERT_EQ(0, r.code) << r.err;
        const Resource* manifest = find(resourcesOf(runtimePart(dir / "setup.exe")), RT_MANIFEST_TYPE);
        ASSERT_NE(nullptr, manifest);
        std::string xml(manifest->data.begin(), manifest->data.end());
        // Presence is compared with this flag, so one loop demands both DPI elements for the
        // modern theme and rejects either of them for the classic one.
        bool modern = std::string(theme) == "modern";
        for (const char* part : {"<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
                                 "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                                 "PerMonitorV2, PerMonitor</dpiAwareness>"})
            EXPECT_EQ(modern, xml.find(part) != std::string::npos) << theme << ": " << part << "\n" << xml;
        EXPECT_NE(std::string::npos, xml.find(">true</longPathAware>")) << theme;
    }
}
