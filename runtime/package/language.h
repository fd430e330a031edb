// The current language: text lookup, selection, and each language's default
// destination folder.
#pragma once
#include <stdint.h>

#include "format/language_block.h"

// Text `index` of `group` in the current language; emptyText when missing or
// before a language is selected. Valid until freePackageData.
const char* getText(unsigned group, unsigned index);

// Makes a loaded language current; a number without a loaded block is ignored.
void selectLanguage(int language);

// Computes a language's default destination into state.destinationDir, from
// the block's default, its registry value or INI entry (when that names an
// existing folder) and "#parent#". Changes the current directory.
void resolveDefaultDirectory(const uint8_t* block);

// Rewrites an existing path (PATH_CAPACITY buffer) with each component as
// stored on disk and without a final backslash; leaves it alone otherwise.
void canonicalisePath(char* path);
