// Reading and rewriting the resource tree of a PE image.
#include "tool/pe/pe_resources.h"

#include <string.h>

#include <algorithm>

#include "format/byte_order.h"

namespace {

// Turns the resource tree of a PE image into a flat list of resources, and builds a new resource
// section from such a list. Both directions start with readHeaders, whose offsets let sectionAt
// and locate turn image addresses into file offsets. Reading then walks the tree with TreeReader,
// which copies the data out. Writing checks the section layout, picks a place, drops duplicates
// and sorts, has sectionBytes lay out the tree, then patches the headers, the checksum last. The
// two UTF conversions at the end share no state with the rest.
constexpr uint32_t RESOURCE_DIRECTORY = 2, CERTIFICATE_DIRECTORY = 4;
constexpr size_t SECTION_HEADER = 40;
// A real tree has a few hundred entries; the bound keeps a tree whose
// directories point at each other many times over from costing more.
constexpr size_t MAX_ENTRIES = 65536;
// Of all resources together: a tree that names the same data many times must
// not cost more than a large program's resources.
constexpr size_t MAX_RESOURCE_BYTES = size_t(16) << 20;

// A view that does not own its bytes, so the buffer must outlive it. u16 and u32 give 0 for a
// value that would cross the end; code that must tell a real 0 from a missing field calls has
// first.
struct Image {
    const uint8_t* data;
    size_t size;
    bool has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    uint16_t u16(size_t at) const { return has(at, 2) ? getU16(data + at) : 0; }
    uint32_t u32(size_t at) const { return has(at, 4) ? getU32(data + at) : 0; }
};

struct Headers {
    size_t pe = 0, optional = 0, sectionTable = 0, directories = 0;
    unsigned sections = 0;
    uint32_t directoryCount = 0;
    bool plus = false;
};

// Fills h with offsets counted from the start of the file. On success the first directoryCount
// directory entries and the whole section table lie inside the file, so callers index them without
// another test.
bool readHeaders(const Image& img, Headers& h, std::string& why) {
    if (!img.has(0, 64) || img.data[0] != 'M' || img.data[1] != 'Z') return why = "no MZ header", false;
    h.pe = img.u32(0x3C);
    if (!img.has(h.pe, 24) || memcmp(img.data + h.pe, "PE\0\0", 4) != 0) return why = "no PE header", false;
    h.sections = img.u16(h.pe + 6);
    size_t optionalSize = img.u16(h.pe + 20);
    h.optional = h.pe + 24;
    if (!img.has(h.optional, optionalSize) || optionalSize < 2) return why = "the optional header is cut short", false;
    uint16_t magic = img.u16(h.optional);
    if (magic != 0x10B && magic != 0x20B) return why = "an optional header of neither PE32 nor PE32+", false;
    h.plus = magic == 0x20B;
    // The directory entries follow a fixed part of 96 bytes in PE32 and 112 in PE32+, with their
    // count in the four bytes before them. The next test also guarantees that fixed part, which
    // replaceResources reads and patches.
    h.directories = h.optional + (h.plus ? 112 : 96);
    if (h.directories > h.optional + optionalSize) return why = "the optional header is cut short", false;
    h.directoryCount = img.u32(h.directories - 4);
    // The stated count is cut to the whole 8-byte entries that fit. A PE32 optional header of 224
    // bytes has room for (224 - 96) / 8 = 16, so a stated 1000 becomes 16.
    if (h.directoryCount > (h.optional + optionalSize - h.directories) / 8)
        h.directoryCount = uint32_t((h.optional + optionalSize - h.directories) / 8);
    h.sectionTable = h.optional + optionalSize;
    if (!img.has(h.sectionTable, size_t(h.sections) * SECTION_HEADER)) return why = "the section table is cut short", false;
    return true;
}

struct Section { uint32_t rva, virtualSize, rawOffset, rawSize; };

Section sectionAt(const Image& img, const Headers& h, unsigned i) {
    size_t at = h.sectionTable + size_t(i) * SECTION_HEADER;
    return Section{img.u32(at + 12), img.u32(at + 8), img.u32(at + 20), img.u32(at + 16)};
}

// The section holding `rva`, and the file offset of `rva` inside its raw data.
bool locate(const Image& img, const Headers& h, uint32_t rva, uint32_t length, size_t& offset, int* index = nullptr) {
    for (unsigned i = 0; i < h.sections; ++i) {
        Section s = sectionAt(img, h, i);
        // The smaller size wins, since an address must be both mapped and present in the file; a
        // virtual size of 0 leaves the raw size. With virtualSize 0x1234 and rawSize 0x1400, the
        // address 0x1300 into the section is not found here.
        uint32_t extent = s.virtualSize && s.virtualSize < s.rawSize ? s.virtualSize : s.rawSize;
        // Empty data may sit at the section's very end.
        if (rva < s.rva || rva - s.rva > extent || (length && rva - s.rva == extent)) continue;
        uint32_t inside = rva - s.rva;
        // The first section that holds the address decides: data running past its end fails and is
        // not looked for in a later section.
        if (length > extent - inside) return false;
        offset = size_t(s.rawOffset) + inside;
        if (!img.has(offset, length)) return false;
        if (index) *index = int(i);
        return true;
    }
    return false;
}

// readResources fills the members by position, so their order matters there. visited and bytes run
// over the whole walk and not one directory, which is what bounds a tree whose entries share
// subdirectories.
struct TreeReader {
    const Image& img;
    const Headers& h;
    size_t start, end;     // the tree's bytes in the file
    size_t visited = 0, bytes = 0;
    std::vector<Resource>& out;
    std::string& why;

