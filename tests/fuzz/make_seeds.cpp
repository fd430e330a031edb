// Writes the seed inputs of the fuzz targets, the package parts from the
// package writer: make_seeds OUTDIR creates OUTDIR/<target>/seed_* for every
// target that has seeds of its own.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "format/byte_order.h"
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "record_walk.h"
#include "tests/support/portable/bytes.h"
#include "tests/support/portable/language.h"
#include "tests/support/portable/markup_cases.h"
#include "tool/compress/lzma_stream.h"

namespace fs = std::filesystem;

namespace {

// Set once by main before the first seed is written; writeSeed builds each path from it.
fs::path outDir;

// Creates the target's folder when needed and replaces a seed of the same name. Binary mode
// matters because the payloads hold NULs and line feeds that must reach the file unchanged. A seed
// over the limit ends the whole program with code 1, so seeds written before it stay on disk.
void writeSeed(const char* target, const std::string& name, const Bytes& bytes) {
    if (bytes.size() > 4096) {
        // The fuzzing keeps inputs to 4 KB; a larger seed would be cut.
        fprintf(stderr, "seed %s/%s is %zu bytes\n", target, name.c_str(), bytes.size());
        exit(1);
    }
    fs::path dir = outDir / target;
    fs::create_directories(dir);
    std::ofstream out(dir / ("seed_" + name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Puts the position of the type in fuzzRecordTypes before the payload, not the type itself.
// fuzz_records takes those two bytes modulo fuzzRecordTypeCount, and as the position is below the
// count it comes back to the same type. A type that is not in the table writes no seed.
void recordSeed(uint16_t type, const std::string& name, const Bytes& payload) {
    for (uint16_t i = 0; i < fuzzRecordTypeCount; ++i) {
        if (fuzzRecordTypes[i] != type) continue;
        Bytes input;
        appendU16(input, i);
        appendBytes(input, payload);
        writeSeed("fuzz_records", name, input);
        return;
    }
}

// The terminating NUL becomes part of the payload, as the record's bytes are all that the reader
// gets.
Bytes str(const char* s) { Bytes b(s, s + strlen(s)); b.push_back(0); return b; }

// Shared base of the installer, metadata, record and language seeds, so a change here alters all
// of them. Callers that need a variant change their own copy, as metadataSeeds does with the
// directory.
LanguageBlockSpec fullLanguage() {
    LanguageBlockSpec desc;
    desc.options = OPTION_CHANGE_DESTINATION | OPTION_UNINSTALL_ENTRY;
    desc.productName = "Product";
    desc.languageName = "English";
    desc.registryKey = "Software\\Vendor\\Product";
    desc.registryValue = "InstallDir";
    desc.defaultDirectory = "%ProgramFiles%\\Product";
    desc.iniFile = "product.ini";
    desc.iniSection = "Setup";
    desc.iniKey = "Dir";
    desc.pageOrder = {0, 2, 3, 4, 5, 6};
    desc.groups = {{"Welcome", "Subtitle", "Body", "", "More"}, {}, {"Licence"}, {"Folder"}, {}, {"Copying"},
                   {"Done"}};
    addStandardTexts(desc, "Product Setup");
    return desc;
}

Bytes productTarget() {
    ProductTargetSpec target;
    target.scope = SCOPE_USER;
    target.architecture = ARCH_X64;
    auto value = [&target](uint32_t type, const char* name, Bytes data) {
        RegistryValueSpec v;
        v.key = "Software\\Vendor\\Product";
        v.name = name;
        v.type = type;
        v.data = data;
        // The size is read before the push, so the four values below get 0, 1, 2 and 0, and every
        // one of the three numbers occurs.
        v.uninstall = uint32_t(target.values.size() % 3);
        target.values.push_back(v);
    };
    // The NUL is added by hand because the data of a registry string is stored as raw bytes and
    // includes its terminator.
    value(VALUE_STRING, "", bytesOf(std::string("#InstallDir#\\app.exe") + '\0'));
    value(VALUE_NUMBER, "Count", Bytes{7, 0, 0, 0});
    value(VALUE_BINARY, "Blob", Bytes{1, 2, 3});
    // Two strings, "a" and "b", each with its NUL, then one more NUL that ends the list.
    value(VALUE_MULTI_STRING, "List", Bytes{'a', 0, 'b', 0, 0});
    return buildProductTarget(target);
}

Bytes softwareEntry() {
    SoftwareEntrySpec entry;
    // One value of each of five kinds. The third field carries the text and the fourth the number,
    // so EstimatedSize leaves both unset and NoModify uses only the number.
    entry.values = {{SOFTWARE_TEXT, "Publisher", "Pavo", 0}, {SOFTWARE_PATH, "InstallLocation", "#InstallDir#", 0},
                   {SOFTWARE_COMMAND, "QuietUninstallString", " /Q", 0}, {SOFTWARE_SIZE, "EstimatedSize", "", 0},
                   {SOFTWARE_NUMBER, "NoModify", "", 1}};
    return buildSoftwareEntry(entry);
}

// Builds two encoded log records one after the other, the options first and then one key. The
// payloads are assembled field by field, so the order of the append calls is the layout.
Bytes registryList() {
    Bytes registry;
    Bytes options;
    appendU32(options, 2);
    appendU32(options, 0);
    appendU32(options, 0);
    appendBytes(registry, encodeRecord(LOG_REGISTRY_OPTIONS, options));
    Bytes key;
    appendU32(key, 1);
    appendU32(key, 0x80000002);
    // Length of the name that follows. It must equal the number of characters pushed next, 7 for
    // "Product", because no terminator is written.
    appendU16(key, 7);
    for (char c : std::string("Product")) key.push_back(uint8_t(c));
    appendBytes(registry, encodeRecord(LOG_REGISTRY_KEY, key));
    return registry;
}

// The fuzz target puts its input after a stub of this size; the seeds are
// what follows the stub, volume files joined by the target's separator.
constexpr size_t INSTALLER_STUB = 1024;
const char VOLUME_SEPARATOR[] = "PAVO/VOL";

// Cuts the stub from the first volume only; later volumes are appended whole, each after a
// separator. The list must not be empty and its first entry must be at least INSTALLER_STUB bytes
// long. With a single volume the result is simply the package without its stub.
Bytes joinVolumes(const std::vector<Bytes>& volumes) {
    Bytes out(volumes[0].begin() + INSTALLER_STUB, volumes[0].end());
    for (size_t i = 1; i < volumes.size(); ++i) {
        // Copies 8 bytes, not sizeof: the array has a ninth, the literal's NUL, which is no part
        // of the separator.
        out.insert(out.end(), VOLUME_SEPARATOR, VOLUME_SEPARATOR + 8);
        appendBytes(out, volumes[i]);
    }
    return out;
}

// Ties an item to data already added to the builder, which is why addData has to come before the
// item list is built. Items may share a stream: below, the program's stream serves three items and
// the readme's two. The strings are positional, so unused ones before a later one must be given as
// empty.
ItemSpec streamItem(const DataStream& d, std::vector<std::string> strings) {
    ItemSpec it;
    it.dataOffset = d.offset;
    it.packedSize = d.packedSize;
    it.fileSize = d.fileSize;
    it.checksum = d.checksum;
    it.strings = std::move(strings);
    return it;
}

// Builds one package with two languages and writes it both as a single file and as volumes, then a
// bare one that has only an appearance and a language block. Records are added with different
// compression methods so that one seed reaches several decoders.
void installerSeeds() {
    Bytes stub(INSTALLER_STUB, 0);
    stub[0] = 'M';
    stub[1] = 'Z';
    LanguageBlockSpec english = fullLanguage();
    LanguageBlockSpec second;
    second.productName = "Produkt";
    second.languageName = "Deutsch";
    second.pageOrder = {0, 5, 6};

    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec{}), STREAM_ZLIB);
    b.addRecord(RECORD_TITLE, str("Product Setup"));
    b.addRecord(RECORD_SCREEN_SIZES, buildScreenSizeTable({{800, 600}}));
    b.addRecord(RECORD_UNINSTALLER, str("MZ uninstaller"));
    b.addRecord(RECORD_SOFTWARE_ENTRY, softwareEntry());
    b.addRecord(RECORD_PRODUCT_TARGET, productTarget());
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(english), STREAM_ZLIB);
    DataStream program = b.addData(bytesOf("@echo hello\r\n"), STREAM_ZLIB);
    DataStream readme = b.addData(bytesOf(std::string(200, 'r')), STREAM_BZIP2);
    // The uninstaller item still needs a stream to point at, so it gets one with no content; its
    // bytes are in the uninstaller record added above.
    DataStream empty = b.addData({}, STREAM_ZLIB);
    ItemSpec uninstaller = streamItem(empty, {"Uninstal.exe"});
    uninstaller.status = UNINSTALLER_ITEM;
    ItemSpec timed = streamItem(program, {"bin\\hello.cmd", "Product", "Product.lnk"});
    timed.flags = ITEM_SET_TIMES | ITEM_CHECK_VERSION;
    ItemSpec folder;
    folder.flags = ITEM_FOLDER;
    folder.strings = {"logs\\"};
    // Eight empty strings stand between the name and the folder, which puts the folder at index 9.
    // Dropping one would move it to another position.
    ItemSpec custom = streamItem(readme, {"readme.txt", "", "", "", "", "", "", "", "", "#Windows#\\Product"});
    custom.destinationKind = DEST_CUSTOM;
    ItemSpec fonts = streamItem(readme, {"fonts\\pavo.ttf"});
    fonts.destinationKind = DEST_FONTS;
    ItemSpec beside = streamItem(program, {"beside.txt"});
    beside.flags = ITEM_NOT_COPIED;
    b.addRecord(RECORD_ITEM_LIST, buildItemList({uninstaller, timed, folder, custom, fonts, beside}), STREAM_BZIP2);
    b.addRecord(RECORD_REGISTRY_LIST, registryList());
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(second));
    // The second language has its own item list, whose one item points at the program stream
    // already stored for the first language.
    b.addRecord(RECORD_ITEM_LIST, buildItemList({streamItem(program, {"hallo.cmd"})}));
    writeSeed("fuzz_installer", "full", joinVolumes({b.finish(stub)}));
    // The same builder is finished a second time, so this seed holds the same records as "full",
    // only divided into volumes.
    writeSeed("fuzz_installer", "volumes", joinVolumes(b.finishVolumes(stub, {10, 12})));

