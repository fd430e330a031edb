// Portable reader of Windows executables: headers, resources, Pavo's programs.
#include "tool/build/pe_image.h"

#include <string.h>

#include "format/byte_order.h"

namespace {

// Finds its way through the bytes of a Windows executable by offset alone, without loading it.
// readPeHeaders locates the data directories and the section table; findPeResource starts from
// them, maps the resource directory's virtual address to a file offset and descends three levels,
// type, id and language, to the data. programMismatch uses both to tell whether an image is the
// wanted program, ending with the name and version in its manifest. Offsets taken from the file
// are checked against its size before the bytes behind them are read.
constexpr uint32_t RESOURCE_DIRECTORY = 2;
constexpr int MAX_DEPTH_ENTRIES = 4096;

// A read that does not fit gives 0 instead of failing, so a caller must test has() itself where 0
// could pass for a real value. has() compares n with size - at, after at <= size, because at + n
// could wrap around.
struct Image {
    const uint8_t* data;
    size_t size;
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
        // Bytes count when they are both mapped and stored: virtual size 0x1800 with raw size
        // 0x1000 gives 0x1000. A virtual size of 0 falls back to the raw size.
        uint32_t extent = s.virtualSize > s.rawSize ? s.rawSize : s.virtualSize;
        if (extent == 0) extent = s.rawSize;
        if (rva < s.rva || rva - s.rva >= extent) continue;
        uint32_t inside = rva - s.rva;
        // Subtracting the position first keeps the test from wrapping. Data that runs past the
        // section's end is refused, not continued in the next section.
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
        // A set high bit marks an entry known by name, which cannot match a numeric id.
        if (wantId && ((name & 0x80000000u) || name != id)) continue;
        target = offset;
        return true;
    }
    return false;
}

bool subdirectory(uint32_t entry, size_t resStart, size_t resEnd, size_t& out) {
    // The high bit tells a subdirectory from a data entry; the other 31 bits are an offset from
    // the start of the resource tree, not of the file.
    if (!(entry & 0x80000000u)) return false;
    size_t at = resStart + (entry & 0x7FFFFFFFu);
    if (at >= resEnd) return false;
    out = at;
    return true;
}

constexpr uint32_t RT_MANIFEST = 24;

// The value of attribute `name` in one XML tag, or empty.
std::string attribute(const std::string& tag, const std::string& name) {
    for (size_t at = tag.find(name + "=\""); at != std::string::npos; at = tag.find(name + "=\"", at + 1)) {
        // Whitespace must come before the name, so asking for "name" skips an attribute that
        // merely ends in it, such as typename.
        if (at == 0 || !strchr(" \t\r\n", tag[at - 1])) continue;
        size_t start = at + name.size() + 2, end = tag.find('"', start);
        return end == std::string::npos ? "" : tag.substr(start, end - start);
    }
    return "";
}

}  // namespace

bool readPeHeaders(const uint8_t* data, size_t size, PeHeaders& out) {
    Image img{data, size};
    out = PeHeaders();
    if (!img.has(0, 64) || data[0] != 'M' || data[1] != 'Z') return false;
    size_t pe = img.u32(0x3C);
    if (!img.has(pe, 24) || memcmp(data + pe, "PE\0\0", 4) != 0) return false;
    out.machine = img.u16(pe + 4);
    out.sections = img.u16(pe + 6);
    size_t optionalSize = img.u16(pe + 20);
    out.characteristics = img.u16(pe + 22);
    size_t opt = pe + 24;
    if (!img.has(opt, optionalSize) || optionalSize < 2) return false;
    out.magic = img.u16(opt);
    // The directories follow the optional header's fixed part, whose length depends on the format,
    // and their count is the 4 bytes just before them.
    if (out.magic == 0x10B) out.directories = opt + 96;
    else if (out.magic == 0x20B) out.directories = opt + 112;
    else return false;
    if (out.directories > opt + optionalSize) return false;
    out.subsystem = img.u16(opt + 68);
    out.directoryCount = img.u32(out.directories - 4);
    out.sectionTable = opt + optionalSize;
    return true;
}

bool findPeResource(const uint8_t* data, size_t size, uint32_t type, uint32_t id, size_t& offset, size_t& length) {
    Image img{data, size};
    PeHeaders h;
    if (!readPeHeaders(data, size, h)) return false;
    // Entry 2 must be counted and lie wholly inside the optional header, which ends where the
    // section table begins: 24 bytes for entries 0 to 2.
    if (h.directoryCount <= RESOURCE_DIRECTORY || h.directories + 8 * (RESOURCE_DIRECTORY + 1) > h.sectionTable)
        return false;
    uint32_t resRva = img.u32(h.directories + 8 * RESOURCE_DIRECTORY);
    uint32_t resSize = img.u32(h.directories + 8 * RESOURCE_DIRECTORY + 4);
    size_t resStart;
    if (resRva == 0 || resSize == 0) return false;
    if (!rvaToOffset(img, h.sectionTable, h.sections, resRva, 16, resStart)) return false;
    // The tree may extend past the stated size in odd files; bound it by the file instead.
    size_t resEnd = size;

    uint32_t entry;
    size_t dir;
    if (!directoryEntry(img, resStart, resEnd, true, type, entry) || !subdirectory(entry, resStart, resEnd, dir))
        return false;
    if (!directoryEntry(img, dir, resEnd, id != 0, id, entry) || !subdirectory(entry, resStart, resEnd, dir))
        return false;
    // The last level is keyed by language; the first one is taken, and it must lead to data, not
    // to a further directory.
    if (!directoryEntry(img, dir, resEnd, false, 0, entry) || (entry & 0x80000000u)) return false;
    size_t dataEntry = resStart + entry;
    if (!img.has(dataEntry, 16)) return false;
    // The entry itself is found from the tree's start, but the data address in it is virtual and
    // goes through the sections again.
    uint32_t dataRva = img.u32(dataEntry), dataSize = img.u32(dataEntry + 4);
    if (!rvaToOffset(img, h.sectionTable, h.sections, dataRva, dataSize, offset)) return false;
    length = dataSize;
    return true;
}

std::string programMismatch(const uint8_t* image, size_t size, const char* identity) {
    PeHeaders h;
    if (!readPeHeaders(image, size, h)) return "not a Windows program";
    const uint16_t EXECUTABLE = 0x0002, DLL = 0x2000;
    if (h.magic != 0x10B || h.machine != 0x14C) return "not a 32-bit x86 Windows program (PE32)";
    if (!(h.characteristics & EXECUTABLE) || (h.characteristics & DLL)) return "a library, not a program";
    if (h.subsystem != 2) return "not a Windows GUI program";
    size_t at = 0, length = 0;
    // The application's manifest, resource 1; its first assemblyIdentity is its own.
    if (!findPeResource(image, size, RT_MANIFEST, 1, at, length)) return "a Windows program without a manifest";
    std::string manifest(reinterpret_cast<const char*>(image + at), length);
    size_t start = manifest.find("<assemblyIdentity");
    // A missing start is npos and is passed on as end, so one test below covers both.
    size_t end = start == std::string::npos ? start : manifest.find('>', start);
    if (end == std::string::npos) return "a Windows program whose manifest names no assembly";
    std::string tag = manifest.substr(start, end - start);
    std::string name = attribute(tag, "name"), version = attribute(tag, "version");
    if (name == identity && version == PROGRAM_VERSION) return "";
    return "the program \"" + name + "\" of version " + version;
}
