// The faults the fuzz targets found, one row each, with what the code under
// test does with such an input now. The inputs also lie in the saved corpora
// under their row's name, so the replays run them through the targets too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/inspect/installer_reader.h"
#include "tool/metadata/metadata.h"
#include "tool/project/project.h"
#include "tool/pe/pe_resources.h"
#include "tests/support/portable/bytes.h"

namespace fs = std::filesystem;

namespace {

// Forty compressed titles, each claiming 256 MB and holding an empty zlib stream.
Bytes claimedSizes() {
    PackageBuilder b;
    for (int i = 0; i < 40; ++i) {
        Bytes payload;
        appendU32(payload, 256u << 20);
        appendU8(payload, STREAM_ZLIB);
        appendBytes(payload, {0x78, 0x9C, 0x03, 0x00});
        b.add(encodeRawRecord(RECORD_TITLE, RECORD_FLAG_COMPRESSED, uint32_t(payload.size()), payload));
    }
    return b.finish({'M', 'Z'});
}

struct InstallerCase {
    const char* name;
    Bytes (*make)();
    int verify;               // runVerify's code
    size_t payloadLimit;      // bytes all payloads may hold together
};

const InstallerCase installerCases[] = {
    // 10 GB were allocated for a 1.7 KB file.
    {"size fields claim 256 MB each", claimedSizes, EXIT_DAMAGED, 1 << 20},
};

struct ProjectCase {
    const char* name;
    std::string text;
    int code;                 // the ToolError's code
    std::string says = "";    // a part of its message
};

const std::string LONG_E = [] {
    std::string e;
    for (int i = 0; i < 260; ++i) e += "\xC3\xA9";
    return e;
}();

const ProjectCase projectCases[] = {
    // toml++ 3.3.0 asks whether U+FE7F is whitespace and reaches __builtin_unreachable
    // (the fuzz build leaves that check out, tests/fuzz/sanitizer_ignore.txt).
    {"a code point the TOML classifier does not list", "[product]\n\xEF\xB9\xBF = 1\n", EXIT_SYNTAX},
    {"the same after a line-ending backslash", "[product]\nname = \"\"\"\\\n  \xC3\x9C\"\"\"\n", 0},
    // The messages quoted a path of a 1252 package in its code page's bytes.
    {"a long 1252 path", "[product]\nname = \"P\"\ndefault_directory = \"C:\\\\" + LONG_E + "\"\n", EXIT_LIMIT,
     "\"C:\\" + LONG_E.substr(0, 74) + "...\""},
    {"a 1252 INI file name", "[product]\nname = \"P\"\n\n[remember]\nini_file = \"\\u00fc.x\"\nini_section = \"S\"\nini_key = \"k\"\n",
     EXIT_PROJECT, "ini_file: \"\xC3\xBC.x\" does not end"},
};

fs::path workFolder() {
    fs::path dir = fs::path(FINDINGS_WORK_DIR);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

TEST(FuzzFindings, Projects) {
    for (const ProjectCase& c : projectCases) {
        SCOPED_TRACE(c.name);
        fs::path file = workFolder() / "pavo.toml";
        std::ofstream(file, std::ios::binary) << c.text;
        int code = 0;
        std::string message;
        try {
            readProject(file.string());
        } catch (const ToolError& e) {
            code = e.code;
            message = e.what();
        }
        EXPECT_EQ(c.code, code) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST(FuzzFindings, Installers) {
    for (const InstallerCase& c : installerCases) {
        SCOPED_TRACE(c.name);
        fs::path file = workFolder() / "setup.exe";
        Bytes bytes = c.make();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        Installer in = readInstaller(file.string());
        size_t held = 0;
        for (const RecordInfo& r : in.records) held += r.payload.capacity();
        EXPECT_LE(held, c.payloadLimit);
        std::ostringstream out;
        EXPECT_EQ(c.verify, runVerify(file.string(), out));
    }
}

// Runtime images whose resources the build rewrites (fuzz_pe_version).
TEST(FuzzFindings, PeImages) {
    struct Run { size_t at; const char* hex; };
    struct PeCase { const char* name; size_t size; std::vector<Run> runs; };
    const PeCase cases[] = {
        // SizeOfHeaders (0x2000) beyond the 390-byte file: the new section's
        // header was looked for past the end.
        {"finding_headers_beyond_file", 390,
         {{0x0, "4d 5a"}, {0x7, "50 45"}, {0x3c, "40"}, {0x40, "50 45"}, {0x44, "4c 01 01"},
          {0x54, "e0 00 02 01 0b 01"}, {0x71, "ef"}, {0x79, "10"}, {0x7d, "02"}, {0x91, "20"}, {0x95, "02"},
          {0x98, "ac d8"}, {0x9c, "02"}, {0xb1, "40"}, {0xb4, "4d 5a"}, {0xe9, "08"}, {0xf0, "10"}, {0x105, "10"},
          {0x108, "f8"}}},
    };
    for (const PeCase& c : cases) {
        Bytes image(c.size, 0);
        for (const Run& r : c.runs) {
            Bytes b = hexBytes(r.hex);
            std::copy(b.begin(), b.end(), image.begin() + long(r.at));
        }
        std::vector<Resource> resources;
        std::string why;
        Bytes out;
        bool read = readResources(image.data(), image.size(), resources, why);
        EXPECT_FALSE(read && replaceResources(image, resources, out, why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}


namespace {

// A setup that the metadata projects below could have built.
void writeMetadataSetup(const fs::path& file) {
    LanguageBlockSpec english;
    english.options = OPTION_UNINSTALL_ENTRY;
    english.productName = "Product";
    english.languageName = "English";
    english.defaultDirectory = "#Program Files#\\Product";
    SoftwareEntrySpec entry;
    entry.values = {{SOFTWARE_TEXT, "DisplayVersion", "1.2.3", 0}, {SOFTWARE_TEXT, "Publisher", "Pavo", 0}};
    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec{}));
    b.addRecord(RECORD_UNINSTALLER, bytesOf(std::string("MZ uninstaller", 15)));
    b.addRecord(RECORD_SOFTWARE_ENTRY, buildSoftwareEntry(entry));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(english));
    DataStream empty = b.addData({}, STREAM_ZLIB);
    ItemSpec uninstaller;
    uninstaller.status = UNINSTALLER_ITEM;
    uninstaller.dataOffset = empty.offset;
    uninstaller.packedSize = empty.packedSize;
    uninstaller.checksum = empty.checksum;
    uninstaller.strings = {"Uninstal.exe"};
    b.addRecord(RECORD_ITEM_LIST, buildItemList({uninstaller}));
    Bytes bytes = b.finish({'M', 'Z'});
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// pavo build --metadata (fuzz_metadata): each row a [product] line and a text
// that one of the written files must hold.
TEST(FuzzFindings, Metadata) {
    struct MetadataCase { const char* name; std::string product; const char* file; std::string holds; };
    std::string e = "\xC3\xA9", e128, e256;
    for (int i = 0; i < 128; ++i) e128 += e;
    e256 = e128 + e128;
    const MetadataCase cases[] = {
        // A 1252 name was taken into the identifier as its code-page bytes.
        {"a 1252 name", "name = \"Caf\xC3\xA9\"\npublisher = \"Pavo\"\n", "Pavo.Caf\xC3\xA9.yaml",
         "PackageIdentifier: 'Pavo.Caf\xC3\xA9'"},
        // The description was cut after 256 bytes, inside a character.
        {"a long description", "name = \"P\"\npackage_id = \"Pavo.P\"\ndescription = \"x" + e256 + "\"\n",
         "Pavo.P.locale.en-US.yaml", "ShortDescription: 'x" + e128 + e128.substr(0, 2 * 127) + "'\n"},
        // PowerShell ends a single-quoted string at a typographic quote too.
        {"a typographic quote in the address", "name = \"P\"\npackage_id = \"Pavo.P\"\n"
         "installer_url = \"https://example.org/\xE2\x80\x99; Remove-Item x; \xE2\x80\x98\"\n",
         "chocolateyinstall.ps1", "-Url 'https://example.org/\xE2\x80\x99\xE2\x80\x99; Remove-Item x; \xE2\x80\x98\xE2\x80\x98'"},
        // YAML holds a control character only escaped, in double quotes.
        {"a control character in the licence", "name = \"P\"\npackage_id = \"Pavo.P\"\nlicense = \"MIT\\u0007 \\\"x\\\"\"\n",
         "Pavo.P.locale.en-US.yaml", "License: \"MIT\\x07 \\\"x\\\"\"\n"},
    };
    for (const MetadataCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = workFolder() / "metadata";
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeMetadataSetup(folder / "setup.exe");
        std::ofstream(folder / "pavo.toml", std::ios::binary)
            << "[product]\nversion = \"1.2.3\"\n" << c.product << "\n[[files]]\nsource = \"*.toml\"\n";
        std::vector<std::string> warnings;
        writeMetadata(readProject((folder / "pavo.toml").string()), (folder / "setup.exe").string(),
                      (folder / "out").string(), warnings);
        std::string text = fileText(folder / "out" / c.file);
        EXPECT_NE(text.find(c.holds), std::string::npos) << text;
    }

    // A setup without a language block: json's out_of_range left as an internal error.
    fs::path folder = workFolder() / "metadata";
    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec{}));
    Bytes bytes = b.finish({'M', 'Z'});
    std::ofstream(folder / "setup.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::vector<std::string> warnings;
    int code = 0;
    try {
        writeMetadata(readProject((folder / "pavo.toml").string()), (folder / "setup.exe").string(),
                      (folder / "out").string(), warnings);
    } catch (const ToolError& e) {
        code = e.code;
    }
    EXPECT_EQ(code, EXIT_DAMAGED);
}