    // A clear top bit means the field is a number. A set one makes the low 31 bits an offset from
    // the tree's start to a 16-bit length and that many UTF-16 units: 0x80000058 has its length at
    // start + 0x58.
    bool name(uint32_t field, ResourceName& n) {
        if (!(field & 0x80000000u)) {
            n.id = field;
            return true;
        }
        size_t at = start + (field & 0x7FFFFFFFu);
        if (at < start || !img.has(at, 2) || at + 2 > end) return why = "a resource name lies outside the tree", false;
        size_t length = img.u16(at);
        // An empty string is refused too: ResourceName tells names from numbers by whether text is
        // empty, so it would pass for number 0.
        if (length == 0 || (end - at - 2) / 2 < length) return why = "a resource name lies outside the tree", false;
        for (size_t i = 0; i < length; ++i) n.text += char16_t(img.u16(at + 2 + 2 * i));
        return true;
    }

    // Level 0 types, 1 names, 2 languages, whose entries point at data.
    bool directory(size_t at, int level, Resource& path) {
        // path brings the type and name down from the outer levels. A level overwrites its own
        // part for every entry, so path is complete at level 2. A directory is a 16-byte header,
        // with the counts of named and numbered entries at 12 and 14, then 8-byte entries.
        if (at < start || at > end || end - at < 16) return why = "a resource directory lies outside the tree", false;
        size_t count = size_t(img.u16(at + 12)) + img.u16(at + 14);
        if ((end - at - 16) / 8 < count) return why = "a resource directory's entries lie outside the tree", false;
        for (size_t i = 0; i < count; ++i) {
            if (++visited > MAX_ENTRIES) return why = "the resource tree has more than 65536 entries", false;
            size_t e = at + 16 + 8 * i;
            uint32_t nameField = img.u32(e), target = img.u32(e + 4);
            ResourceName n;
            if (level < 2 && !name(nameField, n)) return false;
            if (level == 0) path.type = n;
            else if (level == 1) path.name = n;
            else path.language = nameField & 0xFFFF;
            bool sub = (target & 0x80000000u) != 0;
            // Demanding directories on levels 0 and 1 and data on level 2 also ends the recursion:
            // a directory that points back at its parent still cannot go deeper than level 2.
            if (sub != (level < 2)) return why = "the resource tree is not three levels deep", false;
            size_t next = start + (target & 0x7FFFFFFFu);
            if (level < 2) {
                if (!directory(next, level + 1, path)) return false;
                continue;
            }
            // The data entry is found by an offset within the tree, but the address it holds is
            // relative to the image. That is why the data goes through locate and may lie in
            // another section.
            if (next < start || next > end || end - next < 16) return why = "a resource data entry lies outside the tree", false;
            uint32_t rva = img.u32(next), size = img.u32(next + 4);
            size_t offset = 0;
            if (!locate(img, h, rva, size, offset)) return why = "a resource's data lies outside the image", false;
            // Added up before the copy, so that no memory is taken for data beyond the limit.
            bytes += size;
            if (bytes > MAX_RESOURCE_BYTES) return why = "the resources take more than 16 MB", false;
            Resource r = path;
            r.codePage = img.u32(next + 8);
            r.data.assign(img.data + offset, img.data + offset + size);
            out.push_back(std::move(r));
        }
        return true;
    }
};

size_t alignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

bool powerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

// Names sort before numbers, and a to z compare as upper case, so "Icon" and "ICON" are one name.
// When one text begins with the other, the shorter goes first.
int compareNames(const ResourceName& a, const ResourceName& b) {
    if (a.named() != b.named()) return a.named() ? -1 : 1;
    if (!a.named()) return a.id < b.id ? -1 : a.id > b.id;
    auto upper = [](char16_t c) { return c >= 'a' && c <= 'z' ? char16_t(c - 32) : c; };
    size_t n = std::min(a.text.size(), b.text.size());
    for (size_t i = 0; i < n; ++i)
        if (upper(a.text[i]) != upper(b.text[i])) return upper(a.text[i]) < upper(b.text[i]) ? -1 : 1;
    return a.text.size() < b.text.size() ? -1 : a.text.size() > b.text.size();
}

bool sameName(const ResourceName& a, const ResourceName& b) { return compareNames(a, b) == 0; }

// The section's bytes for resources already sorted and without duplicates.
Bytes sectionBytes(const std::vector<Resource>& rs, uint32_t rva) {
    // Directories first, as the tree nests; then data entries, names and data.
    struct Group { size_t first, count; };
    // In types the count is a number of names, in names a number of languages; first is an index
    // into rs in both. The runs come out right because the caller sorts with the same
    // compareNames, which makes equal names neighbours.
    std::vector<Group> types, names;    // names: (type, name) runs of languages
    std::vector<size_t> namesOfType;   // index into `names` where each type's names start
    for (size_t i = 0; i < rs.size(); ++i) {
        bool newType = i == 0 || !sameName(rs[i].type, rs[i - 1].type);
        bool newName = newType || !sameName(rs[i].name, rs[i - 1].name);
        if (newType) {
            types.push_back({i, 0});
            namesOfType.push_back(names.size());
        }
        if (newName) {
            names.push_back({i, 0});
            ++types.back().count;
        }
        ++names.back().count;
    }
    // All offsets are settled before a byte is written, since a directory refers to those after
    // it. With one type, one name and one language the root takes 24 bytes, the name directory
    // starts at 24, the language directory at 48, the data entry at 72, and strings or data follow
    // from 88.
    size_t size = 16 + 8 * types.size();
    std::vector<size_t> nameDirAt(types.size()), langDirAt(names.size());
    for (size_t t = 0; t < types.size(); ++t) {
        nameDirAt[t] = size;
        size += 16 + 8 * types[t].count;
    }
    for (size_t n = 0; n < names.size(); ++n) {
        langDirAt[n] = size;
        size += 16 + 8 * names[n].count;
    }
    size_t dataEntries = size;
    size += 16 * rs.size();
    Bytes strings;
    std::vector<std::pair<const ResourceName*, size_t>> stringAt;
    // Gives the offset of a name's string and adds the string on first use, so equal texts share
    // one copy. Offsets count on from size, so size must be final before the first call and
    // strings must go into out straight after the data entries.
    auto place = [&](const ResourceName& n) -> uint32_t {
        for (const auto& s : stringAt)
            if (s.first->text == n.text) return uint32_t(s.second);
        size_t at = size + strings.size();
        appendU16(strings, uint16_t(n.text.size()));
        for (char16_t c : n.text) appendU16(strings, uint16_t(c));
        stringAt.push_back({&n, at});
        return uint32_t(at);
    };
    Bytes out(size, 0);
    auto entry = [&](size_t at, const ResourceName& n, uint32_t target) {
        putU32(out.data() + at, n.named() ? 0x80000000u | place(n) : n.id);
        putU32(out.data() + at + 4, target);
    };
    // The root: its types.
    size_t namedTypes = 0;
    for (const Group& t : types) namedTypes += rs[t.first].type.named();
    putU16(out.data() + 12, uint16_t(namedTypes));
    putU16(out.data() + 14, uint16_t(types.size() - namedTypes));
    for (size_t t = 0; t < types.size(); ++t) {
        entry(16 + 8 * t, rs[types[t].first].type, 0x80000000u | uint32_t(nameDirAt[t]));
        size_t namedNames = 0;
        for (size_t n = 0; n < types[t].count; ++n) namedNames += rs[names[namesOfType[t] + n].first].name.named();
        putU16(out.data() + nameDirAt[t] + 12, uint16_t(namedNames));
        putU16(out.data() + nameDirAt[t] + 14, uint16_t(types[t].count - namedNames));
        for (size_t n = 0; n < types[t].count; ++n) {
            size_t g = namesOfType[t] + n;
            entry(nameDirAt[t] + 16 + 8 * n, rs[names[g].first].name, 0x80000000u | uint32_t(langDirAt[g]));
            putU16(out.data() + langDirAt[g] + 14, uint16_t(names[g].count));
            for (size_t l = 0; l < names[g].count; ++l) {
                size_t r = names[g].first + l;
                putU32(out.data() + langDirAt[g] + 16 + 8 * l, rs[r].language);
                // With its top bit clear the target means a data entry, not a directory. Data
                // entries follow the order of rs, 16 bytes apart.
                putU32(out.data() + langDirAt[g] + 20 + 8 * l, uint32_t(dataEntries + 16 * r));
            }
        }
    }
    appendBytes(out, strings);
    for (size_t r = 0; r < rs.size(); ++r) {
        // Data starts at a multiple of 8. Its address is relative to the image, hence the added
        // rva, unlike the offsets inside the tree. out.data() is fetched again each time because
        // growing out may move its buffer.
        out.resize(alignUp(out.size(), 8), 0);
        putU32(out.data() + dataEntries + 16 * r, rva + uint32_t(out.size()));
        putU32(out.data() + dataEntries + 16 * r + 4, uint32_t(rs[r].data.size()));
        putU32(out.data() + dataEntries + 16 * r + 8, rs[r].codePage);
        appendBytes(out, rs[r].data);
    }
    return out;
}

}  // namespace

