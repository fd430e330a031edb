// inspect, verify and extract.
#include "tool/commands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "format/byte_order.h"
#include "format/language_block.h"
#include "format/record_checks.h"
#include "format/records.h"
#include "tool/ansi.h"
#include "tool/defaults.h"
#include "tool/errors.h"
#include "tool/installer_reader.h"
#include "tool/names.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Indexed by a record's check result, so the order must follow the result codes. A new code needs
// an entry here and a higher upper bound than the 6 in inspectJson.
const char* const CHECK_NAMES[] = {"ok", "too short", "bad offset", "bad string", "bad count", "bad DIB", "bad value"};

std::string hex32(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

std::string hex16(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%04X", v);
    return b;
}

// Red is in the lowest byte, as in a Windows COLORREF: 0x00336699 gives "#996633". All bits set
// means no colour; otherwise the top byte is ignored. The buffer holds exactly the seven
// characters and the terminator.
std::string colourText(uint32_t c) {
    if (c == 0xFFFFFFFF) return "none";
    char b[8];
    std::snprintf(b, sizeof b, "#%02X%02X%02X", c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
    return b;
}

// Takes a null pointer as an empty string, so callers can pass on a missing text without testing
// it.
std::string text(const char* ansi) { return ansiToUtf8(ansi ? ansi : ""); }

// Reads a 32-bit ANSI LOGFONT by its byte offsets: height at 0, weight at 16, italic at 20, face
// name at 28. The name may fill all 32 bytes without a terminator, hence the zeroed 33rd byte.
json fontJson(const uint8_t* f) {
    char face[33] = {0};
    std::memcpy(face, f + 28, 32);
    return json{{"face", text(face)}, {"height", getI32(f)}, {"weight", getI32(f + 16)}, {"italic", f[20] != 0}};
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

// The offset counts from base, which differs by caller: the start of the whole record for the
// button bar, the start of the layout for page and header controls.
json controlsJson(const uint8_t* base, uint32_t offset, uint32_t count) {
    json out = json::array();
    for (uint32_t i = 0; i < count; ++i) out.push_back(controlJson(base + offset + control::SIZE * i));
    return out;
}

// Reads the fields without testing offsets or counts itself, so it needs a payload that has passed
// its record check, as inspectJson ensures.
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
        uint32_t at = getU32(p + appearance::LAYOUT_OFFSETS + 4 * size_t(t));
        // A zero offset means that this page has no layout of its own in the record, and the page
        // is left out of the output.
        if (!at) continue;
        const uint8_t* l = p + at;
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
        j["pageControls"] = controlsJson(l, getU32(l + layout::PAGE_CONTROLS_OFFSET), getU16(l + layout::PAGE_CONTROL_COUNT));
        j["headerControls"] =
            controlsJson(l, getU32(l + layout::HEADER_CONTROLS_OFFSET), getU16(l + layout::HEADER_CONTROL_COUNT));
        layouts[pageName(uint8_t(t))] = j;
    }
    a["layouts"] = layouts;
    return a;
}

json dibJson(const uint8_t* d) {
    return json{{"width", getI32(d + dib::WIDTH)}, {"height", getI32(d + dib::HEIGHT)},
                {"bitCount", getU16(d + dib::BIT_COUNT)}, {"colours", dibColourCount(d)}};
}

// Turns a FILETIME, 100-nanosecond steps since 1601, into UTC text with whole seconds. The
// constant is 1970-01-01 on that scale; earlier values are printed as the raw number, so the
// unsigned subtraction below cannot wrap.
std::string filetimeText(uint64_t ft) {
    if (ft < 116444736000000000ull) return std::to_string(ft);
    int64_t secs = int64_t((ft - 116444736000000000ull) / 10000000ull);
    int64_t days = secs / 86400, rem = secs % 86400;
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    // Years are counted from 1 March, which puts the leap day last. For 1970-01-01, z is 719468,
    // so era is 4, doe 135080, yoe 369 and y 1969.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, y = yoe + era * 400;
    // Continuing that example, doy is 306 and mp, the month counted from March, is 10. The next
    // line makes that day 1 of month 1.
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so the calendar year is one
    // higher: 1969 becomes 1970 in the example.
    if (m <= 2) ++y;
    char b[96];
    std::snprintf(b, sizeof b, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", (long long)y, (long long)m, (long long)d,
                  (long long)(rem / 3600), (long long)(rem / 60 % 60), (long long)(rem % 60));
    return b;
}

json itemJson(const ItemView& v, size_t index) {
    static const char* const names[10] = {"fileName", "groups", "groupShortcut", "groupShortcutArguments",
                                          "groupShortcutIcon", "desktopShortcut", "desktopShortcutArguments",
                                          "desktopShortcutIcon", "runArguments", "customFolder"};
    json j;
    j["index"] = index;
    // The strings follow the order of names, and strings past the tenth are ignored. The file name
    // is written even when empty; the others appear only when they hold something.
    for (size_t s = 0; s < v.strings.size() && s < 10; ++s)
        if (s == 0 || !v.strings[s].empty()) j[names[s]] = text(v.strings[s].c_str());
    j["uninstaller"] = (v.status & UNINSTALLER_ITEM) != 0;
    j["destination"] = destinationKindName(v.destinationKind);
    j["flags"] = hex32(v.flags);
    j["flagNames"] = itemFlagNames(v.flags);
    j["dataOffset"] = v.dataOffset;
    j["packedSize"] = v.packedSize;
    j["fileSize"] = v.fileSize;
    j["checksum"] = hex32(v.checksum);
    j["iconIndex"] = v.iconIndex;
    if (v.hasVersion) {
        char b[48];
        std::snprintf(b, sizeof b, "%u.%u.%u.%u", v.version[0] >> 16, v.version[0] & 0xFFFF, v.version[1] >> 16,
                      v.version[1] & 0xFFFF);
        j["version"] = b;
        j["languageId"] = hex16(uint16_t(v.version[4]));
    }
    if (v.hasTimes)
        j["times"] = {{"created", filetimeText(v.times[0])}, {"accessed", filetimeText(v.times[1])},
                      {"written", filetimeText(v.times[2])}};
    return j;
}

// Walks the package records packed one after another in a registry list. Keys are shown by root
// and name, other types as plain numbers. The caller passes only lists that were decoded and
// passed their check.
json registryJson(const Bytes& list) {
    json out = json::array();
    size_t at = 0;
    // Stops when no whole header is left. Each step moves on by at least the header size, so a
    // record with an empty body cannot hold up the loop.
    while (at + RECORD_HEADER_SIZE <= list.size()) {
        PackageRecordHeader h = decodeRecordHeader(list.data() + at);
        json r{{"type", hex16(h.type)}, {"size", h.size}};
        const uint8_t* body = list.data() + at + RECORD_HEADER_SIZE;
        if (h.type == LOG_REGISTRY_KEY && h.size >= 10) {
            uint16_t n = getU16(body + 8);
            r["root"] = hex32(getU32(body + 4));
            // The name starts at byte 10 of the body, so a length of 12 needs a body of at least
            // 22 bytes; if it does not fit, "key" is left out. The copy with an explicit length
            // supplies the terminator that text() needs.
            if (size_t(n) + 10 <= h.size) r["key"] = text(std::string(reinterpret_cast<const char*>(body + 10), n).c_str());
        } else {
            json words = json::array();
            // Shows at most the first 64 bytes as 16 numbers. Up to three bytes left at the end of
            // a body are not shown.
            for (uint32_t k = 0; k + 4 <= h.size && k < 64; k += 4) words.push_back(getU32(body + k));
            r["values"] = words;
        }
        out.push_back(r);
        at += RECORD_HEADER_SIZE + h.size;
    }
    return out;
}

json languageJson(const LanguageView& l, size_t index) {
    json j;
    j["index"] = index;
    const Bytes& b = l.block->payload;
    // The fields below are read at fixed offsets, so a block that was not decoded or failed its
    // check yields just the index and an error. The other languages are still listed.
    if (!l.block->decoded || l.block->check != RECORD_OK) {
        j["error"] = "language block cannot be read";
        return j;
    }
    const uint8_t* p = b.data();
    j["name"] = text(blockString(p, lang::LANGUAGE_NAME));
    j["productName"] = text(blockString(p, lang::PRODUCT_NAME));
    j["options"] = languageOptionNames(p[lang::OPTIONS]);
    uint32_t wizard = getU32(p + lang::WIZARD_OPTIONS);
    json wo = json::array();
    if (wizard & INSTALL_BEFORE_FINISH) wo.push_back("install-before-finish");
    if (wizard & PAGE_TITLE_IN_CAPTION) wo.push_back("page-title-in-caption");
    j["wizardOptions"] = wo;
    j["defaultDirectory"] = text(blockString(p, lang::DEFAULT_DIRECTORY));
    j["remember"] = {{"rootKeyIndex", getU32(p + lang::ROOT_KEY_INDEX)},
                     {"registryKey", text(blockString(p, lang::REGISTRY_KEY))},
                     {"registryValue", text(blockString(p, lang::REGISTRY_VALUE))},
                     {"iniFile", text(blockString(p, lang::INI_FILE))},
                     {"iniSection", text(blockString(p, lang::INI_SECTION))},
                     {"iniKey", text(blockString(p, lang::INI_KEY))}};
    json pages = json::array();
    // The page order ends at PAGE_ORDER_END or when the array is full; a full array needs no end
    // mark.
    for (size_t i = 0; i < lang::PAGE_ORDER_SIZE && p[lang::PAGE_ORDER + i] != lang::PAGE_ORDER_END; ++i)
        pages.push_back(pageName(p[lang::PAGE_ORDER + i]));
    j["pages"] = pages;
    json texts = json::object();
    for (unsigned g = 0; g < 10; ++g) {
        // A zero offset marks a text group that the block does not carry; it is omitted rather
        // than shown as an empty list.
        if (!getU32(p + lang::TEXT_GROUP_OFFSETS + 4 * g)) continue;
        json group = json::array();
        for (unsigned i = 0; i < textGroupCount(p, g); ++i) group.push_back(text(getBlockText(p, g, i)));
        texts[GROUP_NAMES[g]] = group;
    }
    j["texts"] = texts;
    json items = json::array();
    for (size_t i = 0; i < l.itemList.size(); ++i) items.push_back(itemJson(l.itemList[i], i));
    j["items"] = items;
    // A language may have no registry list at all, so the pointer is tested before the record's
    // state.
    if (l.registry && l.registry->decoded && l.registry->check == RECORD_OK) j["registry"] = registryJson(l.registry->payload);
    return j;
}

}  // namespace

