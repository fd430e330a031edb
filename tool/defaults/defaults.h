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

// The built-in looks. Classic is the look of every package before themes
// existed, kept byte for byte; modern is windowed, in the system's UI font,
// at the size of today's wizards.
enum Theme { THEME_CLASSIC = 0, THEME_MODERN = 1 };
struct ThemeMetrics {
    int width, height, buttonBarHeight;
    const char* fontFace;
    int fontHeight;            // LOGFONT height: negative = character height in pixels at 96 DPI
};
ThemeMetrics themeMetrics(Theme theme);

// The default PageLayout of page types 0 to 6 for a wizard of this size.
PageLayoutSpec defaultLayout(int pageType, int wizardWidth, int wizardHeight, int buttonBarHeight,
                             Theme theme = THEME_CLASSIC);
std::vector<ControlSpec> defaultButtons(int wizardWidth, int buttonBarHeight, Theme theme = THEME_CLASSIC);
// A built-in catalogue's texts as Windows writes them today, for the modern
// theme: no space before a colon (French keeps its own), "MB", "…" for
// "...", and the finish page's subtitle as its heading.
void modernTexts(std::vector<std::vector<std::string>>& groups, const std::string& locale);
// Kind value and default style bits of a control kind name; false when unknown.
bool controlKind(const std::string& name, uint16_t& kind, uint32_t& style, uint32_t& exStyle);
std::string controlKindName(uint16_t kind);

// The built-in panel images as 8-bit packed DIBs: "side" (140 x 316) and
// "header" (57 x 57).
Bytes builtinImage(const std::string& name);
