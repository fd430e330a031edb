// The key table of the project file.
#include "tool/project/project_keys.h"

namespace {

// The rows of a table that describes a control. Three tables share them: the buttons, and the
// controls and header controls of a page. t must be a string literal or another pointer that
// outlives KEYS, because ProjectKey keeps the bare pointer. The last row has no comma; the place
// of use adds it.
#define CONTROL_KEYS(t)                                                                          \
    {t, "kind", "string"}, {t, "id", "integer"}, {t, "rect", "array"}, {t, "style", "integer"}, \
        {t, "add_style", "integer"}, {t, "ex_style", "integer"}, {t, "box", "boolean"}
// Shared by appearance.font and title.font, so a key added here is accepted in both.
#define FONT_KEYS(t) {t, "face", "string"}, {t, "height", "integer"}, {t, "weight", "integer"}, {t, "italic", "boolean"}
// The keys that all shortcut tables have in common. files.desktop_shortcut uses this set alone, so
// it accepts neither "groups" nor "icon_index".
#define SHORTCUT_KEYS(t, program)                                                                   \
    {t, "name", "string"}, {t, "arguments", "string"}, {t, "icon", "string"}
// The larger set, for files.shortcut and uninstaller.shortcut.
#define PROGRAM_SHORTCUT_KEYS(t) SHORTCUT_KEYS(t, 1), {t, "groups", "array|string"}, {t, "icon_index", "integer"}

// One row for each key a table may hold, with "" as the top table. A nested table needs two
// things: a row in its parent with the type "object", and rows of its own under the dotted path.
// For example, {"title", "font", "object"} allows the table and FONT_KEYS("title.font") its
// contents. The lookups below compare the table and the key but not the type, so a wrong type here
// does not change what they return. The vector is built during static initialisation, so
// initialisers in other source files must not count on it being filled.
const std::vector<ProjectKey> KEYS = {
    {"", "product", "object"}, {"", "build", "object"}, {"", "compression", "object"}, {"", "options", "object"},
    {"", "remember", "object"}, {"", "appearance", "object"}, {"", "title", "object"},
    {"", "language", "array|object"}, {"", "files", "array|object"}, {"", "folders", "array|object"},
    {"", "uninstaller", "object"}, {"", "preview", "object"}, {"", "signing", "object"},
    {"", "registry", "array|object"},

    {"product", "name", "string"}, {"product", "title", "string"}, {"product", "default_directory", "string"},
    {"product", "version", "string"}, {"product", "publisher", "string"}, {"product", "url", "string"},
    {"product", "icon", "string"}, {"product", "no_modify", "boolean"}, {"product", "no_repair", "boolean"},
    {"product", "package_id", "string"}, {"product", "installer_url", "string"}, {"product", "license", "string"},
    {"product", "description", "string"},
    {"product", "encoding", "string"},
    {"product", "scope", "string"}, {"product", "architecture", "string"}, {"product", "copyright", "string"}, {"product", "setup_icon", "string"},
    {"product", "start_menu", "string"},

    {"registry", "root", "string"}, {"registry", "key", "string"}, {"registry", "name", "string"},
    {"registry", "type", "string"}, {"registry", "data", "array|integer|string"}, {"registry", "uninstall", "string"},

    {"build", "output", "string"}, {"build", "runtime", "string"}, {"build", "volume_size", "integer"},

    {"compression", "method", "string"}, {"compression", "level", "integer"}, {"compression", "records", "string"},
    {"compression", "block_size", "integer"}, {"compression", "solid_block_mib", "integer"},

    {"options", "change_destination", "boolean"}, {"options", "partial_space_check", "boolean"},
    {"options", "store_in_registry", "boolean"}, {"options", "store_in_ini", "boolean"},
    {"options", "uninstall_entry", "boolean"}, {"options", "append_to_uninstaller", "boolean"},
    {"options", "view_button", "boolean"}, {"options", "launch_checkbox", "boolean"},
    {"options", "install_before_finish", "boolean"}, {"options", "page_title_in_caption", "boolean"},
    {"options", "silent", "boolean"}, {"options", "language_chooser", "boolean"}, {"options", "pages", "array|string"},

    {"remember", "registry_root", "string"}, {"remember", "registry_key", "string"},
    {"remember", "registry_value", "string"}, {"remember", "ini_file", "string"},
    {"remember", "ini_section", "string"}, {"remember", "ini_key", "string"},

    {"appearance", "theme", "string"}, {"appearance", "mode", "string"}, {"appearance", "background", "string"}, {"appearance", "colour", "string"},
    {"appearance", "bottom_colour", "string"}, {"appearance", "maximised", "boolean"},
    {"appearance", "frame", "string"}, {"appearance", "bitmap", "string"},
    {"appearance", "bitmap_horizontal", "string"}, {"appearance", "bitmap_vertical", "string"},
    {"appearance", "width", "integer"}, {"appearance", "height", "integer"}, {"appearance", "font", "object"},
    {"appearance", "etched_button_bar", "boolean"}, {"appearance", "themed_controls", "boolean"},
    {"appearance", "button_bar_colour", "string"}, {"appearance", "button_bar_height", "integer"},
    {"appearance", "buttons", "array|object"}, {"appearance", "side_image", "string"},
    {"appearance", "header_image", "string"}, {"appearance", "images", "array|string"},
    {"appearance", "background_bitmaps", "array|object"}, {"appearance", "pages", "object"},
    FONT_KEYS("appearance.font"),
    CONTROL_KEYS("appearance.buttons"),
    {"appearance.background_bitmaps", "file", "string"}, {"appearance.background_bitmaps", "screen", "array"},
    {"appearance.pages", "*", "object"},
    {"appearance.pages.*", "page_colour", "string"}, {"appearance.pages.*", "text_colour", "string"},
    {"appearance.pages.*", "box_colour", "string"}, {"appearance.pages.*", "side_width", "integer"},
    {"appearance.pages.*", "side_colour", "string"}, {"appearance.pages.*", "side_image", "integer"},
    {"appearance.pages.*", "header_height", "integer"}, {"appearance.pages.*", "header_colour", "string"},
    {"appearance.pages.*", "header_text_colour", "string"}, {"appearance.pages.*", "header_image", "integer"},
    {"appearance.pages.*", "side_line", "boolean"}, {"appearance.pages.*", "side_image_centred", "boolean"},
    {"appearance.pages.*", "side_image_frame", "boolean"}, {"appearance.pages.*", "header_line", "boolean"},
    {"appearance.pages.*", "header_image_centred", "boolean"}, {"appearance.pages.*", "header_image_frame", "boolean"},
    {"appearance.pages.*", "header_image_right", "boolean"}, {"appearance.pages.*", "controls", "array|object"},
    {"appearance.pages.*", "header_controls", "array|object"},
    CONTROL_KEYS("appearance.pages.*.controls"),
    CONTROL_KEYS("appearance.pages.*.header_controls"),

    {"title", "text", "string"}, {"title", "colour", "string"}, {"title", "shadow_colour", "string"},
    {"title", "right_aligned", "boolean"}, {"title", "font", "object"},
    FONT_KEYS("title.font"),

    {"language", "name", "string"}, {"language", "locale", "string"}, {"language", "language_id", "integer"}, {"language", "product_name", "string"},
    {"language", "title", "string"}, {"language", "default_directory", "string"},
    {"language", "pages", "array|string"}, {"language", "licence_file", "string"},
    {"language", "information_file", "string"}, {"language", "texts", "object"},
    {"language", "uninstaller_texts", "array|string"},
    {"language.texts", "*", "object"},
    {"language.texts.*", "*", "object|string"},
    {"language.texts.*.*", "file", "string"},

    {"files", "source", "string"}, {"files", "base", "string"}, {"files", "destination", "string"},
    {"files", "kind", "string"}, {"files", "folder", "string"}, {"files", "flags", "array|string"},
    {"files", "set_times", "boolean"}, {"files", "run", "string"}, {"files", "run_arguments", "string"},
    {"files", "compression", "string"}, {"files", "level", "integer"}, {"files", "shortcut", "object"},
    {"files", "desktop_shortcut", "object"}, {"files", "windows_versions", "integer"},
    {"files", "languages", "array|string"}, {"files", "excludes", "array|string"},
    PROGRAM_SHORTCUT_KEYS("files.shortcut"),
    SHORTCUT_KEYS("files.desktop_shortcut", 0),

    {"folders", "path", "string"}, {"folders", "kind", "string"}, {"folders", "folder", "string"},
    {"folders", "windows_versions", "integer"}, {"folders", "languages", "array|string"},

    {"uninstaller", "enabled", "boolean"}, {"uninstaller", "executable", "string"}, {"uninstaller", "name", "string"},
    {"uninstaller", "shortcut", "object"}, {"uninstaller", "texts", "array|string"},
    {"uninstaller", "remove_uninstall_key", "boolean"}, {"uninstaller", "remove_remembered_folder", "boolean"},
    {"uninstaller", "remove_registry", "array|object"},
    PROGRAM_SHORTCUT_KEYS("uninstaller.shortcut"),
    {"uninstaller.remove_registry", "root", "string"}, {"uninstaller.remove_registry", "key", "string"},
    {"uninstaller.remove_registry", "languages", "array|string"},

    {"preview", "page", "string"}, {"preview", "language", "integer"},

    {"signing", "command", "array|string"}, {"signing", "password_env", "string"},
};

// Splits a dotted path into table names and drops array indices: "language[1].texts.welcome" gives
// language, texts, welcome. The paths of readers and the patterns in KEYS both pass through here,
// so they are compared in the same form.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> out;
    std::string part;
    // Runs one step past the last character, so that the end of the path closes the last part just
    // as a dot does. The size test must come first in the condition below.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '.') {
            // Empty parts are dropped. An empty path therefore gives no segments at all, which is
            // what makes it equal to the "" table of the top-level rows.
            if (!part.empty()) out.push_back(part);
            part.clear();
        } else if (path[i] == '[') {
            // Leaves i on the bracket, and the loop's ++i then steps over it. In
            // "files[12].shortcut" the scan goes on at the dot, which closes "files".
            i = path.find(']', i);   // array indices do not name tables
            // Without this stop, ++i would wrap npos round to 0 and the scan would start again
            // without end.
            if (i == std::string::npos) break;
        } else {
            part += path[i];
        }
    }
    return out;
}

