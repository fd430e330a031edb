// Markup tags removed for plain controls.
#pragma once
#include <stddef.h>

// Removes the markup tags (<b>, </b>, <link=...>, <fontsize=...>, colours...) of
// a package text, matched without regard to case; other text stays.
void stripMarkupTags(char* destination, size_t capacity, const char* text);
