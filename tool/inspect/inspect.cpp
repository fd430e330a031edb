// inspect: every record of an installer as JSON, or as indented text.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "format/byte_order.h"
#include "format/record_checks.h"
#include "format/language_block.h"
#include "format/records.h"
#include "tool/inspect/commands.h"
#include "tool/defaults/defaults.h"
#include "tool/platform/errors.h"
#include "tool/defaults/hex_text.h"
#include "tool/inspect/inspect_parts.h"
#include "tool/defaults/names.h"
#include "tool/pe/program_resources.h"

namespace {

// Builds the JSON view of an installer by reading fields at fixed offsets in the decoded record
// payloads. inspectJson reads the installer once, then adds the program's resources, the record
// list, the look, the languages and the optional records. Most helpers take a raw pointer or
// payload and do no bounds checks, so their callers pass them only records that readable()
// accepts. Text goes through utf8Text, and inspectJson sets the shared shownCodePage before the
// parts that show it.
std::string colourText(uint32_t c) {
    if (c == 0xFFFFFFFF) return "none";
    char b[8];
    // The lowest byte is red: 0x000080FF prints as "#FF8000". Seven characters and the terminator
    // fill the buffer exactly.
    std::snprintf(b, sizeof b, "#%02X%02X%02X", c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
    return b;
}

json fontJson(const uint8_t* f) {
    // One byte longer than the stored face name, so a name that fills all 32 bytes still ends in a
    // zero.
    char face[33] = {0};
    std::memcpy(face, f + 28, 32);
    // The offsets are those of a LOGFONTA: height at 0, weight at 16, italic at 20 and the face at
    // 28, so `f` needs 60 readable bytes.
    return json{{"face", utf8Text(face)}, {"height", getI32(f)}, {"weight", getI32(f + 16)}, {"italic", f[20] != 0}};
}

json controlJson(const uint8_t* c) {
    return json{{"kind", controlKindName(getU16(c + control::KIND))},
                {"id", getU16(c + control::ID)},
                {"style", hex32(getU32(c + control::STYLE))},
                {"exStyle", hex32(getU32(c + control::EX_STYLE))},
                {"box", (getU32(c + control::CONTROL_FLAGS) & 1) != 0},
                {"rect", {getI32(c + control::LEFT), getI32(c + control::TOP), getI32(c + control::RIGHT),
                          getI32(c + control::BOTTOM)}}};
}

// `offset` counts from `base`, which differs by caller: the start of the layout for page and
// header controls, the start of the record for the wizard's buttons. A count of zero gives an
// empty array.
json controlsJson(const uint8_t* base, uint32_t offset, uint32_t count) {
    json out = json::array();
    for (uint32_t i = 0; i < count; ++i) out.push_back(controlJson(base + offset + control::SIZE * i));
    return out;
}

json layoutJson(const uint8_t* l) {
    json j;
    j["layoutFlags"] = hex32(getU32(l + layout::LAYOUT_FLAGS));
    j["pageColour"] = colourText(getU32(l + layout::PAGE_COLOUR));
    j["pageTextColour"] = colourText(getU32(l + layout::PAGE_TEXT_COLOUR));
    j["boxColour"] = colourText(getU32(l + layout::BOX_COLOUR));
    j["side"] = {{"width", getI32(l + layout::SIDE_WIDTH)}, {"colour", colourText(getU32(l + layout::SIDE_COLOUR))},
                 {"image", getI32(l + layout::SIDE_IMAGE)}};
    j["header"] = {{"height", getI32(l + layout::HEADER_HEIGHT)},
                   {"colour", colourText(getU32(l + layout::HEADER_COLOUR))},
                   {"textColour", colourText(getU32(l + layout::HEADER_TEXT_COLOUR))},
                   {"image", getI32(l + layout::HEADER_IMAGE)}};
    // The control offsets are relative to this layout, not to the appearance record that holds it.
    j["pageControls"] = controlsJson(l, getU32(l + layout::PAGE_CONTROLS_OFFSET), getU16(l + layout::PAGE_CONTROL_COUNT));
    j["headerControls"] =
        controlsJson(l, getU32(l + layout::HEADER_CONTROLS_OFFSET), getU16(l + layout::HEADER_CONTROL_COUNT));
    return j;
}

// The fixed fields come first, then the buttons and the layouts, which are found through offsets
// stored in the record.
json appearanceJson(const Bytes& b) {
    const uint8_t* p = b.data();
    json a;
    a["flags"] = hex32(getU32(p));
    a["flagNames"] = appearanceFlagNames(getU32(p));
    a["colour1"] = colourText(getU32(p + appearance::COLOUR1));
    a["colour2"] = colourText(getU32(p + appearance::COLOUR2));
    a["wizardSize"] = {getI32(p + appearance::WIZARD_WIDTH), getI32(p + appearance::WIZARD_HEIGHT)};
    a["styleBits"] = getU32(p + appearance::STYLE_BITS);
    a["font"] = fontJson(p + appearance::WIZARD_FONT);
    a["buttonBar"] = {{"colour", colourText(getU32(p + appearance::BUTTON_BAR_COLOUR))},
                      {"height", getI32(p + appearance::BUTTON_BAR_HEIGHT)},
                      {"buttons", controlsJson(p, getU32(p + appearance::BUTTONS_OFFSET),
                                               uint32_t(getI32(p + appearance::BUTTON_COUNT)))}};
    json layouts = json::object();
    for (int t = 0; t < appearance::LAYOUT_COUNT; ++t) {
        // One 32-bit offset per page number; zero means the page has no layout, and it is left out
        // instead of shown empty.
        uint32_t at = getU32(p + appearance::LAYOUT_OFFSETS + 4 * size_t(t));
        if (at) layouts[pageName(uint8_t(t))] = layoutJson(p + at);
    }
    a["layouts"] = layouts;
    return a;
}

json dibJson(const uint8_t* d) {
    return json{{"width", getI32(d + dib::WIDTH)}, {"height", getI32(d + dib::HEIGHT)},
                {"bitCount", getU16(d + dib::BIT_COUNT)}, {"colours", dibColourCount(d)}};
}

// The gate for the parsers below: the record exists, was decoded and passed its check. It accepts
// null, so the result of find() can be passed straight in.
bool readable(const RecordInfo* r) { return r && r->decoded && r->check == RECORD_OK; }

// Lists every record, damaged ones included, so that a broken installer can still be looked at.
json recordsJson(const Installer& in) {
    json records = json::array();
    for (const RecordInfo& r : in.records) {
        json rj{{"offset", r.offset}, {"type", hex16(r.type)}, {"name", recordTypeName(r.type)},
                {"flags", r.flags}, {"storedSize", r.storedSize}};
        // The end record gets only the fields above, with no compression, decoded size or check.
        if (r.type != END_RECORD) {
            rj["compression"] = r.method == STREAM_ZLIB ? "zlib" : r.method == STREAM_BZIP2 ? "bzip2" : r.method == STREAM_LZMA ? "lzma" : "none";
            rj["decodedSize"] = r.payload.size();
            // When decoding failed there is no payload to judge, so the decoder's error takes the
            // place of the check result.
            rj["check"] = !r.decoded ? r.error : recordCheckName(r.check);
        }
        records.push_back(rj);
    }
    return records;
}

json panelImagesJson(const Bytes& list) {
    json images = json::array();
    uint32_t n = getU32(list.data());
    // Counts from 1 because the count itself fills the first four bytes: with two images the
    // offsets stand at 4 and 8.
    for (uint32_t i = 1; i <= n; ++i) {
        uint32_t at = getU32(list.data() + 4 * i);
        // An empty slot becomes null, so that later images keep their position in the array.
        images.push_back(at ? dibJson(list.data() + at) : json(nullptr));
    }
    return images;
}

json screenSizesJson(const Bytes& table) {
    json sizes = json::array();
    for (uint32_t i = 0; i < getU32(table.data()); ++i)
        sizes.push_back({getU32(table.data() + 4 + 8 * i), getU32(table.data() + 8 + 8 * i)});
    return sizes;
}

// The installer's look: appearance, panel images, background bitmaps, title.
void addLookJson(const Installer& in, json& j) {
    if (const RecordInfo* r = in.find(RECORD_APPEARANCE); readable(r)) j["appearance"] = appearanceJson(r->payload);
    if (const RecordInfo* r = in.find(RECORD_PANEL_IMAGES); readable(r)) j["panelImages"] = panelImagesJson(r->payload);
    if (const RecordInfo* r = in.find(RECORD_SCREEN_SIZES); readable(r)) j["screenSizes"] = screenSizesJson(r->payload);
    json bitmaps = json::array();
    for (const RecordInfo& r : in.records)
        if (r.type == RECORD_BACKGROUND_BITMAP && readable(&r))
            bitmaps.push_back(dibJson(r.payload.data() + dib::FILE_HEADER_SIZE));
    if (!bitmaps.empty()) j["backgroundBitmaps"] = bitmaps;
    if (const RecordInfo* r = in.find(RECORD_TITLE); readable(r))
        j["title"] = utf8Text(reinterpret_cast<const char*>(r->payload.data()));
    if (const RecordInfo* r = in.find(RECORD_TITLE_STYLE); readable(r)) {
        const uint8_t* p = r->payload.data();
        // Two colours and the alignment take four bytes each, which puts the font at 12.
        j["titleStyle"] = {{"shadowColour", colourText(getU32(p))}, {"titleColour", colourText(getU32(p + 4))},
                           {"rightAligned", getU32(p + 8) != 0}, {"font", fontJson(p + 12)}};
    }
}

// The values the runtime adds to the uninstall key, by their registry names.
json softwareJson(const Bytes& record) {
    const uint8_t* p = record.data();
    json j = json::object();
    uint32_t count = getU32(p + software::COUNT);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = software::ENTRIES + software::ENTRY_SIZE * i;
        std::string name = utf8Text(blockString(p, at + software::NAME));
        uint32_t kind = getU32(p + at + software::KIND);
        // DATA leads to a text only for some kinds; for SOFTWARE_NUMBER it is the number itself,
        // so following it without asking would read from a meaningless place.
        std::string text = softwareValueHasText(kind) ? utf8Text(blockString(p, at + software::DATA)) : "";
        switch (kind) {
        // The command and the size are described in words instead of a value; any text stored with
        // the command is appended to the description.
        case SOFTWARE_COMMAND: j[name] = "(the uninstall command)" + text; break;
        case SOFTWARE_SIZE: j[name] = "(KB of the installed items)"; break;
        case SOFTWARE_NUMBER: j[name] = getU32(p + at + software::DATA); break;
        default: j[name] = text;
        }
    }
    return j;
}

// Scope, architecture and the registry values, as the project names them.
json targetJson(const Bytes& record) {
    static const char* const SCOPES[] = {"machine", "user", "either"};
    static const char* const ROOTS[] = {"HKCR", "HKCU", "HKLM", "HKU"};
    const uint8_t* p = record.data();
    json j = {{"scope", SCOPES[getU32(p + target::SCOPE)]},
              {"architecture", getU32(p + target::ARCHITECTURE) == ARCH_X64 ? "x64" : "x86"}};
    json values = json::array();
    uint32_t count = getU32(p + target::VALUE_COUNT), first = getU32(p + target::VALUES_OFFSET);
    uint32_t entrySize = getU32(p + target::VALUE_ENTRY_SIZE);
    for (uint32_t i = 0; i < count; ++i) {
        // Steps by the entry size stored in the record, not by a constant, so the fields are found
        // even if entries are longer than what is read here.
        const uint8_t* e = p + first + size_t(entrySize) * i;
        uint32_t type = getU32(e + target::TYPE);
        const uint8_t* d = p + getU32(e + target::DATA);
        uint32_t size = getU32(e + target::DATA_SIZE);
        // The mask keeps the index within the four root names.
        json v = {{"root", ROOTS[getU32(e + target::ROOT) & 3]},
                  {"key", utf8Text(reinterpret_cast<const char*>(p + getU32(e + target::KEY)))},
                  {"name", utf8Text(reinterpret_cast<const char*>(p + getU32(e + target::NAME)))}};
        static const char* const UNINSTALL[] = {"remove", "keep", "if-absent"};
        if (type == VALUE_NUMBER) {
            v["type"] = "number";
            v["data"] = getU32(d);
        } else if (type == VALUE_BINARY) {
            v["type"] = "binary";
            std::string hex;
            for (uint32_t b = 0; b < size; ++b) hex += (b ? " " : "") + hexText(d[b], 2).substr(2);
            v["data"] = hex;
        } else if (type == VALUE_MULTI_STRING) {
            v["type"] = "multi-string";
            json list = json::array();
            // Steps from string to string and stops at the final terminator: for "ab" and "cd" the
            // size is 7, the strings start at 0 and 3, and at 6 the condition fails.
            for (uint32_t at = 0; at + 1 < size; at += uint32_t(strlen(reinterpret_cast<const char*>(d + at))) + 1)
                list.push_back(utf8Text(reinterpret_cast<const char*>(d + at)));
            v["data"] = list;
        } else {
            v["type"] = type == VALUE_EXPANDABLE ? "expandable" : "string";
            v["data"] = utf8Text(reinterpret_cast<const char*>(d));
        }
        v["uninstall"] = UNINSTALL[getU32(e + target::UNINSTALL)];
        values.push_back(v);
    }
    j["registry"] = values;
    return j;
}

// What setup.exe's own resources say: the manifest, the version resource, the icon.
json programJson(const std::string& path, uint64_t markerOffset) {
    // Reads what comes before the marker, at most 16 MiB, so that a wrong offset cannot ask for a
    // huge buffer.
    Bytes head(size_t(std::min<uint64_t>(markerOffset, 16u << 20)), 0);
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    // Also catches a file that could not be opened, since nothing was read then. Failures become
    // an "error" entry, and the rest of the inspection goes on.
    if (size_t(in.gcount()) != head.size()) return {{"error", "cannot read the runtime"}};
    ResourceSummary s;
    std::string why;
    if (!summariseResources(head.data(), head.size(), s, why)) return {{"error", why}};
    json settings = json::object(), strings = json::object();
    for (const auto& w : s.windowsSettings) settings[w.first] = w.second;
    for (const auto& v : s.versionStrings) strings[v.first] = v.second;
    json j = {{"identity", s.identity}, {"executionLevel", s.executionLevel.empty() ? "(none)" : s.executionLevel},
              {"supportedOS", s.supportedOs}, {"windowsSettings", settings}};
    // The version strings are shown only together with a file version; without one the whole
    // "version" key is left out.
    if (!s.fileVersion.empty()) j["version"] = {{"fileVersion", s.fileVersion}, {"strings", strings}};
    j["iconSizes"] = s.iconSizes;
    return j;
}

}  // namespace

