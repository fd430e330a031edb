// Portable version-resource reader over the PE reader of pe_image.cpp.
#include "tool/build/pe_version.h"

#include <string.h>

#include "format/byte_order.h"
#include "tool/build/pe_image.h"

namespace {

// Takes the file and product versions and the first translation's language out of an executable's
// version resource. findPeResource supplies the resource's place; readPeVersion then checks the
// outer block and its fixed part, and translationLanguage walks the child blocks behind it. A
// block here is a length, further header words, a UTF-16 key and padding to 4 bytes, counted from
// the start of the resource. A missing translation does not fail the read.
constexpr uint32_t RT_VERSION = 16;
constexpr uint32_t FIXED_SIGNATURE = 0xFEEF04BD;

struct Image {
    const uint8_t* data;
    size_t size;
    bool has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    uint16_t u16(size_t at) const { return has(at, 2) ? getU16(data + at) : 0; }
    uint32_t u32(size_t at) const { return has(at, 4) ? getU32(data + at) : 0; }
};

// Compares a NUL-terminated UTF-16 key at `at` with an ASCII name.
bool keyIs(const Image& img, size_t at, size_t end, const char* name) {
    size_t n = strlen(name);
    // The terminator counts too: "Translation" needs 12 units, 24 bytes.
    if (at > end || (end - at) / 2 < n + 1) return false;
    for (size_t i = 0; i < n; ++i)
        if (img.u16(at + 2 * i) != uint16_t(uint8_t(name[i]))) return false;
    return img.u16(at + 2 * n) == 0;
}

// Offset just past a NUL-terminated UTF-16 key, aligned to 4 from the block base.
size_t afterKey(const Image& img, size_t at, size_t end, size_t base) {
    while (at + 2 <= end && img.u16(at) != 0) at += 2;
    // Steps over the terminator, then rounds up: the key VS_VERSION_INFO starts at 6 and ends at
    // 38, so its value begins at 40.
    at += 2;
    return base + ((at - base + 3) & ~size_t(3));
}

// The language of the first translation in VarFileInfo\Translation.
uint32_t translationLanguage(const Image& img, size_t child, size_t end, size_t base) {
    int guard = 0;
    while (child + 6 <= end && guard++ < 64) {
        size_t length = img.u16(child);
        // A length of at least 6 also keeps the walk moving forward; 0 would stay on the same
        // block.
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
                    return value + 4 <= var + varLength ? img.u16(value) : 0;
                }
                var = base + ((var + varLength - base + 3) & ~size_t(3));
            }
        }
        child = base + ((blockEnd - base + 3) & ~size_t(3));
    }
    return 0;
}

}  // namespace

bool readPeVersion(const uint8_t* data, size_t size, PeVersion& out) {
    Image img{data, size};
    out = PeVersion();
    size_t info = 0, dataSize = 0;
    if (!findPeResource(data, size, RT_VERSION, 0, info, dataSize)) return false;

    size_t end = info + dataSize;
    size_t length = img.u16(info);
    // The block's own length, not the resource's size, bounds the reads from here on.
    if (length < 6 || length > dataSize) return false;
    end = info + length;
    if (!keyIs(img, info + 6, end, "VS_VERSION_INFO")) return false;
    size_t valueLength = img.u16(info + 2);
    size_t fixed = afterKey(img, info + 6, end, info);
    // fixed may lie past the end after rounding, so it is compared before the subtraction.
    if (valueLength < 52 || fixed > end || end - fixed < 52) return false;
    if (img.u32(fixed) != FIXED_SIGNATURE) return false;
    out.fileVersionMS = img.u32(fixed + 8);
    out.fileVersionLS = img.u32(fixed + 12);
    out.productVersionMS = img.u32(fixed + 16);
    out.productVersionLS = img.u32(fixed + 20);
    // With the fixed part at 40 and 52 bytes long, the children start at 92.
    size_t children = info + ((fixed + valueLength - info + 3) & ~size_t(3));
    if (children < end) out.languageId = translationLanguage(img, children, end, info);
    return true;
}
