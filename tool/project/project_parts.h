// What the parts of the project reader share: the project's place, the typed
// and converted values every table reads, and one reader per table.
#pragma once
#include <stdint.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tool/project/project.h"
#include "tool/project/toml_reader.h"

struct ProjectContext {
    std::string file;       // as given
    std::filesystem::path folder;
    std::vector<std::string>* inputs;   // every file inputFile() named
};

// ---- values (project_values.cpp) ----
std::string replaceAll(std::string text, const std::string& from, const std::string& to);
// The code page toAnsi converts to while a project is read ([product] encoding).
void setTextCodePage(unsigned codePage);
unsigned textCodePage();
// "<what> holds at most <limit> characters", or in a UTF-8 package
// "<what> is <size> bytes in UTF-8, at most <limit>".
std::string limitText(const std::string& what, size_t limit, size_t size);
// UTF-8 project text to the package's code page, or an error at the key.
std::string toAnsi(const TableReader& t, const std::string& key, const std::string& utf8);
std::string ansiText(TableReader& t, const std::string& key, const std::string& fallback = "");
// A Windows path component of the package: backslashes, at most 259 characters.
std::string packagePath(TableReader& t, const std::string& key, const std::string& value);
// A package path below its folder that keeps the installation's name rules
// (tool/install_paths.h), or an error at the key; trailing backslashes dropped.
std::string containedPath(TableReader& t, const std::string& key, const std::string& value);
// Empty when `folder` (a default_directory) names a folder the runtime installs
// into and the uninstaller removes (format/destination_rules.h), path variables
// counted as a standard Windows names them; else why not.
std::string destinationFault(const std::string& folder);
// Empty when the uninstaller may remove `key` (or, for the remembered folder,
// a value in it and its empty levels: format/protected_keys.h); else why not.
std::string registryKeyFault(uint32_t rootHandle, const std::string& key, bool remembered);
uint32_t colour(TableReader& t, const std::string& key, uint32_t fallback);
std::string resolvePath(const ProjectContext& c, const std::string& p);
// A file the project names: it must exist now.
std::string inputFile(const ProjectContext& c, TableReader& t, const std::string& key, const std::string& p);
std::string readTextFile(const ProjectContext& c, TableReader& t, const std::string& key, const std::string& p);
Bytes fontFrom(TableReader& parent, const std::string& key, const std::string& face, int height, int weight,
               bool italic);
Shortcut shortcut(TableReader& parent, const std::string& key, bool program);
std::vector<int> languageFilter(TableReader& t, const std::vector<LanguagePlan>& languages);

// [product]'s software-list values: version, publisher, url, icon, no_modify, no_repair.
void readSoftwareEntry(TableReader& product, SoftwareList& software);

// ---- scope, architecture, registry values, resources (project_target.cpp) ----
// [product] scope, architecture, and the version resource's and icon's keys.
void readProductTarget(const ProjectContext& c, TableReader& product, Project& p);
void readRegistryValues(TableReader& top, Project& p);
// What a per-user installation cannot do, refused at the table that asks for it.
void checkScope(TableReader& top, const Project& p);

// ---- options and the remembered folder (project_options.cpp) ----
// [options] as written: what it leaves unset follows from the rest of the project.
struct OptionChoices {
    std::optional<bool> changeDestination, partial, storeRegistry, storeIni, uninstallEntry, append, viewButton,
        launchBox, beforeFinish, titleInCaption;
    bool silent = false;
    bool languageChooser = true;
    std::vector<uint8_t> pages;
};
OptionChoices readOptions(TableReader& top);
void readRemember(TableReader& top, LanguageBlockSpec& base);
// Each language's option bits, once the files and the uninstaller are known.
void applyOptions(const OptionChoices& options, const TableReader& top, Project& p);

// ---- texts and languages (project_texts.cpp, project_languages.cpp) ----
void readTextOverrides(const ProjectContext& c, TableReader& lang, std::vector<std::vector<std::string>>& groups);
// Fills placeholders, converts, and checks every text of a language.
void finishTexts(const TableReader& lang, std::vector<std::vector<std::string>>& groups, const std::string& product,
                 const std::string& title);
std::vector<uint8_t> pageList(TableReader& t, const std::string& key);

// What every [[language]] starts from.
struct LanguageDefaults {
    LanguageBlockSpec block;
    std::string productUtf8, titleUtf8;
    std::vector<uint8_t> pages;                  // empty: the default order
    std::vector<std::string> uninstallerTexts;   // the project's, empty = the built-in ones
};
void readLanguages(const ProjectContext& c, TableReader& top, const LanguageDefaults& d, Project& p);

// ---- appearance and title (project_appearance.cpp) ----
void readAppearance(const ProjectContext& c, std::optional<TableReader> t, Project& p, bool silent);
void readTitle(TableReader& top, Project& p);

// ---- files (project_files.cpp) ----
void readFileRules(const ProjectContext& c, TableReader& top, Project& p, uint8_t method, int level);

// ---- the uninstaller (uninstaller_plan.cpp) ----
// Reads the [uninstaller] table but its registry removals, which name
// languages; returns the project's uninstaller texts (empty: none given).
std::vector<std::string> readUninstaller(const ProjectContext& c, std::optional<TableReader>& un, UninstallerPlan& u);
void readRegistryRemovals(TableReader& un, Project& p);
std::vector<std::string> uninstallerTexts(TableReader& t, const std::string& key, const std::vector<std::string>& texts);
