// The current language: selection, and each language's default destination
// folder (the text lookup itself sits below, in text/).
#pragma once
#include <stdint.h>

#include "format/language_block.h"
#include "runtime/text/text_lookup.h"

// Makes a loaded language current; a number without a loaded block is ignored.
void selectLanguage(int language);

// Computes a language's default destination into destinationDir, from
// the block's default, its registry value or INI entry (when that names an
// existing folder) and "#parent#". Changes the current directory.
void resolveDefaultDirectory(const uint8_t* block);

// Rewrites an existing path (PATH_CAPACITY buffer) with each component as
// stored on disk and without a final backslash; leaves it alone otherwise.
void canonicalisePath(char* path);
