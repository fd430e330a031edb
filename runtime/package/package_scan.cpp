// Marker search and screen-size choice, free of any file access.
#include "runtime/package/package_scan.h"

#include "format/byte_order.h"
#include "format/records.h"

// The marker is compared as two numbers, never as a byte array: an array would
// put a copy of the marker into the runtime's own image, ahead of the package.
long findPackageMarker(const uint8_t* window, size_t count) {
    const size_t first = MARKER_FIRST_OFFSET - SCAN_START;
    for (size_t at = first; at + PACKAGE_MARKER_SIZE <= count; ++at)
        if (getU16(window + at) == PACKAGE_MARKER_WORD && getU32(window + at + 2) == PACKAGE_MARKER_DWORD)
            return long(SCAN_START + at);
    return -1;
}

int chooseScreenBitmap(const uint8_t* table, size_t size, uint32_t screenWidth, uint32_t screenHeight) {
    ByteCursor cursor = makeCursor(table, size);
    uint32_t count = readU32(cursor);
    int chosen = -1;
    uint32_t chosenWidth = 0, chosenHeight = 0;
    for (uint32_t i = 0; i < count && i < 0x7FFFFFFF; ++i) {
        uint32_t width = readU32(cursor), height = readU32(cursor);
        if (cursor.bad) break;
        if (width == screenWidth && height == screenHeight) return int(i);
        bool reaches = width >= screenWidth || height >= screenHeight;
        bool chosenReaches = chosenWidth >= screenWidth || chosenHeight >= screenHeight;
        bool replace;
        if (chosen < 0) replace = true;
        else if (!reaches) replace = !chosenReaches && width > chosenWidth && height > chosenHeight;
        else replace = !chosenReaches || (width < chosenWidth && height < chosenHeight);
        if (replace) {
            chosen = int(i);
            chosenWidth = width;
            chosenHeight = height;
        }
    }
    return chosen;
}
