// The choice of a background bitmap by screen size, free of any file access.
#include "runtime/package/package_scan.h"

#include "format/byte_order.h"
#include "format/records.h"

// Picks a table index in one pass: an exact match of both dimensions returns at once, otherwise a
// running choice is kept. An entry that reaches the screen in either dimension beats one that
// reaches it in neither. For a 1000x700 screen, the entries 800x600, 1600x1200 and 1280x1024 give
// index 2.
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
        // Between two reaching entries the new one must be smaller in both dimensions, so
        // 1200x1200 does not displace 1280x1100.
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