// Too few directory entries, or an empty resource entry, is a success with nothing in out. After a
// failure inside the tree, out may still hold the resources read before it.
bool readResources(const uint8_t* data, size_t size, std::vector<Resource>& out, std::string& why) {
    out.clear();
    Image img{data, size};
    Headers h;
    if (!readHeaders(img, h, why)) return false;
    if (h.directoryCount <= RESOURCE_DIRECTORY) return true;
    uint32_t rva = img.u32(h.directories + 8 * RESOURCE_DIRECTORY);
    uint32_t length = img.u32(h.directories + 8 * RESOURCE_DIRECTORY + 4);
    if (rva == 0 && length == 0) return true;
    size_t start = 0;
    int index = -1;
    if (!locate(img, h, rva, 16, start, &index)) return why = "the resource directory lies outside the image", false;
    Section s = sectionAt(img, h, unsigned(index));
    // The tree may run past its stated size in odd files, never past its section.
    size_t end = std::min(size, size_t(s.rawOffset) + s.rawSize);
    Resource path;
    TreeReader reader{img, h, start, end, 0, 0, out, why};
    return reader.directory(start, 0, path);
}

// Adds the image up as little-endian 16-bit words, folds each carry back in and finally adds the
// file size. For example 0xFFFF + 0x0002 = 0x10001 folds to 0x0001 + 1 = 2. An odd last byte
// counts as a low half. The field is skipped as two whole words, so checksumField must be even.
uint32_t peChecksum(const uint8_t* data, size_t size, size_t checksumField) {
    uint64_t sum = 0;
    for (size_t at = 0; at < size; at += 2) {
        if (at == checksumField || at == checksumField + 2) continue;
        uint32_t word = data[at] | (at + 1 < size ? uint32_t(data[at + 1]) << 8 : 0);
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + size);
}

