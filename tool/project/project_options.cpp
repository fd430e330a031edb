// [options] and [remember], and the option bits of each language: what the
// project leaves unset follows from its files, its uninstaller and the place
// it remembers.
#include "format/records.h"
#include "tool/defaults/names.h"
#include "tool/project/project_parts.h"
#include "format/remembered_ini.h"

// Keeps most switches as optionals, so that applyOptions can tell "not set" from "false" and work
// out a default from the rest of the project. silent and languageChooser have fixed defaults and
// are settled here.
OptionChoices readOptions(TableReader& top) {
    OptionChoices o;
    std::optional<TableReader> options = top.table("options");
    // Without the table each choice keeps the value OptionChoices starts with.
    if (!options) return o;
    o.changeDestination = options->boolean("change_destination");
    o.partial = options->boolean("partial_space_check");
    o.storeRegistry = options->boolean("store_in_registry");
    o.storeIni = options->boolean("store_in_ini");
    o.uninstallEntry = options->boolean("uninstall_entry");
    o.append = options->boolean("append_to_uninstaller");
    o.viewButton = options->boolean("view_button");
    o.launchBox = options->boolean("launch_checkbox");
    o.beforeFinish = options->boolean("install_before_finish");
    o.titleInCaption = options->boolean("page_title_in_caption");
    o.silent = options->boolean("silent").value_or(false);
    o.languageChooser = options->boolean("language_chooser").value_or(true);
    o.pages = pageList(*options, "pages");
    options->finish();
    return o;
}

namespace {

// Why the runtime must not remember the folder in this INI file, or empty.
std::string iniPlaceFault(const std::string& file) {
    std::string name = "\"" + file + "\"";
    // Sorts the place by the name as written, before #InstallDir# is expanded. An empty answer
    // means the place is accepted; any other text is the message for the user.
    switch (classifyIniPlace(file.c_str())) {
    // The runtime expands #InstallDir# in the name and checks it by the same rule.
    case INI_OWN_FILE:
    case INI_BELOW_DESTINATION: return "";
    case INI_SYSTEM_FILE:
        return name + " is the system's (win.ini, system.ini and the other files Windows maps to the registry, where "
                      "[windows] load starts a program at logon; wininit.ini, boot.ini, desktop.ini): the installer "
                      "would write the folder into it";
    case INI_NOT_INI:
        return name + " does not end in \".ini\": the installer writes text into it, so it must be the product's "
                      "own INI file";
    // Takes every remaining result, so a class added to classifyIniPlace is refused until it gets
    // a case of its own.
    default:
        return name + " is not the product's own INI file: a name without a folder (\"acme.ini\", which Windows "
                      "keeps in its own folder) or a file below #InstallDir#, with no \"..\", drive, other folder or "
                      "other path variable, and one Windows can hold as written";
    }
}

}  // namespace

// Reads the registry place and the INI place into the block it is given; either may be left out.
// Without a [remember] table the block stays as it came.
void readRemember(TableReader& top, LanguageBlockSpec& base) {
    std::optional<TableReader> remember = top.table("remember");
    if (!remember) return;
    // The position in ROOT_NAMES is stored and later used to index ROOT_HANDLES, so both lists
    // must keep the same order. Position 1 is the default.
    base.rootKeyIndex = uint32_t(remember->choice("registry_root", ROOT_NAMES).value_or(1));
    base.registryKey = packagePath(*remember, "registry_key", ansiText(*remember, "registry_key"));
    base.registryValue = ansiText(*remember, "registry_value");
    base.iniFile = packagePath(*remember, "ini_file", ansiText(*remember, "ini_file"));
    base.iniSection = ansiText(*remember, "ini_section");
    base.iniKey = ansiText(*remember, "ini_key");
    // One INI key is enough to ask for the INI place, and then all three are needed: ini_file with
    // ini_key but no ini_section is refused. applyOptions relies on this and tests the file name
    // alone.
    bool ini = !base.iniFile.empty() || !base.iniSection.empty() || !base.iniKey.empty();
    if (ini && (base.iniFile.empty() || base.iniSection.empty() || base.iniKey.empty()))
        remember->fail("", "an INI place needs ini_file, ini_section and ini_key together");
    if (ini) {
        if (std::string why = iniPlaceFault(base.iniFile); !why.empty()) remember->fail("ini_file", why);
        // The flag picks the rule: true for a section, where ']' is barred, false for a key, where
        // '=' is.
        if (!isIniName(base.iniSection.c_str(), true))
            remember->fail("ini_section", "an INI section is not empty, starts with no ';' or '[' and holds no ']' "
                                          "or control character");
        if (!isIniName(base.iniKey.c_str(), false))
            remember->fail("ini_key", "an INI key is not empty, starts with no ';' or '[' and holds no '=' or "
                                      "control character");
    }
    // The reverse is allowed: a registry_key without a registry_value passes this test.
    if (!base.registryValue.empty() && base.registryKey.empty())
        remember->fail("registry_value", "a registry value needs a registry_key");
    if (!base.registryKey.empty()) {
        if (std::string why = registryKeyFault(ROOT_HANDLES[base.rootKeyIndex], base.registryKey, true); !why.empty())
            remember->fail("registry_key", why);
    }
    remember->finish();
}

