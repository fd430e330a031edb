// Reads the version resource of a Windows executable without Windows: a
// bounds-checked walk of the PE headers, the resource tree and VS_VERSIONINFO.
// Any malformed input gives "no version", never a read outside the buffer.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct PeVersion {
    uint32_t fileVersionMS = 0, fileVersionLS = 0;
    uint32_t productVersionMS = 0, productVersionLS = 0;
    uint32_t languageId = 0;     // first translation's language, 0 when none
};

// True when `image` is a PE file with a version resource holding VS_FIXEDFILEINFO.
bool readPeVersion(const uint8_t* image, size_t size, PeVersion& out);
