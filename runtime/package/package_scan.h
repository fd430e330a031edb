// Portable pieces of the loader: the choice of a background bitmap by screen
// size (the marker search is shared with the tool, in format/).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "format/package_marker.h"

// A ScreenSizeTable that passed its check: the index of the BackgroundBitmap
// that suits the screen best, or -1 for an empty table.
int chooseScreenBitmap(const uint8_t* table, size_t size, uint32_t screenWidth, uint32_t screenHeight);