namespace {

// Whether a file runs on request: a document (the view button) or a program (the launch box).
bool runsOnRequest(const Project& p, bool document) {
    // The run event is a number held in several bits, so the whole field is compared with
    // RUN_ON_REQUEST instead of testing one bit. An entry counts for one of the two questions,
    // never both, because its document bit must equal the argument.
    for (const FileRule& r : p.files)
        if ((r.flags & ITEM_RUN_EVENT) == RUN_ON_REQUEST && ((r.flags & ITEM_DOCUMENT) != 0) == document) return true;
    return false;
}

}  // namespace

// Works out the option bits for every language. The files, the languages and the uninstaller plan
// must be complete before this call, since the defaults come from them: one program that runs on
// request turns on the launch checkbox, unless launch_checkbox = false.
void applyOptions(const OptionChoices& options, const TableReader& top, Project& p) {
    bool anyOnRequestDocument = runsOnRequest(p, true), anyOnRequestProgram = runsOnRequest(p, false);
    UninstallerPlan& u = p.uninstaller;
    // Records that the project left the entry open, because the option bit alone does not show
    // whether it was chosen or derived.
    u.entryDefaulted = !options.uninstallEntry.has_value();
    for (LanguagePlan& ls : p.languages) {
        uint8_t o = 0;
        if (options.changeDestination.value_or(true)) o |= OPTION_CHANGE_DESTINATION;
        if (options.partial.value_or(false)) o |= OPTION_PARTIAL_SPACE_CHECK;
        // Three cases: unset follows the key, so a language with a registry_key stores the folder;
        // false keeps the bit off even with a key; true without a key sets the bit and fails
        // below. The INI bit works the same way.
        if (options.storeRegistry.value_or(!ls.block.registryKey.empty())) o |= OPTION_STORE_REGISTRY;
        if (options.storeIni.value_or(!ls.block.iniFile.empty())) o |= OPTION_STORE_INI;
        if (options.append.value_or(false)) o |= OPTION_APPEND_UNINSTALLER;
        if (options.uninstallEntry.value_or(u.present)) o |= OPTION_UNINSTALL_ENTRY;
        if (options.viewButton.value_or(anyOnRequestDocument)) o |= OPTION_VIEW_BUTTON;
        if (options.launchBox.value_or(anyOnRequestProgram)) o |= OPTION_LAUNCH_CHECKBOX;
        ls.block.options = o;
        ls.block.wizardOptions = (options.beforeFinish.value_or(false) ? INSTALL_BEFORE_FINISH : 0) |
                                 (options.titleInCaption.value_or(false) ? PAGE_TITLE_IN_CAPTION : 0);
        // Can be reached only by an explicit store_in_registry = true, because the derived default
        // is off when the key is empty.
        if ((o & OPTION_STORE_REGISTRY) && ls.block.registryKey.empty())
            top.fail("options", "store_in_registry needs remember.registry_key");
        if ((o & OPTION_STORE_INI) && ls.block.iniFile.empty())
            top.fail("options", "store_in_ini needs remember.ini_file, ini_section and ini_key");
    }
}
