// What every test language holds: the nine text groups, the English message
// and button texts in theirs. A test sets its own page texts around them.
#pragma once
#include <string>

#include "format/text_slots.h"
#include "format/writer/package_writer.h"

inline void addStandardTexts(LanguageBlockSpec& block, const std::string& title) {
    if (block.groups.size() < 9) block.groups.resize(9);
    block.groups[GROUP_MESSAGES] = defaultMessageTexts(title);
    block.groups[GROUP_BUTTONS] = defaultButtonTexts();
}
