// Reading a validated LanguageBlock: its strings, page order and text groups.
// Offsets stay offsets in memory; these accessors turn them into addresses.
#pragma once
#include <stddef.h>
#include <stdint.h>

extern const char emptyText[1];

// The string at the u32 offset stored at `field`, or nullptr when the offset is 0.
const char* blockString(const uint8_t* block, size_t field);

// Text `index` of group `group`; never nullptr, emptyText when missing.
const char* getBlockText(const uint8_t* block, unsigned group, unsigned index);

// Number of strings in group `group`, 0 when absent.
unsigned textGroupCount(const uint8_t* block, unsigned group);
