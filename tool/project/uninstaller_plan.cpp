// [uninstaller]: whether Pavo's uninstaller is carried, its name and shortcut,
// its texts, and the registry keys it removes.
#include "format/uninstall_log.h"
#include "tool/defaults/defaults.h"
#include "tool/platform/errors.h"
#include "tool/defaults/names.h"
#include "tool/project/project_parts.h"

namespace {

// Reads the uninstaller table into an UninstallerPlan and its registry removals into the project.
// readRegistryRemovals needs p.languages filled beforehand, because a removal's language names are
// turned into positions in that list. Both readers work on the same table and neither calls finish
// on it, so that check has to wait until both have run. uninstallerTexts applies the count and
// size rules to a list of texts, whether written in the file or built by defaultUninstallerTexts.
RegistryRemoval readRegistryRemoval(TableReader& r, const std::vector<LanguagePlan>& languages) {
    RegistryRemoval rr;
    // The position in ROOT_NAMES indexes ROOT_HANDLES, so the two lists must keep the same order.
    // Without a root, position 1 is used.
    rr.rootHandle = ROOT_HANDLES[r.choice("root", ROOT_NAMES).value_or(1)];
    std::optional<std::string> key = r.text("key");
    // The empty key makes the message point at the removal table, since "key" itself may be
    // absent.
    if (!key || key->empty()) r.fail("", "a registry removal needs a key");
    rr.key = toAnsi(r, "key", *key);
    if (std::string why = registryKeyFault(rr.rootHandle, rr.key, false); !why.empty()) r.fail("key", why);
    rr.languages = languageFilter(r, languages);
    r.finish();
    return rr;
}

}  // namespace

std::vector<std::string> readUninstaller(const ProjectContext& c, std::optional<TableReader>& un, UninstallerPlan& u) {
    // Without the table the plan keeps the values the caller gave it.
    if (!un) return {};
    u.present = un->boolean("enabled").value_or(true);
    // With enabled = false both flags are false, yet the remaining keys are still read and
    // checked.
    u.required = u.present;
    u.place = placeText(c.file, un->line(), "uninstaller");
    if (std::optional<std::string> exe = un->text("executable")) u.executable = inputFile(c, *un, "executable", *exe);
    // The name already in the plan is the default, and it passes through containedPath like a
    // written one.
    u.fileName = containedPath(*un, "name", ansiText(*un, "name", u.fileName));
    u.group = shortcut(*un, "shortcut", true);
    u.removeUninstallKey = un->boolean("remove_uninstall_key").value_or(true);
    u.removeRememberedFolder = un->boolean("remove_remembered_folder").value_or(true);
    // A written list must have the full count, so an empty result tells the caller that no texts
    // were given.
    if (std::optional<std::vector<std::string>> texts = un->texts("texts")) return uninstallerTexts(*un, "texts", *texts);
    return {};
}

void readRegistryRemovals(TableReader& un, Project& p) {
    for (TableReader& r : un.tables("remove_registry")) p.uninstaller.removals.push_back(readRegistryRemoval(r, p.languages));
}

std::vector<std::string> uninstallerTexts(TableReader& t, const std::string& key, const std::vector<std::string>& texts) {
    // The message spells out 15, so it has to change together with LOG_TEXT_COUNT.
    if (texts.size() != size_t(LOG_TEXT_COUNT)) t.fail(key, "the uninstaller takes exactly 15 texts", EXIT_LIMIT);
    std::vector<std::string> out;
    for (const std::string& text : texts) {
        out.push_back(toAnsi(t, key, text));
        // Measured after conversion, so the limit applies to bytes in the package's code page and
        // not to UTF-8 bytes.
        if (out.back().size() > 0xFFFF) t.fail(key, "an uninstaller text holds at most 65535 bytes", EXIT_LIMIT);
    }
    return out;
}

std::vector<std::string> defaultUninstallerTexts(const std::string& product) {
    // Texts are told apart by position alone, so their order and number must stay. They are still
    // UTF-8 here, and the %s marks are left unfilled.
    return {product + " Uninstall",
            "Do you want to remove " + product + " and all of its components?",
            product + " was removed from your computer.",
            "&Yes", "Yes to &all", "&No", "No &to all",
            "Out of memory!",
            "The uninstall information is damaged; " + product + " cannot be removed.",
            "The following file is write-protected. Do you want to remove it anyway?\n\n%s",
            "The following shared file is no longer used by any program. Do you want to remove it?\n\n%s",
            "Removing files...", "Removing shortcuts...", "Removing registry entries...", "Finishing..."};
}
