// The one search for the package marker, shared by the runtime (which scans its
// own file) and the packaging tool (which reads installers and refuses a
// runtime that holds the marker itself).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "format/byte_order.h"
#include "format/records.h"

// bytes hold count bytes of a file, starting at file offset base. Returns the
// file offset of the first marker at MARKER_FIRST_OFFSET or later that lies
// wholly within them, or -1. The marker is compared as two numbers, never as a
// byte array: an array would put a copy of the marker into the runtime's own
// image, ahead of the package.
inline long findPackageMarker(const uint8_t* bytes, size_t count, size_t base = SCAN_START) {
    size_t first = base < MARKER_FIRST_OFFSET ? MARKER_FIRST_OFFSET - base : 0;
    for (size_t at = first; at + PACKAGE_MARKER_SIZE <= count; ++at)
        if (getU16(bytes + at) == PACKAGE_MARKER_WORD && getU32(bytes + at + 2) == PACKAGE_MARKER_DWORD)
            return long(base + at);
    return -1;
}
