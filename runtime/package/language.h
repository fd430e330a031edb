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

// The INI file a folder is remembered in, as the profile functions are to get
// it (PATH_CAPACITY buffer): "#InstallDir#" and the other variables expanded.
// False, out empty, for a name the shared rule refuses (a system file, a
// folder other than the destination, ".."): the profile functions would put
// a bare name into the Windows folder, and win.ini is mapped to logon values.
bool rememberedIniFile(const char* file, char* out);

// Rewrites an existing path (PATH_CAPACITY buffer) with each component as
// stored on disk and without a final backslash; leaves it alone otherwise.
void canonicalisePath(char* path);
