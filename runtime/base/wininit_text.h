// The text edit behind deletions in WININIT.INI: the profile functions can
// write one NUL key per section only, so each deletion is written under the
// placeholder key "xyz" and then renamed in the file's bytes.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr char DELETION_PLACEHOLDER[] = "xyz";

// Finds the first line "xyz=<source>" (the source compared without regard to
// case over its own length) and turns its key into "NUL". False when there is
// no such line.
bool markDeletionEntry(uint8_t* text, size_t length, const char* source);
