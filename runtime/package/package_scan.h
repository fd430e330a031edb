// Portable pieces of the loader: the marker search over the bytes read from
// the search window, and the choice of a background bitmap by screen size.
#pragma once
#include <stddef.h>
#include <stdint.h>

// window holds `count` bytes read from file offset SCAN_START. Returns the file
// offset of the first marker at MARKER_FIRST_OFFSET or later that lies wholly
// within them, or -1.
long findPackageMarker(const uint8_t* window, size_t count);

// A ScreenSizeTable that passed its check: the index of the BackgroundBitmap
// that suits the screen best, or -1 for an empty table.
int chooseScreenBitmap(const uint8_t* table, size_t size, uint32_t screenWidth, uint32_t screenHeight);
