// Manifest, version resource and icon of a packaged program, written and read.
#include "tool/pe/program_resources.h"

#include <string.h>

#include <algorithm>

#include "format/byte_order.h"

namespace {

// Builds the manifest, version resource and icon resources of a Windows program, and sums up those
// found in an image. The builders give text or bytes, and replaceIcon edits a list of resources in
// memory; none of them touches an image. summariseResources goes the other way: it gets the list
// from readResources, then picks manifest values out with element and attribute, version data with
// readBlock and readVersionStrings, and icon sizes from the first icon group. Manifests are
// handled by plain text search, not by an XML parser.
struct SupportedOs { const char* id; const char* name; };
// Used both ways: buildManifest writes all the ids, and summariseResources turns an id back into
// its name. An id not in the table is reported as it stands.
const SupportedOs SUPPORTED_OS[] = {
    {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "Windows 7"},
    {"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "Windows 8"},
    {"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "Windows 8.1"},
    {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "Windows 10 and 11"},
};

// The value of attribute `name` in one XML tag, or empty.
std::string attribute(const std::string& tag, const std::string& name) {
    for (size_t at = tag.find(name + "=\""); at != std::string::npos; at = tag.find(name + "=\"", at + 1)) {
        // White space must come before the name, or a longer attribute ending in it would match: a
        // search for level passes over sublevel="a" and finds level="b" after it. Values in single
        // quotes are not found.
        if (at == 0 || !strchr(" \t\r\n", tag[at - 1])) continue;
        size_t start = at + name.size() + 2, end = tag.find('"', start);
        return end == std::string::npos ? "" : tag.substr(start, end - start);
    }
    return "";
}

// The first whole element `<name ...>...</name>` or `<name .../>` from `from`, or empty.
std::string element(const std::string& xml, const std::string& name, size_t from = 0) {
    size_t start = xml.find("<" + name, from);
    // The character after the name must end it, so a search for dependency does not stop at a
    // longer tag such as dependencyList. The min keeps the index inside the text when the match is
    // at its very end.
    while (start != std::string::npos && !strchr(" \t\r\n/>", xml[std::min(start + 1 + name.size(), xml.size() - 1)]))
        start = xml.find("<" + name, start + 1);
    if (start == std::string::npos) return "";
    size_t close = xml.find('>', start);
    if (close == std::string::npos) return "";
    if (xml[close - 1] == '/') return xml.substr(start, close + 1 - start);
    // The first closing tag of that name ends the element, so an element nested in one of the same
    // name would cut the outer one short.
    size_t end = xml.find("</" + name + ">", close);
    if (end == std::string::npos) return "";
    return xml.substr(start, end + name.size() + 3 - start);
}

void pad4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

void appendUtf16(Bytes& b, const std::u16string& s) {
    for (char16_t c : s) appendU16(b, uint16_t(c));
    appendU16(b, 0);
}

// One block of a version resource: length, value length, type, key, value, children.
Bytes versionBlock(const char* key, const Bytes& value, uint16_t valueLength, bool text, const std::vector<Bytes>& children) {
    // The six header bytes are reserved first and filled in last, when the length is known.
    // Padding goes before the value and before each child, never after the last one. "Translation"
    // with a 4-byte value takes 6 + 24 = 30 bytes, is padded to 32 and ends with length 36.
    // Alignment inside a child holds in the parent because the child itself starts at a multiple
    // of 4.
    Bytes b(6, 0);
    appendUtf16(b, utf16Of(key));
    pad4(b);
    appendBytes(b, value);
    for (const Bytes& c : children) {
        pad4(b);
        appendBytes(b, c);
    }
    putU16(b.data(), uint16_t(b.size()));
    putU16(b.data() + 2, valueLength);
    putU16(b.data() + 4, text ? 1 : 0);
    return b;
}

// The positions are offsets from the start of the whole resource, not of the block.
struct Block {
    size_t start = 0, end = 0, value = 0, children = 0;
    uint16_t valueLength = 0, type = 0;
    std::u16string key;
};

// The block at `at`, inside [base, limit); false when it does not fit.
bool readBlock(const uint8_t* d, size_t at, size_t limit, Block& b) {
    if (at > limit || limit - at < 6) return false;
    size_t length = getU16(d + at);
    // A length below 6 is refused because it could not cover the header. This also means that the
    // loops over sibling blocks move forward with each block read.
    if (length < 6 || length > limit - at) return false;
    b = Block();
    b.start = at;
    b.end = at + length;
    b.valueLength = getU16(d + at + 2);
    b.type = getU16(d + at + 4);
    size_t k = at + 6;
    while (k + 2 <= b.end && getU16(d + k)) b.key += char16_t(getU16(d + k)), k += 2;
    if (k + 2 > b.end) return false;
    k += 2;
    b.value = (k + 3) & ~size_t(3);
    // The stated length counts UTF-16 units for type 1 and bytes otherwise, so a text length of 5
    // means 10 bytes. If that runs past the block it is cut to the block's end, and children then
    // becomes the end as well.
    size_t valueBytes = b.type == 1 ? size_t(b.valueLength) * 2 : b.valueLength;
    if (b.value > b.end || valueBytes > b.end - b.value) {
        // Some writers count a text value in bytes; take what fits.
        if (b.value > b.end) return false;
        valueBytes = b.end - b.value;
    }
    b.children = std::min(b.end, (b.value + valueBytes + 3) & ~size_t(3));
    return true;
}

std::string ansiKey(const std::u16string& key) { return utf8Of(key); }

// A group is a 6-byte header and 14-byte entries whose last two bytes are the number of the icon
// resource. i must be below groupCount, as nothing is checked here.
uint16_t groupIconId(const Bytes& group, size_t i) { return getU16(group.data() + 6 + 14 * i + 12); }

size_t groupCount(const Bytes& group) {
    if (group.size() < 6) return 0;
    size_t n = getU16(group.data() + 4);
    // Trusts the stated count no further than the whole entries present: 34 bytes hold (34 - 6) /
    // 14 = 2 entries, even if the header says 5.
    return std::min(n, (group.size() - 6) / 14);
}

}  // namespace

// longPathAware is in the result whatever the settings say. Each row carries its own namespace
// because the elements were introduced by different schema versions.
std::vector<WindowsSetting> windowsSettingsFor(const ManifestSettings& settings) {
    const char* const SMI_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";
    const char* const SMI_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";
    const char* const SMI_2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings";
    std::vector<WindowsSetting> rows = {{"longPathAware", SMI_2016, "true"}};
    // dpiAware for Windows 8.1 and early 10, dpiAwareness for 10 1607 on (which then ignores dpiAware).
    if (settings.dpiAware) {
        rows.push_back({"dpiAware", SMI_2005, "true/pm"});
        rows.push_back({"dpiAwareness", SMI_2016, "PerMonitorV2, PerMonitor"});
    }
    if (settings.utf8) rows.push_back({"activeCodePage", SMI_2019, "UTF-8"});
    return rows;
}

// Takes just the identity and the dependencies from own; everything else is written afresh from
// plan and SUPPORTED_OS. Text from plan goes in unescaped, so it must already be valid XML. out is
// set on success alone.
bool buildManifest(const std::string& own, const ManifestPlan& plan, std::string& out, std::string& why) {
    std::string identity = element(own, "assemblyIdentity");
    if (identity.empty()) return why = "the program's manifest names no assembly", false;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n  " +
                      identity + "\r\n";
    for (size_t at = 0;;) {
        std::string dependency = element(own, "dependency", at);
        if (dependency.empty()) break;
        xml += "  " + dependency + "\r\n";
        // Continues after the element just copied; without this step the same dependency would be
        // found for ever.
        at = own.find(dependency, at) + dependency.size();
    }
    xml += "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n    <security>\r\n      <requestedPrivileges>\r\n"
           "        <requestedExecutionLevel level=\"" + plan.executionLevel + "\" uiAccess=\"false\"/>\r\n"
           "      </requestedPrivileges>\r\n    </security>\r\n  </trustInfo>\r\n"
           "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\r\n    <application>\r\n";
    for (const SupportedOs& os : SUPPORTED_OS) xml += std::string("      <supportedOS Id=\"") + os.id + "\"/>\r\n";
    xml += "    </application>\r\n  </compatibility>\r\n";
    if (!plan.windowsSettings.empty()) {
        xml += "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n    <windowsSettings>\r\n";
        for (const WindowsSetting& s : plan.windowsSettings)
            xml += "      <" + s.element + " xmlns=\"" + s.xmlns + "\">" + s.value + "</" + s.element + ">\r\n";
        xml += "    </windowsSettings>\r\n  </application>\r\n";
    }
    xml += "</assembly>\r\n";
    out = xml;
    return true;
}

// Parts not reached stay 0, and parsing stops at the first character that does not fit.
// "1.2.70000-beta" gives 1, 2, 65535, 0: the third part is capped and the hyphen ends the loop.
// Six digits at most keep v below a million, so it cannot overflow.
void parseVersion(const std::string& text, uint16_t parts[4]) {
    for (int i = 0; i < 4; ++i) parts[i] = 0;
    size_t at = 0;
    for (int i = 0; i < 4 && at < text.size(); ++i) {
        uint32_t v = 0;
        size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6) v = v * 10 + uint32_t(text[at++] - '0'), ++digits;
        if (!digits) return;
        parts[i] = uint16_t(std::min<uint32_t>(v, 65535));
        if (at >= text.size() || text[at] != '.') return;
        ++at;
    }
}

Bytes buildVersionResource(const VersionPlan& plan, uint16_t language) {
    Bytes fixed;
    appendU32(fixed, 0xFEEF04BD);
    appendU32(fixed, 0x00010000);
    uint32_t ms = uint32_t(plan.parts[0]) << 16 | plan.parts[1], ls = uint32_t(plan.parts[2]) << 16 | plan.parts[3];
    for (uint32_t v : {ms, ls, ms, ls}) appendU32(fixed, v);
    appendU32(fixed, 0x3F);         // flags mask
    appendU32(fixed, 0);            // flags
    appendU32(fixed, 0x00040004);   // VOS_NT_WINDOWS32
    appendU32(fixed, 1);            // VFT_APP
    appendU32(fixed, 0);
    appendU32(fixed, 0);
    appendU32(fixed, 0);
    std::vector<Bytes> strings;
    for (const auto& s : plan.strings) {
        Bytes value;
        std::u16string text = utf16Of(s.second);
        appendUtf16(value, text);
        strings.push_back(versionBlock(s.first.c_str(), value, uint16_t(text.size() + 1), true, {}));
    }
    char table[9];
    // The table's key is the language and the code page in hex: 1033 gives 040904b0, eight
    // characters that fill the buffer with their terminator. The Translation value below must name
    // the same pair, 04b0 being 1200.
    snprintf(table, sizeof table, "%04x04b0", unsigned(language));
    Bytes stringInfo = versionBlock("StringFileInfo", {}, 0, true, {versionBlock(table, {}, 0, true, strings)});
    Bytes translation;
    appendU16(translation, language);
    appendU16(translation, 1200);
    Bytes varInfo = versionBlock("VarFileInfo", {}, 0, true, {versionBlock("Translation", translation, 4, false, {})});
    return versionBlock("VS_VERSION_INFO", fixed, uint16_t(fixed.size()), false, {stringInfo, varInfo});
}

// Reads the first table of the first StringFileInfo and stops there. A resource without that block
// succeeds with no strings. On failure out may hold the strings read so far. The guards cap the
// work at 64 blocks and 256 strings.
bool readVersionStrings(const uint8_t* d, size_t size, std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    Block root;
    if (!readBlock(d, 0, size, root) || ansiKey(root.key) != "VS_VERSION_INFO") return false;
    int guard = 0;
    for (size_t at = root.children; at < root.end && guard++ < 64;) {
        Block child;
        if (!readBlock(d, at, root.end, child)) return false;
        if (ansiKey(child.key) == "StringFileInfo") {
            Block table;
            if (!readBlock(d, child.children, child.end, table)) return false;
            int inner = 0;
            for (size_t s = table.children; s < table.end && inner++ < 256;) {
                Block str;
                if (!readBlock(d, s, table.end, str)) return false;
                std::u16string value;
                // Reads up to a zero or the block's end and leaves the stated length aside, as
                // that may be counted in bytes or in units.
                for (size_t v = str.value; v + 2 <= str.end && getU16(d + v); v += 2) value += char16_t(getU16(d + v));
                out.emplace_back(ansiKey(str.key), utf8Of(value));
                s = (str.end + 3) & ~size_t(3);
            }
            return true;
        }
        at = (child.end + 3) & ~size_t(3);
    }
    return true;
}

bool readIconFile(const Bytes& file, std::vector<IconImage>& out, std::string& why) {
    out.clear();
    if (file.size() < 6 || getU16(file.data()) != 0 || getU16(file.data() + 2) != 1)
        return why = "not an icon file (.ico)", false;
    size_t count = getU16(file.data() + 4);
    if (count == 0) return why = "the icon file holds no image", false;
    if ((file.size() - 6) / 16 < count) return why = "the icon file's directory is cut short", false;
    for (size_t i = 0; i < count; ++i) {
        // A file entry has 16 bytes and ends in the image's 32-bit offset, where a group entry has
        // 14 and ends in a 16-bit resource number. Width and height are kept raw, with 0 for 256.
        const uint8_t* e = file.data() + 6 + 16 * i;
        uint32_t length = getU32(e + 8), offset = getU32(e + 12);
        if (length == 0 || offset > file.size() || length > file.size() - offset)
            return why = "an image of the icon file lies outside it", false;
        IconImage icon;
        icon.width = e[0];
        icon.height = e[1];
        icon.colours = e[2];
        icon.planes = getU16(e + 4);
        icon.bitCount = getU16(e + 6);
        icon.data.assign(file.begin() + offset, file.begin() + offset + length);
        out.push_back(std::move(icon));
    }
    return true;
}

// Replaces the first icon group and the icons it lists; other groups stay. The new group keeps the
// old one's name and language, or gets name 1 and language 1033 if there was none. The order of
// resources does not matter here, since replaceResources sorts.
void replaceIcon(std::vector<Resource>& resources, const std::vector<IconImage>& icons) {
    auto group = std::find_if(resources.begin(), resources.end(),
                              [](const Resource& r) { return !r.type.named() && r.type.id == RT_GROUP_ICON_TYPE; });
    Resource g;
    if (group != resources.end()) {
        // The copy must come before the erase, which makes the iterator invalid.
        g = *group;
        std::vector<uint16_t> old;
        for (size_t i = 0; i < groupCount(g.data); ++i) old.push_back(groupIconId(g.data, i));
        resources.erase(group);
        resources.erase(std::remove_if(resources.begin(), resources.end(),
                                       [&](const Resource& r) {
                                           return !r.type.named() && r.type.id == RT_ICON_TYPE && !r.name.named() &&
                                                  std::find(old.begin(), old.end(), r.name.id) != old.end();
                                       }),
                        resources.end());
    } else {
        g.type.id = RT_GROUP_ICON_TYPE;
        g.name.id = 1;
        g.language = 1033;
    }
    g.data.clear();
    appendU16(g.data, 0);
    appendU16(g.data, 1);
    appendU16(g.data, uint16_t(icons.size()));
    uint16_t next = 1;
    std::vector<Resource> images;
    for (const IconImage& icon : icons) {
        // Looks at the icons left in resources, so numbers freed above can be used again. The new
        // images wait in their own list, and next++ keeps them apart from each other. With 1 and 3
        // still taken, two new icons get 2 and 4.
        auto used = [&](uint16_t id) {
            for (const Resource& r : resources)
                if (!r.type.named() && r.type.id == RT_ICON_TYPE && !r.name.named() && r.name.id == id) return true;
            return false;
        };
        while (used(next)) ++next;
        g.data.push_back(icon.width);
        g.data.push_back(icon.height);
        g.data.push_back(icon.colours);
        g.data.push_back(0);
        appendU16(g.data, icon.planes);
        appendU16(g.data, icon.bitCount);
        appendU32(g.data, uint32_t(icon.data.size()));
        appendU16(g.data, next);
        Resource image;
        image.type.id = RT_ICON_TYPE;
        image.name.id = next++;
        image.language = g.language;
        image.data = icon.data;
        images.push_back(std::move(image));
    }
    resources.push_back(g);
    for (Resource& r : images) resources.push_back(std::move(r));
}

// Fails just when the resource tree cannot be read; a manifest or version resource that makes no
// sense leaves its fields empty. group points into rs, which must not change after the loop.
bool summariseResources(const uint8_t* image, size_t size, ResourceSummary& out, std::string& why) {
    out = ResourceSummary();
    std::vector<Resource> rs;
    if (!readResources(image, size, rs, why)) return false;
    const Resource* group = nullptr;
    for (const Resource& r : rs) {
        if (r.type.named()) continue;
        if (r.type.id == RT_MANIFEST_TYPE && out.identity.empty()) {
            std::string xml(r.data.begin(), r.data.end());
            out.identity = attribute(element(xml, "assemblyIdentity"), "name");
            out.executionLevel = attribute(element(xml, "requestedExecutionLevel"), "level");
            for (size_t at = 0;;) {
                std::string os = element(xml, "supportedOS", at);
                if (os.empty()) break;
                std::string id = attribute(os, "Id"), name = id;
                for (const SupportedOs& k : SUPPORTED_OS)
                    if (id == k.id) name = k.name;
                out.supportedOs.push_back(name);
                at = xml.find(os, at) + os.size();
            }
            std::string settings = element(xml, "windowsSettings");
            // at stands on the > that ends the opening tag or the last setting, so the search goes
            // from sibling to sibling and stops at the first closing tag. A self-closing setting
            // is listed with an empty value.
            for (size_t at = settings.find('>'); at != std::string::npos && at + 1 < settings.size();) {
                size_t open = settings.find('<', at + 1);
                if (open == std::string::npos || settings[open + 1] == '/') break;
                size_t nameEnd = settings.find_first_of(" \t\r\n/>", open + 1);
                if (nameEnd == std::string::npos) break;
                std::string name = settings.substr(open + 1, nameEnd - open - 1);
                std::string whole = element(settings, name, open);
                if (whole.empty()) break;
                size_t valueStart = whole.find('>') + 1, valueEnd = whole.rfind("</");
                out.windowsSettings.emplace_back(
                    name, valueEnd == std::string::npos || valueEnd < valueStart ? "" : whole.substr(valueStart, valueEnd - valueStart));
                at = open + whole.size() - 1;
            }
        } else if (r.type.id == RT_VERSION_TYPE && out.fileVersion.empty()) {
            readVersionStrings(r.data.data(), r.data.size(), out.versionStrings);
            Block root;
            // readBlock accepts a stated length that runs past the block, so the 52 bytes are
            // checked against root.end as well before they are read. The words at 8 and 12 are the
            // file version that buildVersionResource packs.
            if (readBlock(r.data.data(), 0, r.data.size(), root) && root.valueLength >= 52 &&
                root.value + 52 <= root.end && getU32(r.data.data() + root.value) == 0xFEEF04BD) {
                uint32_t ms = getU32(r.data.data() + root.value + 8), ls = getU32(r.data.data() + root.value + 12);
                out.fileVersion = std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
                                  std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
            }
        } else if (r.type.id == RT_GROUP_ICON_TYPE && !group) {
            group = &r;
        }
    }
    if (group)
        for (size_t i = 0; i < groupCount(group->data); ++i) {
            const uint8_t* e = group->data.data() + 6 + 14 * i;
            // A side of 256 does not fit in a byte and is stored as 0.
            unsigned w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
            out.iconSizes.push_back(std::to_string(w) + "x" + std::to_string(h) + ", " + std::to_string(getU16(e + 6)) +
                                    " bits");
        }
    return true;
}