// Builds the tree that both output forms of inspect print. Damaged records do not stop it: each is
// listed with its check result, and the detailed sections below appear only for records that can
// be read.
json inspectJson(const std::string& path) {
    Installer in = readInstaller(path);
    DataArea area(in);
    json j;
    j["file"] = path;
    j["fileSize"] = in.fileSize;
    j["markerOffset"] = in.markerOffset;
    // The data area begins right after its four-byte length field.
    j["dataAreaStart"] = in.lengthFieldOffset + 4;
    json vols = json::array();
    for (auto& v : area.volumes()) vols.push_back({{"file", v.first}, {"dataLength", v.second}});
    j["volumes"] = vols;
    json records = json::array();
    for (const RecordInfo& r : in.records) {
        json rj{{"offset", r.offset}, {"type", hex16(r.type)}, {"name", recordTypeName(r.type)},
                {"flags", r.flags}, {"storedSize", r.storedSize}};
        // The end record gets no compression, decoded size or check entry.
        if (r.type != END_RECORD) {
            rj["compression"] = r.method == STREAM_ZLIB ? "zlib" : r.method == STREAM_BZIP2 ? "bzip2" : "none";
            rj["decodedSize"] = r.payload.size();
            // A failed decoding reports its own error text, since there is then no payload whose
            // check would mean anything. Otherwise the check is named, with "?" for a code outside
            // the table.
            rj["check"] = !r.decoded ? r.error : r.check >= 0 && r.check <= 6 ? CHECK_NAMES[r.check] : "?";
        }
        records.push_back(rj);
    }
    j["records"] = records;
    // Guards the sections that read payloads by offset: the record must exist, be decoded and have
    // passed its check. The pointer is tested first because find() gives null for a missing
    // record.
    auto ok = [](const RecordInfo* r) { return r && r->decoded && r->check == RECORD_OK; };
    if (const RecordInfo* r = in.find(RECORD_APPEARANCE); ok(r)) j["appearance"] = appearanceJson(r->payload);
    if (const RecordInfo* r = in.find(RECORD_PANEL_IMAGES); ok(r)) {
        json images = json::array();
        uint32_t n = getU32(r->payload.data());
        // The payload starts with the count, followed by one offset per image. Counting from 1
        // steps over the count: with two images the offsets are at bytes 4 and 8. A zero offset
        // becomes null, so later images keep their positions.
        for (uint32_t i = 1; i <= n; ++i) {
            uint32_t at = getU32(r->payload.data() + 4 * i);
            images.push_back(at ? dibJson(r->payload.data() + at) : json(nullptr));
        }
        j["panelImages"] = images;
    }
    if (const RecordInfo* r = in.find(RECORD_SCREEN_SIZES); ok(r)) {
        json sizes = json::array();
        // Width and height pairs of eight bytes follow the four-byte count, so the second pair is
        // read at bytes 12 and 16.
        for (uint32_t i = 0; i < getU32(r->payload.data()); ++i)
            sizes.push_back({getU32(r->payload.data() + 4 + 8 * i), getU32(r->payload.data() + 8 + 8 * i)});
        j["screenSizes"] = sizes;
    }
    json bitmaps = json::array();
    // Unlike panel images, these payloads begin with a file header, which is stepped over because
    // dibJson expects the DIB header itself. There may be several such records, hence the loop
    // instead of find().
    for (const RecordInfo& r : in.records)
        if (r.type == RECORD_BACKGROUND_BITMAP && ok(&r)) bitmaps.push_back(dibJson(r.payload.data() + dib::FILE_HEADER_SIZE));
    if (!bitmaps.empty()) j["backgroundBitmaps"] = bitmaps;
    if (const RecordInfo* r = in.find(RECORD_TITLE); ok(r)) j["title"] = text(reinterpret_cast<const char*>(r->payload.data()));
    if (const RecordInfo* r = in.find(RECORD_TITLE_STYLE); ok(r)) {
        const uint8_t* p = r->payload.data();
        j["titleStyle"] = {{"shadowColour", colourText(getU32(p))}, {"titleColour", colourText(getU32(p + 4))},
                           {"rightAligned", getU32(p + 8) != 0}, {"font", fontJson(p + 12)}};
    }
    json langs = json::array();
    for (size_t i = 0; i < in.languages.size(); ++i) langs.push_back(languageJson(in.languages[i], i));
    j["languages"] = langs;
    if (const RecordInfo* r = in.find(RECORD_UNINSTALLER); ok(r)) j["uninstaller"] = {{"size", r->payload.size()}};
    // Asks only for the four bytes it reads, a page and a language of 16 bits each, and not for a
    // passed check.
    if (const RecordInfo* r = in.find(RECORD_PREVIEW); r && r->payload.size() >= 4)
        j["preview"] = {{"page", pageName(uint8_t(getU16(r->payload.data())))}, {"language", getU16(r->payload.data() + 2)}};
    return j;
}