json inspectJson(const std::string& path) {
    Installer in = readInstaller(path);
    DataArea area(in);
    // Set before any text is converted.
    shownCodePage = in.codePage;
    json j;
    j["file"] = path;
    j["fileSize"] = in.fileSize;
    j["markerOffset"] = in.markerOffset;
    // The data begins right after the four-byte length field.
    j["dataAreaStart"] = in.lengthFieldOffset + 4;
    json vols = json::array();
    for (auto& v : area.volumes()) vols.push_back({{"file", v.first}, {"dataLength", v.second}});
    j["volumes"] = vols;
    j["program"] = programJson(path, in.markerOffset);
    j["records"] = recordsJson(in);
    addLookJson(in, j);
    json langs = json::array();
    for (size_t i = 0; i < in.languages.size(); ++i) langs.push_back(languageJson(in.languages[i], i, area));
    j["languages"] = langs;
    // Set again so that the records below are shown in the installer's code page, whatever
    // languageJson left there.
    shownCodePage = in.codePage;
    if (const RecordInfo* r = in.find(RECORD_UNINSTALLER); readable(r)) j["uninstaller"] = {{"size", r->payload.size()}};
    if (const RecordInfo* r = in.find(RECORD_SOFTWARE_ENTRY); readable(r)) j["softwareList"] = softwareJson(r->payload);
    if (const RecordInfo* r = in.find(RECORD_PRODUCT_TARGET); readable(r)) j["target"] = targetJson(r->payload);
    // Asks only for the four bytes it reads, two 16-bit numbers, and not for a passed check as the
    // records above do.
    if (const RecordInfo* r = in.find(RECORD_PREVIEW); r && r->payload.size() >= 4)
        j["preview"] = {{"page", pageName(uint8_t(getU16(r->payload.data())))}, {"language", getU16(r->payload.data() + 2)}};
    return j;
}