    PackageBuilder bare;
    bare.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec{}));
    bare.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(second));
    writeSeed("fuzz_installer", "bare", joinVolumes({bare.finish(stub)}));
}

// The metadata target's input: a project, the separator, and the package
// after the stub of a setup that project could have built.
void metadataSeeds() {
    // The stub is cut off again after finish, so only its length matters here and its bytes never
    // reach the seed.
    Bytes stub(INSTALLER_STUB, 0);
    LanguageBlockSpec english = fullLanguage();
    // Replaces the percent form from fullLanguage with the token between two '#' that path
    // variables use.
    english.defaultDirectory = "#Program Files#\\Product";
    SoftwareEntrySpec entry;
    entry.values = {{SOFTWARE_TEXT, "DisplayVersion", "1.2.3", 0}, {SOFTWARE_TEXT, "Publisher", "Pavo", 0},
                    {SOFTWARE_TEXT, "URLInfoAbout", "https://example.org/", 0}};
    PackageBuilder b;
    b.addRecord(RECORD_APPEARANCE, buildAppearanceBlock(AppearanceSpec{}));
    b.addRecord(RECORD_UNINSTALLER, str("MZ uninstaller"));
    b.addRecord(RECORD_SOFTWARE_ENTRY, buildSoftwareEntry(entry));
    b.addRecord(RECORD_LANGUAGE_BLOCK, buildLanguageBlock(english));
    DataStream empty = b.addData({}, STREAM_ZLIB);
    ItemSpec uninstaller = streamItem(empty, {"Uninstal.exe"});
    uninstaller.status = UNINSTALLER_ITEM;
    b.addRecord(RECORD_ITEM_LIST, buildItemList({uninstaller}));
    Bytes package = b.finish(stub);
    package.erase(package.begin(), package.begin() + INSTALLER_STUB);

    // All three projects are paired with the one package built above. The first agrees with it in
    // name, publisher and version, the second has a non-ASCII name and an apostrophe in its
    // publisher, and the third gives a package_id and no publisher. The literal is split before
    // "duct" because the d would otherwise be read as another digit of the hex escape.
    const char* const projects[] = {
        "[product]\nname = \"Product\"\npublisher = \"Pavo\"\nversion = \"1.2.3\"\n\n[[files]]\nsource = \"*.toml\"\n",
        "[product]\nname = \"Caf\xC3\xA9 Pr\xC3\xB6" "duct\"\npublisher = \"Pavo's\"\nversion = \"1.2.3\"\n"
        "license = \"MIT\"\ninstaller_url = \"https://example.org/setup.exe\"\n\n[[files]]\nsource = \"*.toml\"\n",
        "[product]\nname = \"Product\"\npackage_id = \"Pavo.Product\"\nversion = \"1.2.3\"\n\n[[files]]\nsource = \"*.toml\"\n",
    };
    for (size_t i = 0; i < 3; ++i) {
        Bytes input = bytesOf(projects[i]);
        // The project text carries no length, so this marker alone shows where it ends and the
        // package begins.
        appendBytes(input, bytesOf("PAVO/SETUP"));
        appendBytes(input, package);
        writeSeed("fuzz_metadata", std::to_string(i), input);
    }
}

