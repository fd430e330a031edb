// The [[language]] tables: each language's names, catalogue with the
// project's texts, page order and uninstaller texts.
#include "format/records.h"
#include "tool/defaults/defaults.h"
#include "tool/platform/errors.h"
#include "tool/project/project_parts.h"

namespace {

// The order the language names, else the project's, else every page that has something to show.
std::vector<uint8_t> pageOrder(TableReader& lt, const LanguageDefaults& d,
                               const std::vector<std::vector<std::string>>& groups) {
    // An empty list counts as no choice, both here and for the project's own order.
    std::vector<uint8_t> order = pageList(lt, "pages");
    if (order.empty()) order = d.pages;
    if (order.empty()) {
        // Needs the final long texts, so the licence and information files and the text overrides
        // must already be in groups. With a licence but no information text the order is 0, 2, 3,
        // 4, 5, 6.
        order.push_back(0);
        if (!groups[GROUP_INFORMATION][PAGE_LONG_TEXT].empty()) order.push_back(1);
        if (!groups[GROUP_LICENCE][PAGE_LONG_TEXT].empty()) order.push_back(2);
        for (uint8_t page : {3, 4, 5, 6}) order.push_back(page);
    }
    return order;
}

// Takes the language's own list, else the project's, else the catalogue's with the product name
// put to it. A list that is present but empty still counts as the language's own and goes through
// uninstallerTexts. Faults in the catalogue's texts are reported at product_name, the project
// value that goes into them.
std::vector<std::string> languageUninstallerTexts(TableReader& lt, const LanguageDefaults& d,
                                                  const std::string& product, const Catalogue& catalogue) {
    if (std::optional<std::vector<std::string>> texts = lt.texts("uninstaller_texts"))
        return uninstallerTexts(lt, "uninstaller_texts", *texts);
    if (!d.uninstallerTexts.empty()) return d.uninstallerTexts;
    return uninstallerTexts(lt, "product_name", catalogue.uninstallerTexts(product));
}

// The catalogue a language starts from: its locale's, else its name's, else
// English (with no language id: the language is the project's own).
const Catalogue& languageCatalogue(TableReader& lt, const std::string& name, uint16_t& languageId) {
    // A given locale decides alone: an unknown one is a fault and does not fall back to the name.
    if (std::optional<std::string> locale = lt.text("locale")) {
        if (const Catalogue* c = catalogueByLocale(*locale)) {
            languageId = c->languageId;
            return *c;
        }
        std::string known;
        for (const Catalogue* c : catalogues()) known += (known.empty() ? "" : ", ") + std::string(c->locale);
        lt.fail("locale", "no built-in catalogue for \"" + *locale + "\" (one of: " + known + ")");
    }
    const Catalogue* c = catalogueByName(name);
    languageId = c ? c->languageId : 0;
    // Falls back to the first catalogue, so the list must not be empty and English must stay at
    // its front.
    return c ? *c : *catalogues().front();
}

// Starts from a copy of the project-wide block and replaces what the language sets itself. earlier
// holds the languages read so far, for the test on double names.
LanguagePlan readLanguage(const ProjectContext& c, TableReader& lt, size_t li, const LanguageDefaults& d,
                          const std::vector<LanguagePlan>& earlier, bool modernTheme) {
    LanguagePlan ls;
    ls.place = placeText(c.file, lt.line(), lt.path());
    ls.block = d.block;
    // Without a name, a locale names the language as it names itself.
    std::optional<std::string> givenName = lt.text("name");
    // Only the first language becomes English by default. For the others the name stays empty
    // until the catalogue has been chosen.
    std::string nameUtf8 = givenName ? *givenName : li == 0 && !lt.has("locale") ? "English" : "";
    const Catalogue& catalogue = languageCatalogue(lt, nameUtf8, ls.block.languageId);
    // The id the installer matches with the user's: a language of the project's own says it here.
    if (std::optional<int64_t> id = lt.integer("language_id", 1, 0xFFFF)) ls.block.languageId = uint16_t(*id);
    // li counts from 0, so a second table with neither name nor locale becomes "Language 1".
    if (nameUtf8.empty()) nameUtf8 = lt.has("locale") ? catalogue.nativeName : "Language " + std::to_string(li);
    ls.block.languageName = toAnsi(lt, "name", nameUtf8);
    // Compares the converted names, the form that is stored in the block.
    for (const LanguagePlan& other : earlier)
        if (other.block.languageName == ls.block.languageName)
            lt.fail("name", "two languages are named \"" + ls.block.languageName + "\"");
    std::string langProduct = lt.text("product_name").value_or(d.productUtf8);
    ls.block.productName = toAnsi(lt, "product_name", langProduct);
    ls.block.defaultDirectory = packagePath(lt, "default_directory",
                                            ansiText(lt, "default_directory", ls.block.defaultDirectory));
    // Tests a directory the language gives itself; an inherited one is not tested again here.
    if (lt.has("default_directory")) {
        if (std::string why = destinationFault(ls.block.defaultDirectory); !why.empty())
            lt.fail("default_directory", "\"" + ls.block.defaultDirectory + "\" cannot be the destination: " + why);
    }
    std::string langTitle = d.titleUtf8;
    if (std::optional<std::string> tt = lt.text("title")) langTitle = *tt;

    // A copy for this language, so the changes below leave the built-in catalogue as it is. Later
    // steps win: theme texts, then the two files, then the overrides.
    std::vector<std::vector<std::string>> groups = catalogue.texts();
    if (modernTheme) modernTexts(groups, catalogue.locale);
    std::optional<std::string> licence = lt.text("licence_file");
    std::optional<std::string> information = lt.text("information_file");
    if (licence) groups[GROUP_LICENCE][PAGE_LONG_TEXT] = readTextFile(c, lt, "licence_file", *licence);
    if (information) groups[GROUP_INFORMATION][PAGE_LONG_TEXT] = readTextFile(c, lt, "information_file", *information);
    readTextOverrides(c, lt, groups);

    // Looks at which long texts are empty, so it comes after every step that may fill them and
    // before finishTexts works on the groups.
    ls.block.pageOrder = pageOrder(lt, d, groups);
    finishTexts(lt, groups, langProduct, langTitle);
    ls.block.groups = groups;
    ls.uninstallerTexts = languageUninstallerTexts(lt, d, langProduct, catalogue);
    lt.finish();
    return ls;
}

}  // namespace

void readLanguages(const ProjectContext& c, TableReader& top, const LanguageDefaults& d, Project& p) {
    std::vector<TableReader> langTables = top.tables("language");
    // Stops before any language is read, with an exit code of its own.
    if (langTables.size() > size_t(MAX_LANGUAGES)) top.fail("language", "at most 16 languages", EXIT_LIMIT);
    // Static, so the table outlives the reader made from it. A project without [[language]] is
    // read as one empty table and gets a single language, English.
    static const toml::table noLanguages;
    if (langTables.empty()) langTables.emplace_back(noLanguages, "language[0]", &c.file);
    for (size_t li = 0; li < langTables.size(); ++li)
        p.languages.push_back(readLanguage(c, langTables[li], li, d, p.languages, p.modernTheme));
}
