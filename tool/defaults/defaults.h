// The built-in English text catalogue and the default theme: a complete,
// good-looking wizard for a project file that says almost nothing.
#pragma once
#include <string>
#include <vector>

#include "format/writer/package_writer.h"

// Texts of groups 0 to 8 with the placeholders ${product} and ${title}.
std::vector<std::vector<std::string>> defaultCatalogue();
// The English uninstaller's 15 texts for a product.
std::vector<std::string> defaultUninstallerTexts(const std::string& product);

// A built-in catalogue (catalogues.cpp): English, German, French, Spanish,
// Italian, Dutch, Portuguese; texts in UTF-8.
struct Catalogue {
    const char* name;          // in English
    const char* nativeName;    // as the language names itself
    const char* locale;        // ISO 639-1 code
    uint16_t languageId;       // Windows language id
    std::vector<std::vector<std::string>> (*texts)();
    std::vector<std::string> (*uninstallerTexts)(const std::string& product);
};
const std::vector<const Catalogue*>& catalogues();
// By its English or native name (any case), or by a locale such as "de" or
// "pt-BR" (the language part decides); nullptr when there is none.
const Catalogue* catalogueByName(const std::string& name);
const Catalogue* catalogueByLocale(const std::string& locale);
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
