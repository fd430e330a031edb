// The [[language]] tables: each language's names, catalogue with the
// project's texts, page order and uninstaller texts.
#include "format/records.h"
#include "tool/defaults.h"
#include "tool/errors.h"
#include "tool/project_parts.h"

namespace {

// The order the language names, else the project's, else every page that has something to show.
std::vector<uint8_t> pageOrder(TableReader& lt, const LanguageDefaults& d,
                               const std::vector<std::vector<std::string>>& groups) {
    std::vector<uint8_t> order = pageList(lt, "pages");
    // An empty list counts as no list, both for the language and for the project.
    if (order.empty()) order = d.pages;
    if (order.empty()) {
        // With a licence but no information text the order is 0, 2, 3, 4, 5, 6; with neither it is
        // 0, 3, 4, 5, 6.
        order.push_back(0);
        if (!groups[GROUP_INFORMATION][PAGE_LONG_TEXT].empty()) order.push_back(1);
        if (!groups[GROUP_LICENCE][PAGE_LONG_TEXT].empty()) order.push_back(2);
        for (uint8_t page : {3, 4, 5, 6}) order.push_back(page);
    }
    return order;
}

std::vector<std::string> languageUninstallerTexts(TableReader& lt, const LanguageDefaults& d,
                                                  const std::string& product) {
    if (std::optional<std::vector<std::string>> texts = lt.texts("uninstaller_texts"))
        return uninstallerTexts(lt, "uninstaller_texts", *texts);
    if (!d.uninstallerTexts.empty()) return d.uninstallerTexts;
    // Only the product name in the built-in texts comes from the project, so a character that
    // cannot be converted is reported against "product_name".
    return uninstallerTexts(lt, "product_name", defaultUninstallerTexts(product));
}

// Starts from the project-wide defaults and lets the language table replace them one by one.
LanguagePlan readLanguage(const ProjectContext& c, TableReader& lt, size_t li, const LanguageDefaults& d,
                          const std::vector<LanguagePlan>& earlier) {
    LanguagePlan ls;
    ls.place = placeText(c.file, lt.line(), lt.path());
    ls.block = d.block;
    // Unnamed languages get distinct names from their position: the first is "English", the second
    // "Language 1", the third "Language 2".
    ls.block.languageName = ansiText(lt, "name", li == 0 ? "English" : "Language " + std::to_string(li));
    // languageFilter finds a language by its name, so a repeated name would make that lookup
    // ambiguous.
    for (const LanguagePlan& other : earlier)
        if (other.block.languageName == ls.block.languageName)
            lt.fail("name", "two languages are named \"" + ls.block.languageName + "\"");
    // The UTF-8 form is kept beside the converted one, because finishTexts and the uninstaller
    // texts are built from it.
    std::string langProduct = lt.text("product_name").value_or(d.productUtf8);
    ls.block.productName = toAnsi(lt, "product_name", langProduct);
    ls.block.defaultDirectory = packagePath(lt, "default_directory",
                                            ansiText(lt, "default_directory", ls.block.defaultDirectory));
    std::string langTitle = d.titleUtf8;
    if (std::optional<std::string> tt = lt.text("title")) langTitle = *tt;

    std::vector<std::vector<std::string>> groups = defaultCatalogue();
    std::optional<std::string> licence = lt.text("licence_file");
    std::optional<std::string> information = lt.text("information_file");
    if (licence) groups[GROUP_LICENCE][PAGE_LONG_TEXT] = readTextFile(c, lt, "licence_file", *licence);
    if (information) groups[GROUP_INFORMATION][PAGE_LONG_TEXT] = readTextFile(c, lt, "information_file", *information);
    readTextOverrides(c, lt, groups);

    // Must follow the text files and the overrides, since the default order depends on which long
    // texts are filled by then.
    ls.block.pageOrder = pageOrder(lt, d, groups);
    finishTexts(lt, groups, langProduct, langTitle);
    ls.block.groups = groups;
    ls.uninstallerTexts = languageUninstallerTexts(lt, d, langProduct);
    // Comes last, after every helper above has read its keys from this table; earlier, valid keys
    // would be reported as unknown.
    lt.finish();
    return ls;
}

}  // namespace

void readLanguages(const ProjectContext& c, TableReader& top, const LanguageDefaults& d, Project& p) {
    std::vector<TableReader> langTables = top.tables("language");
    if (langTables.size() > size_t(MAX_LANGUAGES)) top.fail("language", "at most 16 languages", EXIT_LIMIT);
    // Static because the reader made from it keeps only a pointer to the table.
    static const toml::table noLanguages;
    // A project without language tables still gets one language, built wholly from the defaults
    // and named "English".
    if (langTables.empty()) langTables.emplace_back(noLanguages, "language[0]", &c.file);
    // The growing list is passed as the earlier languages. Each result is complete before
    // push_back runs, so the reference stays valid while readLanguage uses it.
    for (size_t li = 0; li < langTables.size(); ++li)
        p.languages.push_back(readLanguage(c, langTables[li], li, d, p.languages));
}
