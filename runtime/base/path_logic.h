// Portable path decisions: which names an item may use, the temporary file's
// name, the levels of a folder chain, the drive root.
#pragma once
#include <stddef.h>

#include "runtime/base/bounded_text.h"

// The text after the last backslash (all of it when there is none).
const char* lastComponent(const char* path);

// A relative path that stays inside the folder it is appended to: no leading
// separator, none of the characters a file name cannot hold (':' included, so
// no drive) and no component of dots and spaces only ("." and ".."). '/'
// counts as a separator, as Windows reads it. A final separator (a folder
// item) is allowed; empty components elsewhere are not.
bool isContainedPath(const char* path);
// A single file name for the kinds that use only the last component: no separator,
// none of those characters, and not dots and spaces only. Empty only when allowEmpty.
bool isPlainFileName(const char* name, bool allowEmpty);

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
