// The wizard's layout, stored for 96 DPI, scaled once to the screen's DPI:
// every position, size and font height the wizard reads from the checked
// AppearanceBlock, each stored rectangle list once however many layouts
// share it.
#pragma once
#include <stdint.h>

// v * dpi / 96, rounded half away from zero.
int32_t scaleToDpi(int32_t v, unsigned dpi);
// Nothing at 96 DPI or for a missing block.
void scaleAppearanceBlock(uint8_t* block, unsigned dpi);