namespace {

// Prints one level of the tree and calls itself for what does not fit on one line, two spaces
// deeper each time. Array elements have no key and get a dash instead.
void printText(const json& j, std::ostream& out, int indent) {
    std::string pad(size_t(indent) * 2, ' ');
    auto scalar = [](const json& v) {
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            std::string e;
            // Line breaks inside a text are written as \n, so that a value cannot spill into the
            // next line of the listing.
            for (char c : s) e += c == '\n' ? std::string("\\n") : std::string(1, c);
            return "\"" + e + "\"";
        }
        return v.dump();
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const json& v = it.value();
        std::string key = j.is_object() ? it.key() : "-";
        // An array without nested objects or arrays goes on one line. An empty array meets the
        // test too and prints as [].
        bool flat = v.is_array() && std::all_of(v.begin(), v.end(), [](const json& e) { return !e.is_structured(); });
        // A small object of scalars (a record, a control) reads best on one line.
        bool line = v.is_object() && v.size() <= 8 && std::all_of(v.begin(), v.end(), [](const json& e) {
            return !e.is_structured() || (e.is_array() && e.size() <= 4 &&
                                          std::all_of(e.begin(), e.end(), [](const json& x) { return !x.is_structured(); }));
        });
        // The limits are eight members and inner arrays of up to four plain values. A control with
        // its four-number rect fits, and so does a record, which has exactly eight members; one
        // more member would spread each record over several lines.
        if (line) {
            out << pad << key << (j.is_object() ? ": " : " ");
            bool first = true;
            for (auto f = v.begin(); f != v.end(); ++f) {
                out << (first ? "" : ", ") << f.key() << " ";
                if (f.value().is_array()) {
                    out << "[";
                    for (size_t i = 0; i < f.value().size(); ++i) out << (i ? ", " : "") << scalar(f.value()[i]);
                    out << "]";
                } else {
                    out << scalar(f.value());
                }
                first = false;
            }
            out << "\n";
        } else if (v.is_primitive()) {
            out << pad << key << (j.is_object() ? ": " : " ") << scalar(v) << "\n";
        } else if (flat) {
            out << pad << key << (j.is_object() ? ": [" : " [");
            for (size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << scalar(v[i]);
            out << "]\n";
        } else {
            out << pad << key << (j.is_object() ? ":" : "") << "\n";
            printText(v, out, indent + 1);
        }
    }
}

}  // namespace

