// Names of the volume files that continue a package: SETUP.EXE -> SETUP.D01.
#pragma once
#include <stddef.h>

// Replaces the extension after the last backslash by ".D" and the volume number
// with at least two digits, or appends it when the last component has no dot.
// Returns false, leaving path unchanged, when the name would not fit.
bool makeVolumeName(char* path, size_t capacity, int volume);
