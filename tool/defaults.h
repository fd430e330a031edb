// The built-in English text catalogue and the default theme: a complete,
// good-looking wizard for a project file that says almost nothing.
#pragma once
#include <string>
#include <vector>

#include "format/writer/package_writer.h"

// Texts of groups 0 to 8 with the placeholders ${product} and ${title}.
std::vector<std::vector<std::string>> defaultCatalogue();
// Texts whose runtime use formats them: the one conversion each may hold.
// Returns 's', 'd' or 0 (not a format).
char formatConversion(int group, int index);
// Longest text, in bytes without terminator, that the runtime's buffer takes
// for this slot once formatted; 0 = no limit of its own.
size_t textLimit(int group, int index);
// Slots each page group holds (the runtime reads no others).
int groupSlots(int group);

// The default PageLayout of page types 0 to 6 for a wizard of this size.
PageLayoutSpec defaultLayout(int pageType, int wizardWidth, int wizardHeight, int buttonBarHeight);
std::vector<ControlSpec> defaultButtons(int wizardWidth, int buttonBarHeight);
// Kind value and default style bits of a control kind name; false when unknown.
bool controlKind(const std::string& name, uint16_t& kind, uint32_t& style, uint32_t& exStyle);
std::string controlKindName(uint16_t kind);

// The built-in panel images as 8-bit packed DIBs: "side" (140 x 316) and
// "header" (57 x 57).
Bytes builtinImage(const std::string& name);
