// Portable PE version-resource reader.
#include "tool/pe_version.h"

#include <string.h>

#include "format/byte_order.h"

namespace {

// Walks a PE image held in memory to its version resource and copies out the fixed file and
// product versions and a language. The path runs from the DOS header through the optional header
// and section table to the resource tree, then down three directory levels to the data. Reads go
// through the bounds-checked Image, and addresses in memory become file offsets through
// rvaToOffset. The result is cleared first and filled only once the last check has passed, so a
// failed read leaves it at its defaults.
constexpr uint32_t RT_VERSION = 16;
constexpr uint32_t RESOURCE_DIRECTORY = 2;
constexpr uint32_t FIXED_SIGNATURE = 0xFEEF04BD;
// Caps the entries of one directory, named and numbered together; a directory that claims more is
// refused.
constexpr int MAX_DEPTH_ENTRIES = 4096;

// A view of the caller's bytes, which it doesn't own. Reads past the end give 0, so callers that
// must tell a real 0 from a missing field ask has() first.
struct Image {
    const uint8_t* data;
    size_t size;
    // Testing `at` first keeps `size - at` from wrapping, and comparing by subtraction avoids an
    // overflow in `at + n`.
    bool has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    uint16_t u16(size_t at) const { return has(at, 2) ? getU16(data + at) : 0; }
    uint32_t u32(size_t at) const { return has(at, 4) ? getU32(data + at) : 0; }
};

struct Section { uint32_t rva, virtualSize, rawOffset, rawSize; };

// Maps a virtual address to a file offset inside a section's raw data.
bool rvaToOffset(const Image& img, size_t sectionTable, unsigned sections, uint32_t rva, uint32_t length,
                 size_t& out) {
    for (unsigned i = 0; i < sections; ++i) {
        size_t at = sectionTable + size_t(i) * 40;
        if (!img.has(at, 40)) return false;
        Section s{img.u32(at + 12), img.u32(at + 8), img.u32(at + 20), img.u32(at + 16)};
        // Only bytes that are both mapped and present in the file count: a virtual size of 0x1800
        // with 0x1000 raw bytes gives 0x1000. A virtual size of 0 falls back to the raw size.
        uint32_t extent = s.virtualSize > s.rawSize ? s.rawSize : s.virtualSize;
        if (extent == 0) extent = s.rawSize;
        if (rva < s.rva || rva - s.rva >= extent) continue;
        uint32_t inside = rva - s.rva;
        // The whole range must lie in the section that holds its start; it isn't continued into
        // the next one.
        if (length > extent - inside) return false;
        size_t offset = size_t(s.rawOffset) + inside;
        if (!img.has(offset, length)) return false;
        out = offset;
        return true;
    }
    return false;
}

// The first entry of a resource directory (optionally the one with `id`):
// returns its raw offset field, or false.
bool directoryEntry(const Image& img, size_t dir, size_t resEnd, bool wantId, uint32_t id, uint32_t& target) {
    if (dir > resEnd || resEnd - dir < 16) return false;
    unsigned named = img.u16(dir + 12), ids = img.u16(dir + 14);
    unsigned total = named + ids;
    if (total > MAX_DEPTH_ENTRIES) return false;
    for (unsigned i = 0; i < total; ++i) {
        size_t e = dir + 16 + size_t(i) * 8;
        if (e > resEnd || resEnd - e < 8) return false;
        uint32_t name = img.u32(e), offset = img.u32(e + 4);
        // A set high bit marks an entry named by a string, which can't match a numeric id.
        if (wantId && ((name & 0x80000000u) || name != id)) continue;
        target = offset;
        return true;
    }
    return false;
}

bool subdirectory(uint32_t entry, size_t resStart, size_t resEnd, size_t& out) {
    // The high bit tells a further directory from a leaf, and the other bits are an offset from
    // the start of the resources: 0x80000018 leads to resStart + 0x18.
    if (!(entry & 0x80000000u)) return false;
    size_t at = resStart + (entry & 0x7FFFFFFFu);
    if (at >= resEnd) return false;
    out = at;
    return true;
}

// Compares a NUL-terminated UTF-16 key at `at` with an ASCII name.
bool keyIs(const Image& img, size_t at, size_t end, const char* name) {
    size_t n = strlen(name);
    // Room for the terminator is required too, and the final test for it keeps a longer key with
    // the same beginning from matching.
    if (at > end || (end - at) / 2 < n + 1) return false;
    for (size_t i = 0; i < n; ++i)
        if (img.u16(at + 2 * i) != uint16_t(uint8_t(name[i]))) return false;
    return img.u16(at + 2 * n) == 0;
}

// Offset just past a NUL-terminated UTF-16 key, aligned to 4 from the block base.
size_t afterKey(const Image& img, size_t at, size_t end, size_t base) {
    while (at + 2 <= end && img.u16(at) != 0) at += 2;
    at += 2;
    // Padding counts from the block's base, not the file's start. "VS_VERSION_INFO" starts at 6
    // and takes 30 bytes and a 2-byte terminator, so 38 rounds up to 40. The result may pass
    // `end`, which callers check.
    return base + ((at - base + 3) & ~size_t(3));
}

// The language of the first translation in VarFileInfo\Translation.
uint32_t translationLanguage(const Image& img, size_t child, size_t end, size_t base) {
    // Both loops stop after 64 blocks, and a length below 6 ends the search, so each step moves
    // forward.
    int guard = 0;
    while (child + 6 <= end && guard++ < 64) {
        size_t length = img.u16(child);
        if (length < 6 || length > end - child) return 0;
        size_t blockEnd = child + length;
        if (keyIs(img, child + 6, blockEnd, "VarFileInfo")) {
            size_t var = afterKey(img, child + 6, blockEnd, base);
            int inner = 0;
            while (var + 6 <= blockEnd && inner++ < 64) {
                size_t varLength = img.u16(var);
                if (varLength < 6 || varLength > blockEnd - var) return 0;
                if (keyIs(img, var + 6, var + varLength, "Translation")) {
                    size_t value = afterKey(img, var + 6, var + varLength, base);
                    // A translation is a language word followed by a code page word; only the
                    // first is returned, or 0 when the value is cut short.
                    return value + 4 <= var + varLength ? img.u16(value) : 0;
                }
                var = base + ((var + varLength - base + 3) & ~size_t(3));
            }
        }
        // A block's length leaves out the padding behind it, so the next sibling starts at the
        // next multiple of 4.
        child = base + ((blockEnd - base + 3) & ~size_t(3));
    }
    return 0;
}

}  // namespace

