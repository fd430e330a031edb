// The wizard's layout, stored for 96 DPI, scaled once to the screen's DPI:
// every position, size and font height the wizard reads from the checked
// AppearanceBlock, each stored rectangle list once however many layouts
// share it.
#pragma once
#include <stdint.h>

// v * dpi / from, rounded half away from zero.
int32_t scaleToDpi(int32_t v, unsigned dpi, unsigned from = 96);
// From the DPI it is laid out for to dpi; nothing when they are the same or
// for a missing block.
void scaleAppearanceBlock(uint8_t* block, unsigned dpi, unsigned from = 96);