// All refusals come before out is touched, so a failure leaves its old content. out must not be
// the same object as image, because it is assigned from a range of it.
bool replaceResources(const Bytes& image, const std::vector<Resource>& resourcesIn, Bytes& out, std::string& why) {
    Image img{image.data(), image.size()};
    Headers h;
    if (!readHeaders(img, h, why)) return false;
    // Entry 4 is patched as well as entry 2, so at least five must exist.
    if (h.directoryCount <= CERTIFICATE_DIRECTORY) return why = "the image has no resource directory entry", false;
    uint32_t sectionAlignment = img.u32(h.optional + 32), fileAlignment = img.u32(h.optional + 36);
    uint32_t headersSize = img.u32(h.optional + 60);
    if (!powerOfTwo(fileAlignment) || fileAlignment < 0x200 || fileAlignment > 0x10000 ||
        !powerOfTwo(sectionAlignment) || sectionAlignment < fileAlignment)
        return why = "the image's section or file alignment is not one Windows loads", false;
    if (h.sections == 0 || h.sections >= 96) return why = "the image has no sections, or too many", false;
    // The headers, the section table among them, come before every section.
    if (headersSize > image.size() || h.sectionTable + SECTION_HEADER * size_t(h.sections) > headersSize)
        return why = "the image's headers do not hold its section table", false;

    // Where the image's sections end, in memory and in the file.
    size_t virtualEnd = 0, rawEnd = 0;
    unsigned lastVirtual = 0, lastRaw = 0;
    for (unsigned i = 0; i < h.sections; ++i) {
        Section s = sectionAt(img, h, i);
        // The larger size counts in memory, so a new section is clear of this one by either
        // measure. Sections without raw data play no part in where the file's sections end.
        size_t vEnd = size_t(s.rva) + std::max(s.virtualSize, s.rawSize);
        size_t rEnd = size_t(s.rawOffset) + s.rawSize;
        if (s.rawSize && !img.has(s.rawOffset, s.rawSize)) return why = "a section lies outside the file", false;
        if (s.rawSize && s.rawOffset < headersSize) return why = "a section overlaps the headers", false;
        // Windows maps sections in ascending order, none over another.
        if (i > 0) {
            Section before = sectionAt(img, h, i - 1);
            if (s.rva < size_t(before.rva) + std::max(before.virtualSize, before.rawSize))
                return why = "the image's sections overlap or are out of order", false;
        }
        if (vEnd >= virtualEnd) virtualEnd = vEnd, lastVirtual = i;
        if (s.rawSize && rEnd >= rawEnd) rawEnd = rEnd, lastRaw = i;
    }
    if (virtualEnd > 0x7FFFFFFF) return why = "the image's sections reach beyond 2 GB", false;

    // The section the resources are in now: replaced when it is the last one.
    int current = -1;
    uint32_t resRva = img.u32(h.directories + 8 * RESOURCE_DIRECTORY);
    size_t ignored = 0;
    if (resRva) locate(img, h, resRva, 1, ignored, &current);
    // The new tree may be longer or shorter than the old one, so nothing may follow the section in
    // memory or in the file. It must also begin right at the section's start, since the tree is
    // written from there.
    bool replace = current >= 0 && unsigned(current) == lastVirtual && unsigned(current) == lastRaw &&
                   sectionAt(img, h, unsigned(current)).rva == resRva;
    if (replace) {
        // Every other section's data ends before the one rewritten starts.
        uint32_t start = sectionAt(img, h, unsigned(current)).rawOffset;
        for (unsigned i = 0; i < h.sections; ++i) {
            Section s = sectionAt(img, h, i);
            if (int(i) != current && s.rawSize && size_t(s.rawOffset) + s.rawSize > start)
                return why = "the image's sections overlap in the file", false;
        }
    }
    size_t header = h.sectionTable + SECTION_HEADER * (replace ? size_t(current) : h.sections);
    if (!replace && header + SECTION_HEADER > headersSize)
        return why = "the image's headers have no room for another section", false;
    if (!replace) {
        // Nothing may lie in the header bytes the new entry takes.
        for (size_t i = header; i < header + SECTION_HEADER; ++i)
            if (image[i]) return why = "the image's headers have no room for another section", false;
    }
    uint32_t rva, rawOffset;
    if (replace) {
        Section s = sectionAt(img, h, unsigned(current));
        rva = s.rva;
        rawOffset = s.rawOffset;
    } else {
        // Both places are rounded up past the existing sections. A virtualEnd of 0x5234 with
        // section alignment 0x1000 gives 0x6000; a rawEnd of 0x3A10 with file alignment 0x200
        // gives 0x3C00.
        rva = uint32_t(alignUp(virtualEnd, sectionAlignment));
        rawOffset = uint32_t(alignUp(std::max(rawEnd, size_t(headersSize)), fileAlignment));
    }

    std::vector<Resource> rs;
    for (const Resource& r : resourcesIn) {
        bool seen = false;
        // Uses the same comparison as the sort below, so names that differ just in the case of a
        // to z are duplicates too.
        for (const Resource& k : rs)
            seen = seen || (sameName(k.type, r.type) && sameName(k.name, r.name) && k.language == r.language);
        if (!seen) rs.push_back(r);
    }
    std::stable_sort(rs.begin(), rs.end(), [](const Resource& a, const Resource& b) {
        if (int c = compareNames(a.type, b.type)) return c < 0;
        if (int c = compareNames(a.name, b.name)) return c < 0;
        return a.language < b.language;
    });
    Bytes section = sectionBytes(rs, rva);
    if (section.size() > 2 * MAX_RESOURCE_BYTES) return why = "the resources take more than 32 MB", false;
    uint32_t virtualSize = uint32_t(section.size());
    uint32_t rawSize = uint32_t(alignUp(section.size(), fileAlignment));

    out.assign(image.begin(), image.begin() + long(std::min(image.size(), size_t(rawOffset))));
    out.resize(rawOffset, 0);
    appendBytes(out, section);
    out.resize(size_t(rawOffset) + rawSize, 0);

    // Points into out, so out must not be resized from here on.
    uint8_t* s = out.data() + header;
    if (!replace) {
        memcpy(s, ".rsrc\0\0\0", 8);
        putU32(s + 36, 0x40000040u);   // initialised data, readable
        putU16(out.data() + h.pe + 6, uint16_t(h.sections + 1));
        if (current >= 0) memcpy(out.data() + h.sectionTable + SECTION_HEADER * size_t(current), ".rsrc0\0\0", 8);
    }
    putU32(s + 8, virtualSize);
    putU32(s + 12, rva);
    putU32(s + 16, rawSize);
    putU32(s + 20, rawOffset);
    putU32(out.data() + h.directories + 8 * RESOURCE_DIRECTORY, rva);
    putU32(out.data() + h.directories + 8 * RESOURCE_DIRECTORY + 4, virtualSize);
    // A signature no longer matches; the build signs what it writes.
    putU32(out.data() + h.directories + 8 * CERTIFICATE_DIRECTORY, 0);
    putU32(out.data() + h.directories + 8 * CERTIFICATE_DIRECTORY + 4, 0);
    size_t imageSize = alignUp(std::max(virtualEnd, size_t(rva) + virtualSize), sectionAlignment);
    // virtualEnd still counts the old resource section, which may have been longer, so the size is
    // worked out again from the patched table.
    if (replace) {
        imageSize = 0;
        for (unsigned i = 0; i < h.sections; ++i) {
            Section x = sectionAt(Image{out.data(), out.size()}, h, i);
            imageSize = std::max(imageSize, size_t(x.rva) + std::max(x.virtualSize, x.rawSize));
        }
        imageSize = alignUp(imageSize, sectionAlignment);
    }
    putU32(out.data() + h.optional + 56, uint32_t(imageSize));
    size_t checksum = h.optional + 64;
    putU32(out.data() + checksum, peChecksum(out.data(), out.size(), checksum));
    return true;
}

