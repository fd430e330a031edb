// inspect's view of one language: its block, texts, items and registry list.
#include <cstdio>

#include "format/byte_order.h"
#include "format/language_block.h"
#include "format/record_checks.h"
#include "format/records.h"
#include "tool/compress/compress.h"
#include "tool/defaults/hex_text.h"
#include "tool/inspect/inspect_parts.h"
#include "tool/defaults/names.h"

namespace {

// Turns a Windows FILETIME, counted in 100-nanosecond steps since 1601, into UTC text with whole
// seconds. The large constant is 1970-01-01 on that scale; a smaller value, zero included, comes
// back as its plain decimal number, so the date arithmetic below never sees a negative day count.
std::string filetimeText(uint64_t ft) {
    if (ft < 116444736000000000ull) return std::to_string(ft);
    // Integer division drops the fraction of a second. A value 864000000000 above the constant
    // gives secs 86400, so days is 1 and rem is 0: 1970-01-02T00:00:00Z.
    int64_t secs = int64_t((ft - 116444736000000000ull) / 10000000ull);
    int64_t days = secs / 86400, rem = secs % 86400;
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    // Years here start in March, which puts the leap day last. For day 1, doe is 135081 and yoe
    // 369, so y is 1969 until January and February are moved on below.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a March-based year, so they belong to the next calendar year:
    // 1969 becomes 1970 in the example above.
    if (m <= 2) ++y;
    char b[96];
    std::snprintf(b, sizeof b, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", (long long)y, (long long)m, (long long)d,
                  (long long)(rem / 3600), (long long)(rem / 60 % 60), (long long)(rem % 60));
    return b;
}

// Names how an item's data is packed by reading the method byte at its offset. A failed read gives
// the word "unreadable" and its error text is dropped, so one bad item does not stop the listing.
std::string streamForm(DataArea& area, uint64_t offset, uint32_t packedSize) {
    uint8_t method = 0;
    std::string error;
    if (packedSize == 0 || !area.read(offset, &method, 1, error)) return "unreadable";
    if (method == STREAM_BZIP2) return "bzip2";
    if (method == STREAM_LZMA) return "lzma";
    if (method == STREAM_SOLID) return "solid lzma";
    if (method != STREAM_ZLIB) return "unknown";
    // Offsets passed to this reader count from the byte after the method byte, which is why the
    // length given below is packedSize less one.
    auto read = [&](uint64_t at, uint8_t* out, size_t n) { return area.read(offset + 1 + at, out, n, error); };
    return isStoredZlibStream(read, packedSize - 1) ? "stored" : "zlib";
}

json itemJson(const ItemView& v, size_t index, DataArea& area) {
    // The position of a name must match the position of its string in the list parseItemList
    // fills; customFolder stands last because that string is read only for a custom destination.
    static const char* const names[10] = {"fileName", "groups", "groupShortcut", "groupShortcutArguments",
                                          "groupShortcutIcon", "desktopShortcut", "desktopShortcutArguments",
                                          "desktopShortcutIcon", "runArguments", "customFolder"};
    json j;
    j["index"] = index;
    // The file name is written even when empty; the other strings appear only when they hold text.
    for (size_t s = 0; s < v.strings.size() && s < 10; ++s)
        if (s == 0 || !v.strings[s].empty()) j[names[s]] = utf8Text(v.strings[s].c_str());
    j["uninstaller"] = (v.status & UNINSTALLER_ITEM) != 0;
    j["destination"] = destinationKindName(v.destinationKind);
    j["flags"] = hex32(v.flags);
    j["flagNames"] = itemFlagNames(v.flags);
    j["dataOffset"] = v.dataOffset;
    j["packedSize"] = v.packedSize;
    // In a solid block packedSize is the member's start within the decoded bytes, so the first
    // member has 0 there. Passing 1 instead lets streamForm read the method byte rather than
    // answer "unreadable".
    if (v.packedSize || v.fileSize) j["stream"] = streamForm(area, v.dataOffset, v.packedSize ? v.packedSize : 1);
    j["fileSize"] = v.fileSize;
    j["checksum"] = hex32(v.checksum);
    j["iconIndex"] = v.iconIndex;
    if (v.hasVersion) {
        char b[48];
        // Each version word holds two 16-bit parts, high part first: 0x00060001 and 0x1DB10000
        // print as 6.1.7601.0.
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

// Steps through the list by each record's own size, which is not compared with the bytes left. The
// caller must pass only a list whose check gave RECORD_OK, as languageJson does.
json registryJson(const Bytes& list) {
    json out = json::array();
    size_t at = 0;
    while (at + RECORD_HEADER_SIZE <= list.size()) {
        PackageRecordHeader h = decodeRecordHeader(list.data() + at);
        json r{{"type", hex16(h.type)}, {"size", h.size}};
        const uint8_t* body = list.data() + at + RECORD_HEADER_SIZE;
        // Ten bytes cover the fixed fields of a key record: the root at 4, the text length at 8,
        // the text from 10. A shorter one falls through to the plain words below.
        if (h.type == LOG_REGISTRY_KEY && h.size >= 10) {
            uint16_t n = getU16(body + 8);
            r["root"] = hex32(getU32(body + 4));
            // The key is left out when its stated length passes the record: with size 30, n may be
            // at most 20. The text also stops at its first zero byte.
            if (size_t(n) + 10 <= h.size) r["key"] = utf8Text(std::string(reinterpret_cast<const char*>(body + 10), n).c_str());
        } else {
            json words = json::array();
            // Shows at most 16 words, and a tail of fewer than four bytes is not shown. A body of
            // 70 bytes gives words at 0 to 60 and leaves out the last 6 bytes.
            for (uint32_t k = 0; k + 4 <= h.size && k < 64; k += 4) words.push_back(getU32(body + k));
            r["values"] = words;
        }
        out.push_back(r);
        at += RECORD_HEADER_SIZE + h.size;
    }
    return out;
}

// Bits other than these two are not reported, and with neither set the result is an empty array.
json wizardOptionsJson(uint32_t wizard) {
    json wo = json::array();
    if (wizard & INSTALL_BEFORE_FINISH) wo.push_back("install-before-finish");
    if (wizard & PAGE_TITLE_IN_CAPTION) wo.push_back("page-title-in-caption");
    return wo;
}

json rememberJson(const uint8_t* p) {
    return {{"rootKeyIndex", getU32(p + lang::ROOT_KEY_INDEX)},
            {"registryKey", utf8Text(blockString(p, lang::REGISTRY_KEY))},
            {"registryValue", utf8Text(blockString(p, lang::REGISTRY_VALUE))},
            {"iniFile", utf8Text(blockString(p, lang::INI_FILE))},
            {"iniSection", utf8Text(blockString(p, lang::INI_SECTION))},
            {"iniKey", utf8Text(blockString(p, lang::INI_KEY))}};
}

json pagesJson(const uint8_t* p) {
    json pages = json::array();
    for (size_t i = 0; i < lang::PAGE_ORDER_SIZE && p[lang::PAGE_ORDER + i] != lang::PAGE_ORDER_END; ++i)
        pages.push_back(pageName(p[lang::PAGE_ORDER + i]));
    return pages;
}

// Builds one array per text group, keyed by group name. A group whose offset is zero is absent
// from the block and gets no key, which keeps it apart from a group present with empty texts.
json textsJson(const uint8_t* p) {
    json texts = json::object();
    for (unsigned g = 0; g < unsigned(lang::TEXT_GROUP_COUNT); ++g) {
        if (!getU32(p + lang::TEXT_GROUP_OFFSETS + 4 * g)) continue;
        json group = json::array();
        for (unsigned i = 0; i < textGroupCount(p, g); ++i) group.push_back(utf8Text(getBlockText(p, g, i)));
        texts[GROUP_NAMES[g]] = group;
    }
    return texts;
}

}  // namespace

json languageJson(const LanguageView& l, size_t index, DataArea& area) {
    json j;
    j["index"] = index;
    const Bytes& b = l.block->payload;
    // An unreadable block yields only its index and an error. The readers below take fixed offsets
    // from p without testing the size, so they must not run on it.
    if (!l.block->decoded || l.block->check != RECORD_OK) {
        j["error"] = "language block cannot be read";
        return j;
    }
    const uint8_t* p = b.data();
    // Must be set before the first utf8Text call: the names, item strings and registry keys below
    // are all converted with this shared value, and the previous language's would otherwise still
    // apply.
    shownCodePage = l.codePage;
    j["name"] = utf8Text(blockString(p, lang::LANGUAGE_NAME));
    if (uint32_t id = getU32(p + lang::LANGUAGE_ID)) j["languageId"] = hex16(uint16_t(id));
    if (l.codePage == 65001) j["encoding"] = "utf-8";
    j["productName"] = utf8Text(blockString(p, lang::PRODUCT_NAME));
    j["options"] = languageOptionNames(p[lang::OPTIONS]);
    j["wizardOptions"] = wizardOptionsJson(getU32(p + lang::WIZARD_OPTIONS));
    j["defaultDirectory"] = utf8Text(blockString(p, lang::DEFAULT_DIRECTORY));
    j["remember"] = rememberJson(p);
    j["pages"] = pagesJson(p);
    j["texts"] = textsJson(p);
    json items = json::array();
    for (size_t i = 0; i < l.itemList.size(); ++i) items.push_back(itemJson(l.itemList[i], i, area));
    j["items"] = items;
    // A language may have no registry list; one that did not decode or failed its check is left
    // out without an error entry.
    if (l.registry && l.registry->decoded && l.registry->check == RECORD_OK) j["registry"] = registryJson(l.registry->payload);
    return j;
}
