// The built-in English text catalogue and the default theme: a complete,
// good-looking wizard for a project file that says almost nothing.
#pragma once
#include <string>
#include <vector>

#include "format/writer/package_writer.h"

// Texts of groups 0 to 8 with the placeholders ${product} and ${title}.
std::vector<std::vector<std::string>> defaultCatalogue();
// The information and licence pages' long text, which the project may take
// from a file; the default page order leaves out those whose text is empty.
constexpr size_t PAGE_LONG_TEXT = 2;

// The default PageLayout of page types 0 to 6 for a wizard of this size.
PageLayoutSpec defaultLayout(int pageType, int wizardWidth, int wizardHeight, int buttonBarHeight);
std::vector<ControlSpec> defaultButtons(int wizardWidth, int buttonBarHeight);
// Kind value and default style bits of a control kind name; false when unknown.
bool controlKind(const std::string& name, uint16_t& kind, uint32_t& style, uint32_t& exStyle);
std::string controlKindName(uint16_t kind);

// The built-in panel images as 8-bit packed DIBs: "side" (140 x 316) and
// "header" (57 x 57).
Bytes builtinImage(const std::string& name);
