// [uninstaller]: whether Pavo's uninstaller is carried, its name and shortcut,
// its texts, and the registry keys it removes.
#include "format/uninstall_log.h"
#include "tool/errors.h"
#include "tool/names.h"
#include "tool/project_parts.h"

namespace {

// The uninstaller's place below the destination: components the log reader accepts.
bool validPlace(const std::string& place) {
    size_t start = 0;
    for (size_t i = 0; i <= place.size(); ++i) {
        if (i < place.size() && place[i] != '\\') continue;
        std::string part = place.substr(start, i - start);
        if (!validLogName(LogText{part.data(), uint16_t(part.size())})) return false;
        start = i + 1;
    }
    // An empty place is refused here, whatever was decided about its single empty component.
    return !place.empty();
}

RegistryRemoval readRegistryRemoval(TableReader& r, const std::vector<LanguagePlan>& languages) {
    RegistryRemoval rr;
    // Without a "root" entry the second element of ROOT_HANDLES is used.
    rr.rootHandle = ROOT_HANDLES[r.choice("root", ROOT_NAMES).value_or(1)];
    std::optional<std::string> key = r.text("key");
    // The dereference in the next statement relies on fail not returning.
    if (!key || key->empty()) r.fail("", "a registry removal needs a key");
    rr.key = toAnsi(r, "key", *key);
    // The size test uses >= because the uninstaller copies the key into a buffer of
    // LOG_KEY_CAPACITY bytes together with a terminating zero; its copyText refuses a longer key,
    // which would then stay in the registry.
    if (!validRegistryKey(rr.rootHandle, LogText{rr.key.data(), uint16_t(rr.key.size())}, true) ||
        rr.key.size() >= LOG_KEY_CAPACITY)
        r.fail("key", "the uninstaller removes keys of at least two levels (one under HKCR), never a key "
                      "the system shares such as Software\\Microsoft, and without empty levels");
    rr.languages = languageFilter(r, languages);
    r.finish();
    return rr;
}

}  // namespace

// Fills the plan and hands back the custom texts; an empty result means that none were given.
// Without the table the plan keeps the values it came with.
std::vector<std::string> readUninstaller(const ProjectContext& c, std::optional<TableReader>& un, UninstallerPlan& u) {
    if (!un) return {};
    u.present = un->boolean("enabled").value_or(true);
    u.required = u.present;
    u.place = placeText(c.file, un->line(), "uninstaller");
    if (std::optional<std::string> exe = un->text("executable")) u.executable = inputFile(c, *un, "executable", *exe);
    u.fileName = packagePath(*un, "name", ansiText(*un, "name", u.fileName));
    // The check is made on the stored form of the name, after ansiText and packagePath have had
    // their turn.
    if (!validPlace(u.fileName)) un->fail("name", "the uninstaller's name is a path below the destination, without \"..\\\" or a drive");
    u.group = shortcut(*un, "shortcut", true);
    u.removeUninstallKey = un->boolean("remove_uninstall_key").value_or(true);
    u.removeRememberedFolder = un->boolean("remove_remembered_folder").value_or(true);
    // A list that is present but empty still goes through uninstallerTexts and fails on its count,
    // so it is not mistaken for a missing list.
    if (std::optional<std::vector<std::string>> texts = un->texts("texts")) return uninstallerTexts(*un, "texts", *texts);
    return {};
}

// The project's languages must have been read before this call, because each removal's language
// filter is built against them.
void readRegistryRemovals(TableReader& un, Project& p) {
    for (TableReader& r : un.tables("remove_registry")) p.uninstaller.removals.push_back(readRegistryRemoval(r, p.languages));
}

std::vector<std::string> uninstallerTexts(TableReader& t, const std::string& key, const std::vector<std::string>& texts) {
    // The texts carry no names: the uninstaller picks each one by its position, so one missing
    // entry would shift all that follow.
    if (texts.size() != size_t(LOG_TEXT_COUNT)) t.fail(key, "the uninstaller takes exactly 15 texts", EXIT_LIMIT);
    std::vector<std::string> out;
    for (const std::string& text : texts) {
        out.push_back(toAnsi(t, key, text));
        // The limit is measured after the conversion to ANSI, on the bytes that are stored; 65535
        // is the largest length a 16-bit field such as LogText's can hold.
        if (out.back().size() > 0xFFFF) t.fail(key, "an uninstaller text holds at most 65535 bytes", EXIT_LIMIT);
    }
    return out;
}

// The order must match the LOG_TEXT_ indices, and the number of entries must stay LOG_TEXT_COUNT.
// The "%s" in the two file questions is where askAboutFile puts the path, and "&" marks a button's
// access key.
std::vector<std::string> defaultUninstallerTexts(const std::string& product) {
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