std::u16string utf16Of(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        uint8_t c = uint8_t(s[i]);
        uint32_t cp = 0xFFFD;
        // n is the length the lead byte announces, or 0 if it cannot start a sequence, and 0x7F >>
        // n masks its payload. E2 82 AC has n = 3 and mask 0x0F, so cp goes from 0x2 to 0x82 to
        // 0x20AC.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 1) cp = c;
        else if (n && i + n <= s.size()) {
            cp = c & (0x7F >> n);
            for (size_t k = 1; k < n; ++k) {
                uint8_t d = uint8_t(s[i + k]);
                if ((d >> 6) != 2) {
                    cp = 0xFFFD;
                    // Steps over the bytes already accepted and no further, so the byte that broke
                    // the sequence is read again as a start. E2 41 42 gives U+FFFD, then A and B.
                    n = k;
                    break;
                }
                cp = cp << 6 | (d & 0x3F);
            }
        } else {
            n = 1;
        }
        i += n;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // The pair for 0x1F600: less 0x10000 it is 0xF600, whose upper bits 0x3D give D83D and
            // whose low ten bits 0x200 give DE00.
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string utf8Of(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // The ++i uses up the second half of a pair, which would otherwise be taken for a lone
        // surrogate in the next round.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) out += char(0xC0 | cp >> 6), out += char(0x80 | (cp & 0x3F));
        else if (cp < 0x10000)
            out += char(0xE0 | cp >> 12), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
        else
            out += char(0xF0 | cp >> 18), out += char(0x80 | ((cp >> 12) & 0x3F)), out += char(0x80 | ((cp >> 6) & 0x3F)),
                out += char(0x80 | (cp & 0x3F));
    }
    return out;
}
