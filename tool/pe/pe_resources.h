// The resource section of a Windows executable, read whole and written anew,
// without Windows. Reading is bounded: a malformed or hostile image gives an
// error in words, never a read outside the buffer or unbounded work. Writing
// is deterministic: the same resources give the same bytes.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "format/bytes.h"

constexpr uint32_t RT_ICON_TYPE = 3, RT_GROUP_ICON_TYPE = 14, RT_VERSION_TYPE = 16, RT_MANIFEST_TYPE = 24;

// A resource's type or name: a number, or a UTF-16 string when `text` is set.
struct ResourceName {
    uint32_t id = 0;
    std::u16string text;
    bool named() const { return !text.empty(); }
};

struct Resource {
    ResourceName type, name;
    uint32_t language = 0;
    uint32_t codePage = 0;
    Bytes data;
};

// Every resource of `image` in directory order; an image without resources
// gives none. False, with why, when the tree or a data entry is malformed.
bool readResources(const uint8_t* image, size_t size, std::vector<Resource>& out, std::string& why);

// `image` with `resources` as its resource section, in the order Windows
// searches (names before numbers, each ascending; the first of any duplicate
// kept). The section that held the resources is replaced when it is the
// image's last, otherwise a new last section is added and the old one stays
// unused; the data directory, the image size and the checksum follow. The
// image ends with it: bytes that followed the last section (an overlay, a
// signature, which the change would break) are dropped. False, with why, for
// an image whose headers cannot take it.
bool replaceResources(const Bytes& image, const std::vector<Resource>& resources, Bytes& out, std::string& why);

// The PE checksum of `image`, the four bytes at `checksumField` counted as zero.
uint32_t peChecksum(const uint8_t* image, size_t size, size_t checksumField);

// UTF-8 as written in the project to UTF-16 and back; invalid sequences become U+FFFD.
std::u16string utf16Of(const std::string& utf8);
std::string utf8Of(const std::u16string& utf16);
