// Writes the seed inputs of the fuzz targets from the package writer:
// make_seeds OUTDIR creates OUTDIR/fuzz_records/seed_*, OUTDIR/fuzz_language/seed_*
// and OUTDIR/fuzz_markup/seed_*.
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "format/records.h"
#include "format/writer/package_writer.h"
#include "record_walk.h"
#include "tests/native_runtime/markup_cases.h"

namespace fs = std::filesystem;

namespace {

fs::path outDir;

void writeSeed(const char* target, const std::string& name, const Bytes& bytes) {
    fs::path dir = outDir / target;
    fs::create_directories(dir);
    std::ofstream out(dir / ("seed_" + name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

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

Bytes str(const char* s) { Bytes b(s, s + strlen(s)); b.push_back(0); return b; }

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
    desc.groups.resize(9);
    desc.groups[7] = defaultMessageTexts("Product Setup");
    desc.groups[8] = defaultButtonTexts();
    return desc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_seeds OUTDIR\n");
        return 2;
    }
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
    look.layouts = {{0, welcome}, {3, inner}, {6, inner}};
    recordSeed(RECORD_APPEARANCE, "appearance", buildAppearanceBlock(look));
    recordSeed(RECORD_APPEARANCE, "appearance_bare", buildAppearanceBlock(AppearanceSpec{}));

    Bytes side = buildPackedDib(4, 6, 8, std::vector<uint32_t>(16, 0x00808080), {});
    Bytes header = buildPackedDib(3, -3, 24, {}, {});
    Bytes mono = buildPackedDib(9, 2, 1, {}, {});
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

    Bytes registry;
    Bytes options;
    appendU32(options, 2);
    appendU32(options, 0);
    appendU32(options, 0);
    appendBytes(registry, encodeRecord(LOG_REGISTRY_OPTIONS, options));
    Bytes key;
    appendU32(key, 1);
    appendU32(key, 0x80000002);
    appendU16(key, 7);
    for (char c : std::string("Product")) key.push_back(uint8_t(c));
    appendBytes(registry, encodeRecord(LOG_REGISTRY_KEY, key));
    recordSeed(RECORD_REGISTRY_LIST, "registry", registry);

    writeSeed("fuzz_language", "full", buildLanguageBlock(fullLanguage()));
    LanguageBlockSpec bare;
    writeSeed("fuzz_language", "bare", buildLanguageBlock(bare));
    LanguageBlockSpec sparse = fullLanguage();
    sparse.groups.resize(10);
    sparse.groups[9] = {"", "", "x"};
    sparse.absentGroups = {true, false, true, false, false, true, false, false};
    sparse.presentEmptyStrings = true;
    sparse.registryValue.clear();
    writeSeed("fuzz_language", "sparse", buildLanguageBlock(sparse));

    // The parser's table of texts; the first byte picks the line-break counting.
    int n = 0;
    for (const MarkupCase& c : markupCases) {
        Bytes text{uint8_t(n % 2 ? 0x2A : 0x01)};
        text.insert(text.end(), c.text, c.text + strlen(c.text));
        writeSeed("fuzz_markup", std::to_string(n++), text);
    }
    return 0;
}