// The star counts in the pattern alone, so the argument order matters: the text from KEYS goes
// first and the name from the project second. A project name that happens to be "*" is compared as
// plain text.
bool matches(const std::string& pattern, const std::string& name) { return pattern == "*" || pattern == name; }

}  // namespace

// Hands out the list itself, not a copy; it lives until the program ends.
const std::vector<ProjectKey>& projectKeys() { return KEYS; }

namespace {

// Compares a split path with the table column of one row. A "*" stands for exactly one segment,
// never for none or for several.
bool sameTable(const std::vector<std::string>& path, const char* table) {
    std::vector<std::string> t = segments(table);
    // Keeps a parent apart from its children: language.texts.welcome has three segments, so it
    // fits "language.texts.*" but neither "language.texts" nor "language.texts.*.*". It also keeps
    // path[i] in range in the loop below.
    if (t.size() != path.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (!matches(t[i], path[i])) return false;
    return true;
}

}  // namespace

// Splits the path once, then looks for a row that fits both the key and the table. For
// ("files[2].shortcut", "groups") the path becomes files, shortcut and the row from
// PROGRAM_SHORTCUT_KEYS fits; for ("files[2].desktop_shortcut", "groups") no row does, so the
// answer is false. Under "language.texts" any key is accepted, because its row has "*" as the key.
bool knownProjectKey(const std::string& tablePath, const std::string& key) {
    std::vector<std::string> path = segments(tablePath);
    for (const ProjectKey& k : KEYS)
        if (matches(k.key, key) && sameTable(path, k.table)) return true;
    return false;
}

// Gives the keys in the order of the rows in KEYS: "title.font" gives face, height, weight,
// italic. A path that fits no row gives an empty list. Where the keys are data the list holds the
// text "*" itself, so a caller must not take it for a real key name.
std::vector<std::string> projectKeysOf(const std::string& tablePath) {
    std::vector<std::string> path = segments(tablePath), out;
    for (const ProjectKey& k : KEYS)
        if (sameTable(path, k.table)) out.push_back(k.key);
    return out;
}