int runInspect(const std::string& installer, bool asJson, std::ostream& out) {
    json j = inspectJson(installer);
    if (asJson) out << j.dump(2) << "\n";
    else printText(j, out, 0);
    return EXIT_OK;
}

// Collects problems instead of stopping at the first, so one run reports all it finds. Records and
// the file's structure come first, then each distinct data stream is decoded and compared with the
// item that names it.
int runVerify(const std::string& path, std::ostream& out) {
    Installer in = readInstaller(path);
    std::vector<std::string> problems;
    for (const RecordInfo& r : in.records) {
        if (r.type == END_RECORD) continue;
        std::string what = recordTypeName(r.type) + " record at " + std::to_string(r.offset);
        if (!r.decoded) problems.push_back(what + ": " + r.error);
        else if (r.check != RECORD_OK) problems.push_back(what + ": fails its check (" + CHECK_NAMES[r.check] + ")");
    }
    if (!in.find(RECORD_APPEARANCE)) problems.push_back("no AppearanceBlock record");
    if (in.languages.empty()) problems.push_back("no LanguageBlock record");
    if (in.languages.size() > size_t(MAX_LANGUAGES)) problems.push_back("more than 16 languages");
    // Item and registry lists belong to a language block before them, so one that precedes the
    // first block has no owner. With no languages at all each such list is reported, and the empty
    // test has to come before front().
    for (const RecordInfo& r : in.records)
        if ((r.type == RECORD_ITEM_LIST || r.type == RECORD_REGISTRY_LIST) &&
            (in.languages.empty() || r.offset < in.languages.front().block->offset))
            problems.push_back(recordTypeName(r.type) + " record before the first language block");
    // Compares the end of the data held in the installer itself with the real file size, which
    // reveals a truncated file.
    if (in.lengthFieldOffset + 4 + in.firstVolumeData > in.fileSize)
        problems.push_back("the installer file is shorter than its data area");

    DataArea area(in);
    uint64_t total = area.knownLength();
    // Offset and packed size of the streams already decoded. Items that share a stream, for
    // instance across languages, cost one decoding and count once in the summary.
    std::set<std::pair<uint32_t, uint32_t>> done;
    size_t streams = 0;
    uint64_t bytes = 0;
    for (size_t li = 0; li < in.languages.size(); ++li) {
        for (size_t i = 0; i < in.languages[li].itemList.size(); ++i) {
            const ItemView& v = in.languages[li].itemList[i];
            // Folders and items that are not copied are skipped, as no stream is to be decoded for
            // them.
            if (v.flags & (ITEM_FOLDER | ITEM_NOT_COPIED)) continue;
            std::string what = "language " + std::to_string(li) + " item " + std::to_string(i) + " (" +
                               ansiToUtf8(v.strings.empty() ? "" : v.strings[0]) + ")";
            // The sum is formed in 64 bits: offset 0xFFFFFFF0 plus size 0x20 gives 0x100000010,
            // where 32 bits would wrap to 0x10 and pass. A missing volume shortens the known
            // length, so its name is added to the message.
            if (uint64_t(v.dataOffset) + v.packedSize > total) {
                problems.push_back(what + ": its stream lies beyond the data area of " + std::to_string(total) + " bytes" +
                                   (area.missingVolume().empty() ? "" : " (" + area.missingVolume() + " is missing)"));
                continue;
            }
            if (!done.insert({v.dataOffset, v.packedSize}).second) continue;
            uint64_t size = 0;
            uint32_t sum = 0;
            std::string error;
            // The decoded bytes are discarded; only size, checksum and error matter. The tests
            // form one chain, so an item reports its first difference, and size and checksum are
            // compared only after a successful decoding.
            if (!decodeDataStream(area, v.dataOffset, v.packedSize, [](const uint8_t*, size_t) {}, size, sum, error))
                problems.push_back(what + ": " + error);
            else if (size != v.fileSize)
                problems.push_back(what + ": decodes to " + std::to_string(size) + " bytes, the list says " +
                                   std::to_string(v.fileSize));
            else if (sum != v.checksum)
                problems.push_back(what + ": checksum " + hex32(sum) + ", the list says " + hex32(v.checksum));
            ++streams;
            bytes += size;
        }
    }
    for (const std::string& p : problems) out << path << ": " << p << "\n";
    // One problem is enough for EXIT_DAMAGED; the totals are printed only when there is none.
    if (!problems.empty()) return EXIT_DAMAGED;
    out << path << ": OK (" << in.records.size() << " records, " << in.languages.size() << " languages, " << streams
        << " streams, " << bytes << " bytes decoded)\n";
    return EXIT_OK;
}

