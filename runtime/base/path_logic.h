// Portable path decisions: the temporary file's name, the levels of a folder
// chain, the drive root. Which names an item may use: format/install_names.h.
#pragma once
#include <stddef.h>

#include "runtime/base/bounded_text.h"

// The text after the last backslash (all of it when there is none).
const char* lastComponent(const char* path);

// Replaces everything from the last '.' of the last component by extension, or
// appends it when the component has none; false when it would not fit.
bool replaceExtension(char* path, size_t capacity, const char* extension);
// The next temporary name: the last character, a letter below 'Z', goes up by
// one. False when it is 'Z' already (or not a letter): no further name exists.
bool advanceTemporaryName(char* path);

// Index of the backslash that ends a path's first folder level, or -1: after
// "\\" the one ending the server part, after "X:\" the next one, else the first.
long firstLevelEnd(const char* path);
// Cuts "X:\..." after the third character; other paths stay.
void cutToDriveRoot(char* path);

// True for files whose old version unregisters itself before replacement:
// longer than 4 characters and not ending in ".reg" or ".tlb" (any case).
bool isSelfRegisteringLibrary(const char* path);

// -1, 0 or 1 comparing (ms, ls) pairs as unsigned numbers, ms first.
int compareVersions(unsigned long ms1, unsigned long ls1, unsigned long ms2, unsigned long ls2);
