// Every text the runtime shows comes from the current language block.
#pragma once

#include "format/language_block.h"
#include "format/text_slots.h"

// Text `index` of `group` in the current language; emptyText when missing or
// before a language is selected. Valid until freePackageData.
const char* getText(unsigned group, unsigned index);