// Decides by the text alone whether a name could lead out of the target folder, and puts the
// reason in why when it returns false. Both slashes count as separators, whatever the system.
// Links on the disk are checked separately in runExtract.
bool safeRelativePath(const std::string& name, std::string& why) {
    if (name.empty()) { why = "empty path"; return false; }
    if (name[0] == '\\' || name[0] == '/') { why = "absolute path"; return false; }
    if (name.find(':') != std::string::npos) { why = "drive letter or stream name (\":\")"; return false; }
    size_t start = 0;
    // start may equal the length: after a trailing separator the last part is empty and passes.
    // The next step puts start past the end and finishes the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        // Windows drops trailing dots and spaces, so "..." and ".. " are ".." there.
        size_t keep = part.find_last_not_of(". ");
        // Refuses a part made up only of dots and spaces that contains two dots in a row. "a\..\b"
        // is refused for its middle part, while "..a" and "a..b" hold another character and pass.
        if (!part.empty() && keep == std::string::npos && part.find("..") != std::string::npos) {
            why = "\"..\" component";
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Works in two passes: the first fixes and checks all targets, the second writes. A refused name
// or link therefore stops the command while the folder is still untouched.
int runExtract(const std::string& path, const std::string& folder, int language, std::ostream& out) {
    Installer in = readInstaller(path);
    // The negative test comes first, since -1 converted to size_t would be a huge index.
    if (language < 0 || size_t(language) >= in.languages.size())
        throw ToolError(EXIT_USAGE, path + ": there is no language " + std::to_string(language));
    const LanguageView& l = in.languages[size_t(language)];
    if (!l.items || !l.items->decoded || l.items->check != RECORD_OK)
        throw ToolError(EXIT_DAMAGED, path + ": the item list of language " + std::to_string(language) + " is damaged");
    fs::path root = fs::u8path(folder);

    // Every target is decided and checked before the first byte is written.
    struct Target { const ItemView* item; fs::path file; bool folderOnly; };
    std::vector<Target> targets;
    for (const ItemView& v : l.itemList) {
        std::string name = ansiToUtf8(v.strings[0]);
        std::string why;
        if (!safeRelativePath(name, why))
            throw ToolError(EXIT_UNSAFE_PATH, path + ": refusing \"" + name + "\": " + why + " would leave " + folder);
        std::string rel = name;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        bool folderOnly = (v.flags & ITEM_FOLDER) != 0;
        // Items for the install path keep their sub-folders. For the others only the last
        // component is used: "bin/a.dll" becomes "a.dll" for the flat kinds, and for the rest it
        // goes into a folder named "_" plus the kind, apart from the installed files.
        if (v.destinationKind != DEST_INSTALL_PATH) {
            size_t slash = rel.find_last_of('/');
            std::string last = slash == std::string::npos ? rel : rel.substr(slash + 1);
            std::string kind = destinationKindName(v.destinationKind);
            rel = v.destinationKind == DEST_INSTALL_FLAT || kind.compare(0, 4, "flat") == 0 ? last : "_" + kind + "/" + last;
        }
        fs::path target = root / fs::u8path(rel);
        // Tests each step of the path, starting with the first part below root, because a link at
        // any of them would redirect what is written beneath it. A part that does not exist yet is
        // no link and passes.
        fs::path walk = root;
        for (const fs::path& part : fs::u8path(rel)) {
            walk /= part;
            std::error_code ec;
            if (fs::is_symlink(fs::symlink_status(walk, ec)))
                throw ToolError(EXIT_UNSAFE_PATH, path + ": refusing \"" + name + "\": " + walk.string() +
                                                      " is a symbolic link");
        }
        // The target keeps a pointer into the item list held by in, so in must stay alive and
        // unchanged until the writing is done.
        targets.push_back(Target{&v, target, folderOnly});
    }

    DataArea area(in);
    const RecordInfo* uninstaller = in.find(RECORD_UNINSTALLER);
    size_t written = 0;
    for (const Target& t : targets) {
        std::error_code ec;
        if (t.folderOnly) {
            fs::create_directories(t.file, ec);
            continue;
        }
        if (t.item->flags & ITEM_NOT_COPIED) continue;
        // The error code is not looked at here; a folder that could not be made shows up as a
        // failed open two lines down.
        fs::create_directories(t.file.parent_path(), ec);
        std::ofstream file(t.file, std::ios::binary | std::ios::trunc);
        if (!file) throw ToolError(EXIT_OUTPUT, t.file.string() + ": cannot create");
        if ((t.item->status & UNINSTALLER_ITEM) && uninstaller && uninstaller->decoded)
            file.write(reinterpret_cast<const char*>(uninstaller->payload.data()), std::streamsize(uninstaller->payload.size()));
        uint64_t size = 0;
        uint32_t sum = 0;
        std::string error;
        // Data is written as it is decoded, so size and checksum are known only after the file has
        // its contents. A mismatch is reported afterwards by the throw below, which ends the run
        // and leaves the files written so far in place.
        bool ok = decodeDataStream(
            area, t.item->dataOffset, t.item->packedSize,
            [&](const uint8_t* d, size_t n) { file.write(reinterpret_cast<const char*>(d), std::streamsize(n)); }, size,
            sum, error);
        if (!ok) throw ToolError(EXIT_DAMAGED, t.file.string() + ": " + error);
        if (size != t.item->fileSize || sum != t.item->checksum)
            throw ToolError(EXIT_DAMAGED, t.file.string() + ": size or checksum differs from the item list");
        if (!file.good()) throw ToolError(EXIT_OUTPUT, t.file.string() + ": write failed");
        // Counts files whose contents matched; folders and items that are not copied have left the
        // loop before this point.
        ++written;
    }
    out << "extracted " << written << " files to " << folder << "\n";
    return EXIT_OK;
}