bool readPeVersion(const uint8_t* data, size_t size, PeVersion& out) {
    Image img{data, size};
    out = PeVersion();
    if (!img.has(0, 64) || data[0] != 'M' || data[1] != 'Z') return false;
    size_t pe = img.u32(0x3C);
    // 24 bytes cover the signature and the COFF file header, which holds the section count and the
    // optional header's size.
    if (!img.has(pe, 24) || memcmp(data + pe, "PE\0\0", 4) != 0) return false;
    unsigned sections = img.u16(pe + 6);
    size_t optionalSize = img.u16(pe + 20);
    size_t opt = pe + 24;
    if (!img.has(opt, optionalSize) || optionalSize < 2) return false;
    uint16_t magic = img.u16(opt);
    size_t dirs;
    // The data directories start at 96 in a PE32 header and at 112 in PE32+, with their count in
    // the four bytes before them.
    if (magic == 0x10B) dirs = opt + 96;
    else if (magic == 0x20B) dirs = opt + 112;
    else return false;
    uint32_t dirCount = img.u32(dirs - 4);
    // The resource entry must be counted and must also lie inside the optional header, since the
    // section table follows directly.
    if (dirCount <= RESOURCE_DIRECTORY || dirs + 8 * (RESOURCE_DIRECTORY + 1) > opt + optionalSize) return false;
    uint32_t resRva = img.u32(dirs + 8 * RESOURCE_DIRECTORY), resSize = img.u32(dirs + 8 * RESOURCE_DIRECTORY + 4);
    size_t sectionTable = opt + optionalSize;
    size_t resStart;
    if (resRva == 0 || resSize == 0) return false;
    if (!rvaToOffset(img, sectionTable, sections, resRva, 16, resStart)) return false;
    // The tree may extend past the stated size in odd files; bound it by the section instead.
    size_t resEnd = size;

    uint32_t entry;
    size_t dir;
    // The levels are type, name and language. The type is looked up by id, the first entry is
    // taken at the other two, and the last must be a leaf.
    if (!directoryEntry(img, resStart, resEnd, true, RT_VERSION, entry) || !subdirectory(entry, resStart, resEnd, dir)) return false;
    if (!directoryEntry(img, dir, resEnd, false, 0, entry) || !subdirectory(entry, resStart, resEnd, dir)) return false;
    if (!directoryEntry(img, dir, resEnd, false, 0, entry) || (entry & 0x80000000u)) return false;
    size_t dataEntry = resStart + entry;
    if (!img.has(dataEntry, 16)) return false;
    // The leaf's own offset is relative to the resources, but the address it holds is relative to
    // the image, so it goes through the section table again.
    uint32_t dataRva = img.u32(dataEntry), dataSize = img.u32(dataEntry + 4);
    size_t info;
    if (!rvaToOffset(img, sectionTable, sections, dataRva, dataSize, info)) return false;

    size_t end = info + dataSize;
    size_t length = img.u16(info);
    if (length < 6 || length > dataSize) return false;
    end = info + length;
    if (!keyIs(img, info + 6, end, "VS_VERSION_INFO")) return false;
    size_t valueLength = img.u16(info + 2);
    size_t fixed = afterKey(img, info + 6, end, info);
    // The fixed part takes 52 bytes, and both the stated length and the room left in the block
    // must cover it.
    if (valueLength < 52 || fixed > end || end - fixed < 52) return false;
    if (img.u32(fixed) != FIXED_SIGNATURE) return false;
    // Each 32-bit half packs two parts, the earlier in the high word: 1.2 is 0x00010002.
    out.fileVersionMS = img.u32(fixed + 8);
    out.fileVersionLS = img.u32(fixed + 12);
    out.productVersionMS = img.u32(fixed + 16);
    out.productVersionLS = img.u32(fixed + 20);
    size_t children = info + ((fixed + valueLength - info + 3) & ~size_t(3));
    if (children < end) out.languageId = translationLanguage(img, children, end, info);
    return true;
}
