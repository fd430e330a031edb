// The full name of a TrueType font, read from its naming table.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr size_t FONT_NAME_CAPACITY = 520;
constexpr unsigned FONT_DIRECTORY_LIMIT = 40;

// Reads n bytes at offset of the font file: 0 when all were read.
typedef int (*FontReader)(void* context, uint32_t offset, uint8_t* buffer, uint32_t n);

// Fills name (FONT_NAME_CAPACITY bytes) with the last Macintosh full-name
// record (platform 1, name 4) of the 'name' table among the first 40 directory
// entries, cut to 519 bytes; empty when there is none.
void readFontNameWith(FontReader read, void* context, char* name);

// " (TrueType)" appended to a font name, cut to fit; false when nothing to register.
bool fontValueName(char* valueName, size_t capacity, const char* fontName);