void projectSeeds() {
    // fuzz_project saves its input as pavo.toml in the project folder, so the pattern "*.toml"
    // matches at least the project file itself.
    writeSeed("fuzz_project", "minimal", bytesOf("[product]\nname = \"My Tool\"\n\n[[files]]\nsource = \"*.toml\"\n"));
    // The licence text and side.bmp named here are files that fuzz_project puts beside the
    // project; renaming them in one place means renaming them in the other. In the raw string a
    // double backslash reaches the TOML parser as two characters, and a basic string there turns
    // them into one.
    writeSeed("fuzz_project", "full", bytesOf(R"([product]
name = "Pavo Example"
title = "Pavo Example Setup"
default_directory = "#Program Files#\\Pavo Example"
version = "1.2.3"
publisher = "Pavo"
url = "https://example.org/"
icon = "bin\\app.exe,1"
no_modify = false
architecture = "x64"
description = "Pavo Example Setup"
copyright = "(c) Pavo"

[signing]
command = "sign -pass {password} -n \"My Tool\" -in {input} -out {output}"
password_env = "SIGN_PASSWORD"

[build]
output = "out/setup.exe"
volume_size = 65536

[remember]
registry_root = "HKLM"
registry_key = "Software\\Pavo\\Example"
registry_value = "InstallDir"
ini_file = "pavo.ini"
ini_section = "Setup"
ini_key = "Dir"

[options]
launch_checkbox = true
view_button = true
install_before_finish = true
pages = ["welcome", "licence", "directory", "confirmation", "progress", "finish"]

[compression]
method = "bzip2"
level = 5
records = "zlib"
block_size = 65536

[appearance]
mode = "full-screen"
background = "gradient"
colour = "#003C8F"
bottom_colour = "none"
bitmap = "place"
bitmap_horizontal = "centre"
width = 500
height = 360
font = { face = "Tahoma", height = -11, weight = 400, italic = false }
buttons = [{ kind = "button", id = 1, rect = [400, 10, 480, 34], add_style = 1 }]
side_image = "side.bmp"
header_image = "none"

[appearance.pages.welcome]
page_colour = "#FFFFFF"
side_width = 164
side_image = 1
side_line = true
controls = [{ kind = "rich-text", id = 1000, rect = [170, 10, 480, 60], box = true }]

[title]
text = "Pavo"
colour = "#FFFFFF"
right_aligned = true
font = { face = "Arial", height = 44, weight = 900, italic = true }

[[language]]
name = "English"
licence_file = "text/licence.txt"
pages = ["welcome", "licence", "directory", "progress", "finish"]

[language.texts.welcome]
title = "Welcome"
2 = "<b>Welcome to ${product}</b>"

[language.texts.finish]
5 = "Failed: %s"
7 = "Start now"

[language.texts.buttons]
next = "&Next >"

[[language]]
locale = "de-AT"
uninstaller_texts = ["a", "b", "c", "d", "e", "f", "g", "h", "i", "j %s", "k %s", "l", "m", "n", "o"]

[[files]]
source = "text/*.txt"
excludes = ["*.bak", "text/old/*"]
base = "text"
destination = "docs"
run = "on-request"
flags = ["document", "set-times"]
shortcut = { name = "Licence", groups = ["Pavo Example"], icon_index = 1 }
desktop_shortcut = { name = "Licence" }
languages = ["English"]

[[files]]
source = "side.bmp"
kind = "custom"
folder = "#Windows#\\Pavo"
compression = "zlib"
level = 1
windows_versions = 3

[[folders]]
path = "logs"

[uninstaller]
name = "Uninstal.exe"
remove_uninstall_key = true
remove_registry = [{ root = "HKCU", key = "Software\\Pavo\\Example", languages = ["Deutsch"] }]

[[registry]]
root = "HKCU"
key = "Software\\Pavo\\Example"
name = "Path"
type = "expandable"
data = "#InstallDir#\\bin"
uninstall = "keep"

[[registry]]
root = "HKLM"
key = "Software\\Pavo\\Example"
type = "multi-string"
data = ["a", "#SourceDir#"]
uninstall = "if-absent"

[[registry]]
root = "HKCU"
key = "Software\\Pavo\\Example"
name = "Flags"
type = "binary"
data = "00 ff"

[preview]
page = "finish"
language = 1
)"));
    // The key is in single quotes, a TOML literal string without escapes. The C++ literal
    // therefore yields just one backslash, where the raw string above needs two.
    writeSeed("fuzz_project", "per_user", bytesOf("[product]\nname = \"My Tool\"\nscope = \"user\"\n\n[[files]]\n"
                                                  "source = \"*.toml\"\n\n[[registry]]\nroot = \"HKCU\"\n"
                                                  "key = 'Software\\My Tool'\nname = \"Count\"\ntype = \"number\"\ndata = 3\n"));
}

// Overwrites bytes that already exist, unlike appendU16, which grows the buffer. It is used to
// fill in lengths once a block is complete, so at + 2 must not pass the end.
void put16(Bytes& b, size_t at, uint16_t v) { putU16(b.data() + at, v); }
void put32(Bytes& b, size_t at, uint32_t v) { putU32(b.data() + at, v); }

// UTF-16 key, terminated, padded to 4 bytes.
void versionKey(Bytes& b, const char* key) {
    for (const char* c = key; *c; ++c) appendU16(b, uint16_t(*c));
    // The padding after this terminator counts from the start of b, not of the file. "Translation"
    // after its 6-byte header ends at byte 30 and is padded to 32. A nested block stays aligned
    // only because it is appended where its parent's size is a multiple of 4.
    appendU16(b, 0);
    while (b.size() % 4) b.push_back(0);
}

// A PE file with one resource section holding RT_VERSION/1/1033; PE32+ when
// wide, with a VarFileInfo translation when translated.
Bytes peWithVersion(bool wide, bool translated) {
    Bytes info;
    // Placeholder for the length of the whole block, which is known only at the end and written
    // there. The 52 after it is the length of the fixed part, and the 0 marks that value as
    // binary.
    appendU16(info, 0);
    appendU16(info, 52);
    appendU16(info, 0);
    versionKey(info, "VS_VERSION_INFO");
    Bytes fixed(52, 0);
    // The signature of VS_FIXEDFILEINFO. The two halves of the file version follow at offsets 8
    // and 12, each with two 16-bit numbers, and together give 1.2.3.4.
    put32(fixed, 0, 0xFEEF04BD);
    put32(fixed, 8, 0x00010002);
    put32(fixed, 12, 0x00030004);
    appendBytes(info, fixed);
    if (translated) {
        Bytes var, translation;
        appendU16(translation, 0);
        appendU16(translation, 4);
        appendU16(translation, 0);
        versionKey(translation, "Translation");
        // The language 0x0407 is 1031 and so differs from the 1033 of the resource directory,
        // which lets a reader's two sources for the language be told apart.
        appendU16(translation, 0x0407);
        appendU16(translation, 1252);
        // Inner lengths are filled in first, because each outer length includes the blocks inside
        // it: translation is 36 bytes, var 32 + 36 = 68, and info 92 + 68 = 160.
        put16(translation, 0, uint16_t(translation.size()));
        appendU16(var, 0);
        appendU16(var, 0);
        appendU16(var, 1);
        versionKey(var, "VarFileInfo");
        appendBytes(var, translation);
        put16(var, 0, uint16_t(var.size()));
        appendBytes(info, var);
    }
    put16(info, 0, uint16_t(info.size()));

    const uint32_t rva = 0x1000, raw = 0x200;
    Bytes rsrc;
    // Appends a directory with a single entry: a 16-byte header, whose count of numbered entries
    // is at offset 14, and 8 bytes of entry. Each directory is thus 24 bytes long, and the targets
    // below depend on that.
    auto directory = [&](uint32_t id, uint32_t target) {
        Bytes d(16, 0);
        put16(d, 14, 1);
        appendU32(d, id);
        appendU32(d, target);
        appendBytes(rsrc, d);
    };
    // Type, name and language levels lie at 0, 24 and 48 in the section. The high bit marks a
    // target as another directory; the last target, 72, lacks it and is the data entry.
    directory(16, 0x80000000u | 24);
    directory(1, 0x80000000u | 48);
    directory(1033, 72);
    // The data entry holds an address in the loaded image, not an offset in the section, hence the
    // added rva. The entry takes 16 bytes from 72, so the version block starts at 88.
    appendU32(rsrc, rva + 88);
    appendU32(rsrc, uint32_t(info.size()));
    appendU32(rsrc, 0);
    appendU32(rsrc, 0);
    appendBytes(rsrc, info);

    // The headers fill exactly raw bytes, so the section appended at the end lands at the file
    // offset its header gives. The section header ends at byte 368 in the larger PE32+ form, well
    // within the 512.
    Bytes pe(raw, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    put32(pe, 0x3C, 0x40);
    memcpy(pe.data() + 0x40, "PE\0\0", 4);
    put16(pe, 0x44, wide ? 0x8664 : 0x14C);
    put16(pe, 0x46, 1);
    // The optional header is its fixed part plus 16 data directories of 8 bytes: 112 + 128 = 240
    // for PE32+ and 96 + 128 = 224 for PE32. All later offsets follow from these two values.
    size_t optionalSize = wide ? 240 : 224, opt = 0x58, dirs = opt + (wide ? 112 : 96);
    put16(pe, 0x54, uint16_t(optionalSize));
    put16(pe, opt, wide ? 0x20B : 0x10B);
    put32(pe, dirs - 4, 16);
    // Directories take 8 bytes each, so offset 16 is the third one, the resource table; its
    // address and size must agree with the section header below.
    put32(pe, dirs + 16, rva);
    put32(pe, dirs + 20, uint32_t(rsrc.size()));
    size_t section = opt + optionalSize;
    memcpy(pe.data() + section, ".rsrc\0\0\0", 8);
    put32(pe, section + 8, uint32_t(rsrc.size()));
    put32(pe, section + 12, rva);
    put32(pe, section + 16, uint32_t(rsrc.size()));
    put32(pe, section + 20, raw);
    appendBytes(pe, rsrc);
    return pe;
}

// Font files store numbers with the high byte first, the reverse of the PE and icon files, so
// appendU16 cannot be used for them.
void be16(Bytes& b, unsigned v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
void be32(Bytes& b, uint32_t v) { be16(b, v >> 16); be16(b, v & 0xFFFF); }

// An sfnt with a 'head' and a 'name' table of the given (platform, name id, text) records.
Bytes fontWithNames(const std::vector<std::tuple<unsigned, unsigned, std::string>>& records) {
    Bytes f;
    be32(f, 0x00010000);
    be16(f, 2);
    be16(f, 0); be16(f, 0); be16(f, 0);
    f.insert(f.end(), {'h', 'e', 'a', 'd'});
    be32(f, 0); be32(f, 0); be32(f, 0);
    f.insert(f.end(), {'n', 'a', 'm', 'e'});
    // The name table begins right after the 12-byte header and the two 16-byte table entries, at
    // 44. Adding a table means changing this sum and the table count above.
    be32(f, 0); be32(f, 12 + 16 * 2); be32(f, 0);
    be16(f, 0);
    be16(f, unsigned(records.size()));
    // Start of the text storage, counted from the start of the name table: 6 bytes of header and
    // 12 for each record, so 42 for three records.
    be16(f, unsigned(6 + 12 * records.size()));
    // Running offset into the text storage. It is right only while the second loop appends the
    // texts in the same order: texts of 2, 6 and 9 bytes get the offsets 0, 2 and 8.
    unsigned at = 0;
    for (const auto& r : records) {
        be16(f, std::get<0>(r)); be16(f, 0); be16(f, 0); be16(f, std::get<1>(r));
        be16(f, unsigned(std::get<2>(r).size())); be16(f, at);
        at += unsigned(std::get<2>(r).size());
    }
    for (const auto& r : records) appendBytes(f, bytesOf(std::get<2>(r)));
    return f;
}

void smallSeeds() {
    writeSeed("fuzz_pe_version", "pe32", peWithVersion(false, true));
    writeSeed("fuzz_pe_version", "pe32plus", peWithVersion(true, true));
    writeSeed("fuzz_pe_version", "untranslated", peWithVersion(false, false));

    // The length 2 has to be given because the text starts with a NUL, the high byte of a UTF-16
    // 'W'. Only the records with name id 4 hold a full font name; id 1 is the family.
    writeSeed("fuzz_font_name", "names", fontWithNames({{3, 4, std::string("\0W", 2)}, {1, 1, "Family"}, {1, 4, "Pavo Sans"}}));
    writeSeed("fuzz_font_name", "long", fontWithNames({{1, 4, std::string(600, 'n')}}));

    const char* const runtimeLines[] = {
        "setup.exe /S\"C:\\Temp Folder\\setup.exe\" /DEL /N",
        "\"C:\\Program Files\\setup.exe\" /B12 /R /V",
        "C:\\setup.exe\t-s C:\\x.exe -b3 /del",
    };
    // The second and third lines have the form of a hand-over, which fuzz_uninstaller_command_line
    // formats again and compares. The third tries a dash, lower case and a path without quotes.
    const char* const uninstallerLines[] = {
        "Uninstal.exe /Q",
        "\"C:\\Temp\\_un.exe\" /_FINISH 1234 \"C:\\Program Files\\Product\\Uninstal.exe\" /_RESTART /QUIET",
        "u.exe -_finish 7 C:\\u.exe",
    };
    // One loop writes both tables, so they must keep the same number of lines.
    for (size_t i = 0; i < 3; ++i) {
        writeSeed("fuzz_command_line", std::to_string(i), bytesOf(runtimeLines[i]));
        writeSeed("fuzz_uninstaller_command_line", std::to_string(i), bytesOf(uninstallerLines[i]));
    }

    // A byte of limit, then the path.
    const char* const shown[] = {"C:\\Program Files\\Product\\data\\maps\\index.txt", "  C:\\Spaces\\  ",
                                 "\\\\server\\share\\a\\b\\c\\d.txt"};
    for (size_t i = 0; i < 3; ++i) {
        // The limits are 20, 30 and 40. The first path has 44 characters against its limit of 20;
        // the second has only 14, but its spaces at both ends give trimSpaces work.
        Bytes input{uint8_t(20 + 10 * i)};
        appendBytes(input, bytesOf(shown[i]));
        writeSeed("fuzz_page_paths", std::to_string(i), input);
    }

    // Three bytes of value choices, then the text.
    const char* const paths[] = {
        "#Program Files#\\Product", "#windows#\\#SYSTEM#\\log#Date#.txt", "#InstallDir#\\#SourceDir#\\#CommonFiles#",
        "100# #unknown# #a#b#", "#installdir#\\#installdir#\\#installdir#\\#installdir#",
    };
    // Each variable takes three bits, lowest first, and the top bit of the third byte picks the
    // 32-byte work buffer. In the second row #windows# gets choice 0, #system# 1 and #date# 2, so
    // its text expands to "C:\Windows\C:\Folder\log.txt". The last row gives #installdir# choice
    // 4, the longest value, four times over with the small buffer.
    const uint8_t choices[][3] = {{0x00, 0x00, 0x00}, {0x88, 0x88, 0x08}, {0x23, 0x71, 0x4C}, {0xFF, 0xFF, 0x7F},
                                  {0x24, 0x49, 0x92}};
    for (size_t i = 0; i < 5; ++i) {
        Bytes input(choices[i], choices[i] + 3);
        appendBytes(input, bytesOf(paths[i]));
        writeSeed("fuzz_path_variables", std::to_string(i), input);
    }

    const char* const destinations[] = {
        "C:\\Program Files\\Product", "\\\\?\\UNC\\server\\share\\a\\.\\b\\..\\c. \\",
        "d:/x//y/../z", "\\\\server\\share", "C:\\a\\..\\..\\b", "C:\\CON\\x", "\\\\.\\C:\\Tools",
    };
    for (size_t i = 0; i < 7; ++i) writeSeed("fuzz_destination", std::to_string(i), bytesOf(destinations[i]));

    // A byte choosing section (odd) or key, then the name.
    const char* const iniNames[] = {"\x01" "acme.ini", "\x00#InstallDir#\\conf\\acme.ini", "\x00win.ini",
                                    "\x01" "C:\\x\\system.ini", "\x00#installdir#\\..\\a.ini", "\x01[Section]"};
    for (size_t i = 0; i < 6; ++i) {
        // The choosing byte may be NUL, which would end the text at once for strlen, so it is
        // taken by index and the name is read from the character after it. Names starting with a
        // hex digit, such as "acme.ini", are split from the escape so that it does not absorb
        // them.
        Bytes input{uint8_t(iniNames[i][0])};
        appendBytes(input, bytesOf(iniNames[i] + 1));
        writeSeed("fuzz_remembered_ini", std::to_string(i), input);
    }

    // A byte choosing the code page (high bit: UTF-8) and the cut, then the text.
    const char* const texts[] = {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 end", "plain ASCII text",
                                 "\xE9t\xE9 \x80\x81", "\xED\xA0\x80\xC0\xAF"};
    // 0x86 and 0x82 have the high bit set and pair with the first and last text. The last is not
    // valid UTF-8: it holds an encoded surrogate and an overlong slash.
    const uint8_t cuts[] = {0x86, 0x05, 0x03, 0x82};
    for (size_t i = 0; i < 4; ++i) {
        Bytes input{cuts[i]};
        appendBytes(input, bytesOf(texts[i]));
        writeSeed("fuzz_ansi", std::to_string(i), input);
    }

    // Every character here is ASCII, with others written as \x{...} escapes, so fuzz_wine_registry
    // also runs its JSON checks on this seed. The hex value continues over a line end, and one
    // name and its value carry escapes, among them a surrogate pair.
    writeSeed("fuzz_wine_registry", "system", bytesOf(
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
        "[Software\\\\Pavo\\\\Product] 1734567890\n#time=1d9a1b2c3d4e5f6\n@=\"default\"\n"
        "\"InstallDir\"=\"C:\\\\Program Files\\\\Product\"\n\"Size\"=dword:00000010\n"
        "\"Path\"=str(2):\"%SystemRoot%\\\\x\"\n\"List\"=hex(7):61,00,62,00,\\\n  00,00\n"
        "\"Caf\\x{e9}\"=\"\\x{20ac}\\x{d83d}\\x{de00}\\n\\\"q\\\"\"\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Product] 1734567890\n"
        "\"DisplayName\"=\"Product\"\n"));

    // pavo's words, NUL-separated.
    const std::vector<std::vector<std::string>> toolLines = {
        {"build", "pavo.toml", "-o", "out/setup.exe", "--threads", "4", "--volume-size", "65536", "--preview", "directory:1"},
        {"extract", "setup.exe", "dir", "--language", "2"},
        {"check", "setup.exe", "--scope", "user", "--arch", "x64", "--json", "r.json", "--keep"},
        {"inspect", "--json", "setup.exe"},
        {"biuld", "x"},
    };
    for (size_t i = 0; i < toolLines.size(); ++i) {
        Bytes input;
        for (const std::string& word : toolLines[i]) {
            // The NUL goes between words and not after the last. The target puts in "pavo" itself,
            // so the program name is missing from the tables.
            if (!input.empty()) input.push_back(0);
            appendBytes(input, bytesOf(word));
        }
        writeSeed("fuzz_tool_command_line", std::to_string(i), input);
    }

    // Icon files: a directory of 16-byte entries, then the images.
    for (size_t images : {1, 3}) {
        Bytes ico;
        appendU16(ico, 0);
        appendU16(ico, 1);
        appendU16(ico, uint16_t(images));
        for (size_t i = 0; i < images; ++i) {
            Bytes entry{uint8_t(16 << i), uint8_t(16 << i), 0, 0};
            appendU16(entry, 1);
            appendU16(entry, 32);
            appendU32(entry, 8);
            // Offset of the image from the start of the file: behind the 6-byte header, all
            // entries and the earlier images. With three images the offsets are 54, 62 and 70, and
            // each image is the 8 bytes promised above.
            appendU32(entry, uint32_t(6 + 16 * images + 8 * i));
            appendBytes(ico, entry);
        }
        for (size_t i = 0; i < images; ++i) appendBytes(ico, Bytes(8, uint8_t(0xA0 + i)));
        writeSeed("fuzz_icon", std::to_string(images), ico);
    }

    // Two bytes of decoded size, then the stream.
    Bytes plain = bytesOf("Pavo stream seed, Pavo stream seed, Pavo stream seed.\n");
    for (uint8_t method : {STREAM_ZLIB, STREAM_BZIP2}) {
        Bytes input;
        // The size is that of the text before compression, 54 bytes, so the target's fixed buffer
        // is asked for exactly what the stream holds.
        appendU16(input, uint16_t(plain.size()));
        appendBytes(input, compressStream(method, plain));
        writeSeed("fuzz_stream", method == STREAM_ZLIB ? "zlib" : "bzip2", input);
    }
    Bytes lzma;
    appendU16(lzma, uint16_t(plain.size()));
    appendBytes(lzma, lzmaStream(plain.data(), plain.size(), 9));
    writeSeed("fuzz_stream", "lzma", lzma);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_seeds OUTDIR\n");
        return 2;
    }
    // Has to come before the first recordSeed or writeSeed call, as both end up building paths
    // from it.
    outDir = argv[1];

    AppearanceSpec look;
    look.flags = 0x56;
    look.buttons = {ControlSpec{3, 1045}, ControlSpec{3, 1, 1}, ControlSpec{3, 2}};
    PageLayoutSpec welcome;
    welcome.sideWidth = 139;
    welcome.sideImage = 1;
    welcome.pageControls = {ControlSpec{15, 1000}, ControlSpec{15, 1001}};
    PageLayoutSpec inner;
    inner.headerHeight = 60;
    inner.headerImage = 2;
    inner.headerControls = {ControlSpec{15, 1046}, ControlSpec{15, 1047}};
    inner.pageControls = {ControlSpec{2, 1010}};
    // Each layout is paired with its page number; only pages 0, 3 and 6 get one, and the last two
    // share the same layout.
    look.layouts = {{0, welcome}, {3, inner}, {6, inner}};
    recordSeed(RECORD_APPEARANCE, "appearance", buildAppearanceBlock(look));
    recordSeed(RECORD_APPEARANCE, "appearance_bare", buildAppearanceBlock(AppearanceSpec{}));

    Bytes side = buildPackedDib(4, 6, 8, std::vector<uint32_t>(16, 0x00808080), {});
    // The negative height marks a bitmap whose rows run from top to bottom; fuzz_records requires
    // that dibHeight still gives a positive number for it.
    Bytes header = buildPackedDib(3, -3, 24, {}, {});
    Bytes mono = buildPackedDib(9, 2, 1, {}, {});
    // The third entry is left empty on purpose of position: images are numbered from 1, so mono is
    // number 4 and the reader has to cope with a number that has no image.
    recordSeed(RECORD_PANEL_IMAGES, "panel_images", buildPanelImageList({side, header, {}, mono}));
    recordSeed(RECORD_BACKGROUND_BITMAP, "background", buildBitmapFile(buildPackedDib(5, 3, 4, {}, {})));
    recordSeed(RECORD_BACKGROUND_BITMAP, "background_32", buildBitmapFile(buildPackedDib(2, 2, 32, {}, {})));
    recordSeed(RECORD_TITLE, "title", str("Product Setup"));
    recordSeed(RECORD_TITLE_STYLE, "title_style", buildTitleStyle(TitleStyleSpec{}));
    recordSeed(RECORD_PREVIEW, "preview", buildPreviewRecord(3, 0));
    recordSeed(RECORD_SCREEN_SIZES, "screen_sizes", buildScreenSizeTable({{640, 480}, {800, 600}, {1024, 768}}));
    recordSeed(RECORD_UNINSTALLER, "uninstaller", str("MZ uninstaller"));
    recordSeed(RECORD_LANGUAGE_BLOCK, "language", buildLanguageBlock(fullLanguage()));

    ItemSpec uninstaller;
    uninstaller.status = UNINSTALLER_ITEM;
    uninstaller.flags = ITEM_WINDOWS_VERSIONS;
    uninstaller.strings = {"Uninstal.exe", "Product", "Uninstall Product.lnk"};
    ItemSpec program;
    program.flags = ITEM_SET_TIMES | ITEM_CHECK_VERSION | RUN_ON_REQUEST;
    program.strings = {"bin\\app.exe", "Product", "Product.lnk", "", "app.ico", "Product.lnk", "", "", "/run"};
    ItemSpec custom;
    custom.destinationKind = DEST_CUSTOM;
    custom.flags = ITEM_CHECK_LANGUAGE;
    custom.strings = {"readme.txt", "", "", "", "", "", "", "", "", "%TEMP%\\Product"};
    custom.extraBytes = 2;
    recordSeed(RECORD_ITEM_LIST, "items", buildItemList({uninstaller, program, custom}));

    recordSeed(RECORD_REGISTRY_LIST, "registry", registryList());
    recordSeed(RECORD_SOFTWARE_ENTRY, "software_entry", softwareEntry());
    recordSeed(RECORD_PRODUCT_TARGET, "product_target", productTarget());

    // The fuzz_language input is the block alone, without the type index that recordSeed puts
    // before the same block for fuzz_records.
    writeSeed("fuzz_language", "full", buildLanguageBlock(fullLanguage()));
    LanguageBlockSpec bare;
    writeSeed("fuzz_language", "bare", buildLanguageBlock(bare));
    LanguageBlockSpec sparse = fullLanguage();
    // Makes sure that index 9 exists before it is assigned on the next line.
    sparse.groups.resize(10);
    sparse.groups[9] = {"", "", "x"};
    // Marks groups 0, 2 and 5 as absent, although fullLanguage has given them texts.
    sparse.absentGroups = {true, false, true, false, false, true, false, false};
    sparse.presentEmptyStrings = true;
    sparse.registryValue.clear();
    writeSeed("fuzz_language", "sparse", buildLanguageBlock(sparse));

    // The parser's table of texts; the first byte picks the line-break counting.
    int n = 0;
    for (const MarkupCase& c : markupCases) {
        // n is raised only when the name is made below, so case 0 gets 0x01, case 1 gets 0x2A, and
        // so on in turn.
        Bytes text{uint8_t(n % 2 ? 0x2A : 0x01)};
        text.insert(text.end(), c.text, c.text + strlen(c.text));
        writeSeed("fuzz_markup", std::to_string(n++), text);
    }

    installerSeeds();
    metadataSeeds();
    projectSeeds();
    smallSeeds();
    return 0;
}
