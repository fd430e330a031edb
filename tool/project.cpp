// Reads the project file into a Project: strict keys, typed values, the built-in
// catalogue and theme as defaults, and every limit of the package checked here,
// so that building never starts from a project that cannot work.
#include "tool/project.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "format/records.h"
#include "format/uninstall_log.h"
#include "tool/ansi.h"
#include "tool/defaults.h"
#include "tool/errors.h"
#include "tool/toml_reader.h"

namespace fs = std::filesystem;

// A page's position here is its type number: pageList stores it in a page order, readAppearance
// passes it to defaultLayout, and readProject pushes the bare numbers 0 to 6 for its default
// order. Reordering the names would change the meaning of all of these.
const std::vector<std::string> PAGE_NAMES = {"welcome", "information", "licence", "directory",
                                             "confirmation", "progress", "finish"};

namespace {

// The position is the text group number, which indexes both a language's groups and
// TEXT_GROUP_SLOTS. The first seven names match PAGE_NAMES, so a page and its text group share a
// number.
const std::vector<std::string> GROUP_NAMES = {"welcome", "information", "licence", "directory", "confirmation",
                                              "progress", "finish", "messages", "buttons", "group9"};

struct FlagName { const char* name; uint32_t bit; };
// The table serves both directions: readFileRule turns names into bits and itemFlagNames turns
// bits back into names. A flag added here is also listed in the message for an unknown flag.
const FlagName ITEM_FLAGS[] = {
    {"measure-existing", ITEM_MEASURE_EXISTING}, {"check-version", ITEM_CHECK_VERSION},
    {"check-language", ITEM_CHECK_LANGUAGE},     {"set-times", ITEM_SET_TIMES},
    {"only-if-absent", ITEM_ONLY_IF_ABSENT},     {"not-copied", ITEM_NOT_COPIED},
    {"shared", ITEM_SHARED},                     {"screen-saver", ITEM_SCREEN_SAVER},
    {"self-register", ITEM_SELF_REGISTER},       {"common-desktop", ITEM_COMMON_DESKTOP},
    {"document", ITEM_DOCUMENT},                 {"wait", ITEM_WAIT},
    {"after-restart", ITEM_AFTER_RESTART},
};
// The position is stored from bit 24 of the item flags upwards, so the order is part of the stored
// value: "at-exit" is position 3 and becomes 0x03000000.
const std::vector<std::string> RUN_NAMES = {"never", "at-end", "at-finish-page", "at-exit", "on-request"};
// The position is the destination kind number kept in each rule. An entry without text only holds
// its number's place: readFileRule refuses it as a choice, and destinationKindName shows the
// number instead.
const std::vector<std::string> KIND_NAMES = {"install", "windows", "shared", "fonts", "flat",
                                             "desktop", "", "temp", "custom"};
const std::vector<std::string> ROOT_NAMES = {"HKCR", "HKCU", "HKLM", "HKU"};
// Runs parallel to ROOT_NAMES, so both must change together. The values are the registry's
// predefined root handles: "HKLM" is position 2 and gives 0x80000002.
const uint32_t ROOT_HANDLES[] = {0x80000000, 0x80000001, 0x80000002, 0x80000003};

// Carried through the readers so that messages can name the project file as the user typed it,
// while relative paths are resolved against its absolute folder.
struct Context {
    std::string file;       // as given
    fs::path folder;
};

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again: doubling percent signs turns "5%" into "5%%" and stops. The searched text
// must not be empty, since an empty one matches everywhere.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// UTF-8 project text to the package's code page, or an error at the key.
std::string toAnsi(const TableReader& t, const std::string& key, const std::string& utf8) {
    // A call of fail is relied on not to return: here the half-filled result would otherwise be
    // handed out, and elsewhere an absent optional would be read straight after it.
    std::string out, bad;
    if (!utf8ToAnsi(utf8, out, bad)) t.fail(key, "text holds " + bad, EXIT_LIMIT);
    return out;
}

// The fallback is returned as it is, without conversion, so it must already be in the package's
// code page. It stands in only for an absent key; a key set to an empty string gives an empty
// string.
std::string ansiText(TableReader& t, const std::string& key, const std::string& fallback = "") {
    std::optional<std::string> v = t.text(key);
    return v ? toAnsi(t, key, *v) : fallback;
}

// A Windows path component of the package: backslashes, at most 259 characters.
std::string packagePath(TableReader& t, const std::string& key, const std::string& value) {
    // Callers pass text that is already converted, so the size compared here counts bytes of the
    // package's code page, not of UTF-8. Swapping the slashes does not change the length.
    std::string p = replaceAll(value, "/", "\\");
    if (p.size() >= size_t(PATH_CAPACITY))
        t.fail(key, "\"" + p.substr(0, 40) + "...\" is " + std::to_string(p.size()) +
                        " characters; a path holds at most 259", EXIT_LIMIT);
    return p;
}

// The fallback must already be in COLORREF order, as it is returned unchanged. The word "none"
// gives 0xFFFFFFFF, a value no "#RRGGBB" text can produce, because those fill only the lower 24
// bits.
uint32_t colour(TableReader& t, const std::string& key, uint32_t fallback) {
    std::optional<std::string> v = t.text(key);
    if (!v) return fallback;
    if (*v == "none") return 0xFFFFFFFF;
    bool ok = v->size() == 7 && (*v)[0] == '#';
    // The length test comes first, so the loop never reads past the text. The cast to uint8_t is
    // needed because isxdigit takes no negative values, which a plain char above 0x7F may be.
    for (size_t i = 1; ok && i < 7; ++i) ok = isxdigit(uint8_t((*v)[i])) != 0;
    if (!ok) t.fail(key, "a colour is \"#RRGGBB\" or \"none\"");
    uint32_t rgb = uint32_t(std::stoul(v->substr(1), nullptr, 16));
    // Red and blue change places and green stays: "#FF8000" is read as 0xFF8000 and returned as
    // 0x000080FF.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;   // COLORREF is 0x00BBGGRR
}

// Relative paths start at the project's folder, not at the current directory, so a build gives the
// same result wherever it is started. Normalising works on the text alone: "../art/a.bmp" in
// /work/app becomes /work/art/a.bmp.
std::string resolvePath(const Context& c, const std::string& p) {
    fs::path path = fs::u8path(p);
    return (path.is_absolute() ? path : c.folder / path).lexically_normal().string();
}

// A file the project names: it must exist now.
std::string inputFile(const Context& c, TableReader& t, const std::string& key, const std::string& p) {
    std::string full = resolvePath(c, p);
    // With an error code, a path that cannot be examined is reported as not found at its key,
    // instead of escaping as a filesystem exception. The message quotes the path as the project
    // wrote it, not the resolved one.
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) t.fail(key, "file \"" + p + "\" not found", EXIT_INPUT);
    return full;
}

// Returns the file still in UTF-8 and with its placeholders; finishTexts converts and checks it
// later, together with the texts written in the project itself. It is opened in binary mode so
// that line breaks are treated alike on every platform.
std::string readTextFile(const Context& c, TableReader& t, const std::string& key, const std::string& p) {
    std::string full = inputFile(c, t, key, p);
    std::ifstream in(full, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in.good() && !in.eof()) t.fail(key, "cannot read \"" + p + "\"", EXIT_INPUT);
    std::string text = ss.str();
    // A byte order mark at the start would otherwise become part of the shown text. The comparison
    // also works on files shorter than three bytes, which then simply do not match.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Rich-text positions count a line break as one character.
    return replaceAll(text, "\r\n", "\n");
}

// The arguments after the key are defaults, and each key in the font table replaces just its own:
// a table holding only a weight keeps the given face, height and slant. Without the table the
// defaults are used whole.
Bytes fontFrom(TableReader& parent, const std::string& key, const std::string& face, int height, int weight,
               bool italic) {
    std::optional<TableReader> f = parent.table(key);
    if (f) {
        std::string name = ansiText(*f, "face", face);
        // LOGFONT has room for 32 characters including the terminator. The name is measured after
        // conversion, when its size is what has to fit.
        if (name.size() > 31) f->fail("face", "a font name holds at most 31 characters", EXIT_LIMIT);
        height = int(f->integer("height", -1000, 1000).value_or(height));
        weight = int(f->integer("weight", 0, 1000).value_or(weight));
        italic = f->boolean("italic").value_or(italic);
        f->finish();
        return buildLogFont(name, height, weight, italic);
    }
    return buildLogFont(face, height, weight, italic);
}

// Reads the shortcut tables of both files and the uninstaller. An absent table gives an empty
// Shortcut, while a present one must have a name. Groups and the icon index are read only when
// program is true; in a desktop shortcut those keys stay unread, and finish() then reports them.
Shortcut shortcut(TableReader& parent, const std::string& key, bool program) {
    Shortcut s;
    std::optional<TableReader> t = parent.table(key);
    if (!t) return s;
    std::optional<std::string> name = t->text("name");
    if (!name || name->empty()) t->fail("name", "a shortcut needs a name");
    s.name = packagePath(*t, "name", toAnsi(*t, "name", *name));
    if (s.name.find('\\') != std::string::npos) t->fail("name", "a shortcut name is a file name, without folders");
    // A dot anywhere in the name counts as an extension already given: "Editor" becomes
    // "Editor.lnk", while "Editor.pif" is kept.
    if (s.name.find('.') == std::string::npos) s.name += ".lnk";
    s.arguments = ansiText(*t, "arguments");
    s.icon = packagePath(*t, "icon", ansiText(*t, "icon"));
    if (program) {
        for (const std::string& g : t->texts("groups").value_or(std::vector<std::string>{})) {
            std::string group = packagePath(*t, "groups", toAnsi(*t, "groups", g));
            if (group.find(';') != std::string::npos) t->fail("groups", "a group name cannot hold \";\"");
            s.groups.push_back(group);
        }
        s.iconIndex = uint16_t(t->integer("icon_index", 0, 65535).value_or(0));
    }
    t->finish();
    return s;
}

// Turns names into positions in the language list, so the languages must be complete before the
// first call. That is why readProject reads files, folders and registry removals after them. An
// absent key gives an empty list, and an unknown name is an error.
std::vector<int> languageFilter(TableReader& t, const std::vector<LanguagePlan>& languages) {
    std::vector<int> out;
    for (const std::string& name : t.texts("languages").value_or(std::vector<std::string>{})) {
        int found = -1;
        for (size_t i = 0; i < languages.size(); ++i)
            if (languages[i].block.languageName == name) found = int(i);
        if (found < 0) t.fail("languages", "no language is named \"" + name + "\"");
        out.push_back(found);
    }
    return out;
}

// ---- texts -------------------------------------------------------------------

// Checks a text that the runtime formats: only "%%" and at most one of its own conversion.
void checkFormat(const TableReader& t, const std::string& key, int group, int index, const std::string& text) {
    // A slot without a conversion is not formatted, so its percent signs are plain text and need
    // no check.
    char conversion = textSlotRule(group, index).conversion;
    if (!conversion) return;
    int count = 0;
    // Both characters of a pair are stepped over together, so the second sign of "%%" cannot start
    // a conversion. For a slot taking %s, "%s is 50%% done" passes with a count of one. A single
    // percent sign at the very end has no next character, fails the comparison and is refused.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        char next = i + 1 < text.size() ? text[i + 1] : 0;
        if (next == '%') { ++i; continue; }
        if (next != conversion)
            t.fail(key, std::string("this text is formatted with one %") + conversion +
                            "; write a literal percent sign as %%", EXIT_LIMIT);
        if (++count > 1) t.fail(key, std::string("this text takes at most one %") + conversion, EXIT_LIMIT);
        ++i;
    }
}

// Tries the names that suit the group first, then a plain number. A name and a number can reach
// the same slot: in the buttons group "back" and "0" both give 0. The result is checked against
// the group's slot count, so the caller may index with it.
int slotIndex(const TableReader& t, int group, const std::string& key) {
    // In the order of the BUTTON_ slots.
    static const std::vector<std::string> buttons = {"back", "next", "exit", "start", "ok", "cancel", "restart"};
    int index = -1;
    if (group <= GROUP_FINISH && key == "title") index = PAGE_TITLE;
    else if (group <= GROUP_FINISH && key == "subtitle") index = PAGE_SUBTITLE;
    else if (group == GROUP_BUTTONS) {
        auto it = std::find(buttons.begin(), buttons.end(), key);
        if (it != buttons.end()) index = int(it - buttons.begin());
    }
    // Fewer than four digits means stoi cannot overflow. Anything else, such as "-1" or "12a",
    // leaves the index negative and is reported as unknown.
    if (index < 0 && !key.empty() && key.size() < 4 && std::all_of(key.begin(), key.end(), ::isdigit))
        index = std::stoi(key);
    if (index < 0) t.fail(key, "unknown text (use its number, or title / subtitle / a button name)");
    if (index >= TEXT_GROUP_SLOTS[group])
        t.fail(key, "group " + GROUP_NAMES[size_t(group)] + " has texts 0 to " +
                        std::to_string(TEXT_GROUP_SLOTS[group] - 1) + " only", EXIT_LIMIT);
    return index;
}

struct Slot { std::string text; std::string key; const TableReader* where; };

// Writes the project's own texts over those already in groups, slot by slot; slots that are not
// mentioned keep their text. The values stay in UTF-8 with placeholders unfilled, because
// finishTexts handles all texts of the language afterwards.
void readTextOverrides(const Context& c, TableReader& lang, std::vector<std::vector<std::string>>& groups) {
    std::optional<TableReader> texts = lang.table("texts");
    if (!texts) return;
    for (const std::string& groupName : texts->keys()) {
        auto it = std::find(GROUP_NAMES.begin(), GROUP_NAMES.end(), groupName);
        if (it == GROUP_NAMES.end()) continue;    // finish() reports it
        int group = int(it - GROUP_NAMES.begin());
        TableReader g = *texts->table(groupName);
        // The group may arrive with fewer texts than it has slots. slotIndex allows every number
        // below the slot count, so the group has to grow before it is written to; the added slots
        // are empty.
        if (groups[size_t(group)].size() < size_t(TEXT_GROUP_SLOTS[group])) groups[size_t(group)].resize(size_t(TEXT_GROUP_SLOTS[group]));
        for (const std::string& key : g.keys()) {
            int index = slotIndex(g, group, key);
            const toml::node* n = g.node(key);
            std::string value;
            if (n->is_string()) {
                value = n->as_string()->get();
            } else if (n->is_table()) {
                // The inner table gets a reader of its own, so that a misspelt key beside "file"
                // is reported too, with its full path.
                TableReader ft(*n->as_table(), g.keyPath(key), &c.file);
                std::optional<std::string> file = ft.text("file");
                if (!file) ft.fail("", "a text is a string or { file = \"...\" }");
                value = readTextFile(c, ft, "file", *file);
                ft.finish();
            } else {
                g.failAt(*n, key, "a text is a string or { file = \"...\" }");
            }
            groups[size_t(group)][size_t(index)] = value;
        }
        g.finish();
    }
    texts->finish();
}

// Fills placeholders, converts, and checks every text of a language.
void finishTexts(const TableReader& lang, std::vector<std::vector<std::string>>& groups, const std::string& product,
                 const std::string& title) {
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t i = 0; i < groups[g].size(); ++i) {
            // The key is built by hand because a text may come from the catalogue or from a file,
            // where no key in the language table could be pointed at.
            std::string key = "texts." + GROUP_NAMES[g] + "." + std::to_string(i);
            bool format = textSlotRule(int(g), int(i)).conversion != 0;
            // In a formatted slot a percent sign in the product name must be doubled, or
            // checkFormat would take it for a conversion. "50% Off" goes in as "50%% Off" and is
            // shown with one sign again after formatting. Slots that are not formatted get the
            // name unchanged.
            std::string p = format ? replaceAll(product, "%", "%%") : product;
            std::string t = format ? replaceAll(title, "%", "%%") : title;
            std::string text = replaceAll(replaceAll(groups[g][i], "${product}", p), "${title}", t);
            std::string ansi, bad;
            if (!utf8ToAnsi(text, ansi, bad)) lang.fail("", key + ": text holds " + bad, EXIT_LIMIT);
            checkFormat(lang, key, int(g), int(i), ansi);
            // Measured after filling and converting, because a long product name can push a short
            // template over the limit. A limit of 0 means none is checked.
            size_t limit = textSlotRule(int(g), int(i)).limit;
            if (limit && ansi.size() > limit)
                lang.fail("", key + ": text of " + std::to_string(ansi.size()) + " bytes; the runtime's buffer takes " +
                                  std::to_string(limit), EXIT_LIMIT);
            groups[g][i] = ansi;
        }
    }
}

// An empty result means only that the key is absent, since an empty list in the project is an
// error. readProject relies on this when it falls back from a language's order to the one in
// [options] and then to the default order.
std::vector<uint8_t> pageList(TableReader& t, const std::string& key) {
    std::vector<uint8_t> out;
    std::optional<std::vector<std::string>> names = t.texts(key);
    if (!names) return out;
    for (const std::string& n : *names) {
        // The American spelling is accepted as well, but the message below quotes the name as it
        // was written.
        std::string name = n == "license" ? "licence" : n;
        auto it = std::find(PAGE_NAMES.begin(), PAGE_NAMES.end(), name);
        if (it == PAGE_NAMES.end()) t.fail(key, "unknown page \"" + n + "\"");
        out.push_back(uint8_t(it - PAGE_NAMES.begin()));
    }
    if (out.empty()) t.fail(key, "the wizard needs at least one page");
    if (out.size() > size_t(lang::MAX_PAGES)) t.fail(key, "at most 11 pages", EXIT_LIMIT);
    return out;
}

// ---- appearance --------------------------------------------------------------

ControlSpec controlFrom(TableReader& t) {
    ControlSpec c;
    std::optional<std::string> kind = t.text("kind");
    if (!kind) t.fail("", "a control needs a kind");
    uint32_t style = 0, exStyle = 0;
    // Also fills the usual style and extended style of the kind, which are the fallbacks of the
    // keys that follow, so it has to run before them.
    if (!controlKind(*kind, c.kind, style, exStyle)) t.fail("kind", "unknown control kind \"" + *kind + "\"");
    c.id = uint16_t(t.integer("id", 0, 65535).value_or(0));
    c.style = uint32_t(t.integer("style", 0, 0xFFFFFFFF).value_or(style));
    // "style" replaces the kind's own bits, while "add_style" only adds to whichever of the two is
    // in force. Adding 0x2 to 0x50010000 gives 0x50010002.
    c.style |= uint32_t(t.integer("add_style", 0, 0xFFFFFFFF).value_or(0));
    c.exStyle = uint32_t(t.integer("ex_style", 0, 0xFFFFFFFF).value_or(exStyle));
    c.controlFlags = t.boolean("box").value_or(false) ? 1 : 0;
    std::optional<std::vector<int64_t>> rect = t.integers("rect", 4);
    if (!rect) t.fail("", "a control needs rect = [left, top, right, bottom]");
    c.left = int32_t((*rect)[0]);
    c.top = int32_t((*rect)[1]);
    c.right = int32_t((*rect)[2]);
    c.bottom = int32_t((*rect)[3]);
    // Equal edges are allowed, so a control may have no width or no height.
    if (c.right < c.left || c.bottom < c.top) t.fail("rect", "right and bottom must not lie before left and top");
    t.finish();
    return c;
}

// A list in the project replaces the fallback as a whole; controls are not merged one by one. To
// change a single default control, the project has to repeat the others.
std::vector<ControlSpec> controlList(TableReader& parent, const std::string& key, std::vector<ControlSpec> fallback) {
    if (!parent.has(key)) return fallback;
    std::vector<ControlSpec> out;
    for (TableReader& t : parent.tables(key)) out.push_back(controlFrom(t));
    if (out.size() > 0xFFFF) parent.fail(key, "too many controls", EXIT_LIMIT);
    return out;
}

// The layout comes in filled with the page's defaults, and each key falls back to the value
// already there, so a page table needs to name only what differs. The image numbers may go up to
// and including imageCount.
void layoutOverride(TableReader& t, PageLayoutSpec& l, int imageCount) {
    l.pageColour = colour(t, "page_colour", l.pageColour);
    l.pageTextColour = colour(t, "text_colour", l.pageTextColour);
    l.boxColour = colour(t, "box_colour", l.boxColour);
    l.sideWidth = int32_t(t.integer("side_width", 0, 10000).value_or(l.sideWidth));
    l.sideColour = colour(t, "side_colour", l.sideColour);
    l.sideImage = int32_t(t.integer("side_image", 0, imageCount).value_or(l.sideImage));
    l.headerHeight = int32_t(t.integer("header_height", 0, 10000).value_or(l.headerHeight));
    l.headerColour = colour(t, "header_colour", l.headerColour);
    l.headerTextColour = colour(t, "header_text_colour", l.headerTextColour);
    l.headerImage = int32_t(t.integer("header_image", 0, imageCount).value_or(l.headerImage));
    const std::pair<const char*, uint32_t> bits[] = {
        {"side_line", 0x10},    {"side_image_centred", 0x20},   {"side_image_frame", 0x40},
        {"header_line", 0x100}, {"header_image_centred", 0x200}, {"header_image_frame", 0x400},
        {"header_image_right", 0x800}};
    for (const auto& b : bits) {
        std::optional<bool> on = t.boolean(b.first);
        // An absent key leaves the default bit alone, which is why the optional is tested before
        // its value. With flags 0x110, header_line = false clears 0x100 and leaves 0x10.
        if (on) l.layoutFlags = *on ? l.layoutFlags | b.second : l.layoutFlags & ~b.second;
    }
    l.pageControls = controlList(t, "controls", l.pageControls);
    l.headerControls = controlList(t, "header_controls", l.headerControls);
    t.finish();
}

// The place recorded for later messages is the line of the key when it is there, otherwise that of
// its table. "none" is kept as a marker rather than dropped, so the images behind it keep their
// numbers until readAppearance clears it.
ImageSource imageKey(const Context& c, TableReader& t, const std::string& key, const std::string& builtin) {
    ImageSource s;
    s.place = placeText(c.file, t.has(key) ? nodeLine(*t.node(key)) : t.line(), t.keyPath(key));
    std::optional<std::string> v = t.text(key);
    if (!v) {
        s.builtin = builtin;
    } else if (*v == "none") {
        s.builtin = "none";
    } else {
        s.path = inputFile(c, t, key, *v);
    }
    return s;
}

// The order of the steps matters: the wizard's size and bar height are settled first because
// default layouts and buttons are computed from them, and the panel images are collected before
// the page tables because their number bounds the image keys. Finally one layout for each page
// type is added, overridden or not.
void readAppearance(const Context& c, std::optional<TableReader> t, Project& p, bool silent) {
    AppearanceSpec& a = p.appearance;
    a.flags = 0;
    a.colour1 = 0x00804000;
    a.colour2 = 0;
    std::vector<std::pair<std::string, PageLayoutSpec>> overrides;
    if (!t) {
        // The same two images in the same order as when the table is present, because layouts
        // refer to images by number.
        p.panelImages = {ImageSource{"", "side", ""}, ImageSource{"", "header", ""}};
    } else {
        if (t->choice("mode", {"windowed", "full-screen"}).value_or(0) == 1) a.flags |= appearance::FLAG_FULL_SCREEN;
        if (t->choice("background", {"solid", "gradient"}).value_or(1) == 1) a.flags |= appearance::FLAG_GRADIENT;
        a.colour1 = colour(*t, "colour", a.colour1);
        a.colour2 = colour(*t, "bottom_colour", a.colour2);
        if (t->boolean("maximised").value_or(false)) a.flags |= appearance::FLAG_MAXIMISED;
        if (t->choice("frame", {"popup", "overlapped"}).value_or(0) == 1) a.flags |= appearance::FLAG_OVERLAPPED;
        int fit = t->choice("bitmap", {"place", "stretch", "tile"}).value_or(0);
        if (fit == 1) a.flags |= appearance::FLAG_STRETCH;
        if (fit == 2) a.flags |= appearance::FLAG_TILE;
        int h = t->choice("bitmap_horizontal", {"left", "centre", "right"}).value_or(0);
        if (h == 1) a.flags |= appearance::FLAG_CENTRE_X;
        if (h == 2) a.flags |= appearance::FLAG_RIGHT;
        int v = t->choice("bitmap_vertical", {"top", "centre", "bottom"}).value_or(0);
        if (v == 1) a.flags |= appearance::FLAG_CENTRE_Y;
        if (v == 2) a.flags |= appearance::FLAG_BOTTOM;
        a.wizardWidth = int32_t(t->integer("width", 320, 4000).value_or(a.wizardWidth));
        a.wizardHeight = int32_t(t->integer("height", 240, 4000).value_or(a.wizardHeight));
        a.wizardFont = fontFrom(*t, "font", "Arial", -11, 400, false);
        a.styleBits = 0;
        if (t->boolean("etched_button_bar").value_or(true)) a.styleBits |= appearance::STYLE_ETCHED_BAR;
        if (t->boolean("themed_controls").value_or(true)) a.styleBits |= appearance::STYLE_THEMED_CONTROLS;
        a.buttonBarColour = colour(*t, "button_bar_colour", a.buttonBarColour);
        a.buttonBarHeight = int32_t(t->integer("button_bar_height", 24, 200).value_or(a.buttonBarHeight));

        // The side image must come first and the header image second, with the extra images behind
        // them. With one extra image, the highest number a page may use is 3.
        p.panelImages.push_back(imageKey(c, *t, "side_image", "side"));
        p.panelImages.push_back(imageKey(c, *t, "header_image", "header"));
        for (const std::string& extra : t->texts("images").value_or(std::vector<std::string>{}))
            p.panelImages.push_back(ImageSource{inputFile(c, *t, "images", extra), "", ""});

        for (TableReader& b : t->tables("background_bitmaps")) {
            BackgroundImage bg;
            std::optional<std::string> file = b.text("file");
            if (!file) b.fail("", "a background bitmap needs a file");
            bg.image.path = inputFile(c, b, "file", *file);
            bg.image.place = placeText(c.file, b.line(), b.path());
            if (std::optional<std::vector<int64_t>> size = b.integers("screen", 2)) {
                if ((*size)[0] <= 0 || (*size)[1] <= 0) b.fail("screen", "a screen size is positive");
                bg.width = uint32_t((*size)[0]);
                bg.height = uint32_t((*size)[1]);
            }
            b.finish();
            p.backgrounds.push_back(bg);
        }
        if (std::optional<TableReader> pages = t->table("pages")) {
            for (const std::string& name : pages->keys()) {
                if (std::find(PAGE_NAMES.begin(), PAGE_NAMES.end(), name) == PAGE_NAMES.end())
                    pages->fail(name, "unknown page \"" + name + "\"");
                overrides.emplace_back(name, PageLayoutSpec());
            }
            // The overrides are read below, once the default layouts exist.
            for (auto& o : overrides) {
                int type = int(std::find(PAGE_NAMES.begin(), PAGE_NAMES.end(), o.first) - PAGE_NAMES.begin());
                // Each override starts from the complete default layout, computed with the final
                // sizes, so it can later replace the default as a whole.
                o.second = defaultLayout(type, a.wizardWidth, a.wizardHeight, a.buttonBarHeight);
                TableReader lt = *pages->table(o.first);
                layoutOverride(lt, o.second, int(p.panelImages.size()));
            }
            pages->finish();
        }
    }
    if (silent) a.flags |= appearance::FLAG_SILENT;
    // Computed after the width and bar height have been read, so the default buttons fit a resized
    // wizard. A "buttons" list in the project replaces them all.
    std::vector<ControlSpec> buttons = defaultButtons(a.wizardWidth, a.buttonBarHeight);
    a.buttons = t ? controlList(*t, "buttons", buttons) : buttons;
    if (t) t->finish();

    // Layouts are added in the order of the type numbers, and pages without a table of their own
    // get the plain default.
    for (int type = 0; type < int(PAGE_NAMES.size()); ++type) {
        PageLayoutSpec l = defaultLayout(type, a.wizardWidth, a.wizardHeight, a.buttonBarHeight);
        for (auto& o : overrides)
            if (o.first == PAGE_NAMES[size_t(type)]) l = o.second;
        a.layouts.emplace_back(type, l);
    }
    // A built-in image set to "none" leaves its number empty; the layouts then draw nothing there.
    for (ImageSource& img : p.panelImages)
        if (img.builtin == "none") img = ImageSource{"", "", img.place};
}

// ---- files ----------------------------------------------------------------------

FileRule readFileRule(const Context& c, TableReader& t, bool folder, const std::vector<LanguagePlan>& languages,
                      uint8_t method, int level) {
    // Reads both kinds of entry. A folder uses only a path and the shared keys at the end, so file
    // keys such as "source" stay unread in it and finish() reports them. The flags word collects
    // three things: named bits, the Windows versions from bit 13, and the run event from bit 24.
    FileRule r;
    r.place = placeText(c.file, t.line(), t.path());
    r.folder = folder;
    if (folder) {
        std::optional<std::string> path = t.text("path");
        if (!path || path->empty()) t.fail("", "a folder needs a path");
        // Slashes are converted first, so the loop below has only backslashes to strip: "data/" is
        // stored as "data".
        std::string p = packagePath(t, "path", toAnsi(t, "path", *path));
        while (!p.empty() && p.back() == '\\') p.pop_back();
        r.destination = p;
        r.flags = ITEM_FOLDER;
    } else {
        std::optional<std::string> source = t.text("source");
        if (!source || source->empty()) t.fail("", "a file entry needs a source (a path or a glob)");
        // The pattern and its base are only recorded as written; unlike other input paths, they
        // are neither resolved nor checked for existence here.
        r.pattern = *source;
        if (std::optional<std::string> base = t.text("base")) r.base = *base;
        r.destination = packagePath(t, "destination", ansiText(t, "destination"));
        while (!r.destination.empty() && r.destination.back() == '\\') r.destination.pop_back();
        for (const std::string& name : t.texts("flags").value_or(std::vector<std::string>{})) {
            const FlagName* f = nullptr;
            for (const FlagName& fn : ITEM_FLAGS)
                if (name == fn.name) f = &fn;
            if (!f) {
                std::string known;
                for (const FlagName& fn : ITEM_FLAGS) known += (known.empty() ? "" : ", ") + std::string(fn.name);
                t.fail("flags", "unknown flag \"" + name + "\" (known: " + known + ")");
            }
            r.flags |= f->bit;
        }
        // Decides the matter alone: times are set unless the key says false, and false also clears
        // a "set-times" listed among the flags.
        if (t.boolean("set_times").value_or(true)) r.flags |= ITEM_SET_TIMES;
        else r.flags &= ~uint32_t(ITEM_SET_TIMES);
        r.flags |= uint32_t(t.choice("run", RUN_NAMES).value_or(0)) << 24;
        r.runArguments = ansiText(t, "run_arguments");
        std::optional<int> m = t.choice("compression", {"zlib", "bzip2"});
        // The choice counts from 0 and the stored method from 1, so "bzip2", position 1, gives 2.
        // Without the key the entry takes the method of [compression], and likewise its level.
        r.method = m ? uint8_t(*m + 1) : method;
        r.level = int(t.integer("level", 1, 9).value_or(level));
        r.group = shortcut(t, "shortcut", true);
        r.desktop = shortcut(t, "desktop_shortcut", false);
    }
    std::optional<int> kind = t.choice("kind", KIND_NAMES);
    r.kind = kind ? uint32_t(*kind) : DEST_INSTALL_PATH;
    if (kind && KIND_NAMES[size_t(*kind)].empty()) t.fail("kind", "unknown kind");
    if (r.kind == DEST_CUSTOM) {
        std::optional<std::string> f = t.text("folder");
        if (!f || f->empty()) t.fail("kind", "kind \"custom\" needs a folder");
        r.customFolder = packagePath(t, "folder", toAnsi(t, "folder", *f));
    }
    // Six bits, all set when the key is absent. Shifted by 13, the full value 63 becomes 0x7E000.
    int64_t versions = t.integer("windows_versions", 0, 63).value_or(63);
    r.flags |= uint32_t(versions) << 13;
    // The checks across keys wait until flags, run event and kind are all known. An absent kind
    // means the installation folder, so "shared" without a kind is refused as well.
    if ((r.flags & ITEM_SHARED) && r.kind == DEST_INSTALL_PATH)
        t.fail("flags", "\"shared\" counts only files outside the installation folder (kind other than \"install\")");
    if ((r.flags & (ITEM_DOCUMENT | ITEM_WAIT | ITEM_AFTER_RESTART)) && !(r.flags & ITEM_RUN_EVENT))
        t.fail("flags", "document, wait and after-restart need a run event (run = ...)");
    r.languages = languageFilter(t, languages);
    t.finish();
    return r;
}

// The uninstaller's place below the destination: components the log reader accepts.
bool validPlace(const std::string& place) {
    size_t start = 0;
    for (size_t i = 0; i <= place.size(); ++i) {
        if (i < place.size() && place[i] != '\\') continue;
        std::string part = place.substr(start, i - start);
        if (!validLogName(LogText{part.data(), uint16_t(part.size())})) return false;
        start = i + 1;
    }
    return !place.empty();
}

// The texts are known by position alone, so the project must give all of them, in the order of
// defaultUninstallerTexts. They arrive in UTF-8 and are measured after conversion; 65535 is the
// largest length that fits 16 bits.
std::vector<std::string> uninstallerTexts(TableReader& t, const std::string& key, const std::vector<std::string>& texts) {
    if (texts.size() != size_t(LOG_TEXT_COUNT)) t.fail(key, "the uninstaller takes exactly 15 texts", EXIT_LIMIT);
    std::vector<std::string> out;
    for (const std::string& text : texts) {
        out.push_back(toAnsi(t, key, text));
        if (out.back().size() > 0xFFFF) t.fail(key, "an uninstaller text holds at most 65535 bytes", EXIT_LIMIT);
    }
    return out;
}

// Takes the product name in UTF-8, because uninstallerTexts converts the finished sentences. The
// list must keep 15 entries in this order, or that function refuses it.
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

}  // namespace

// Sections are read in the order they depend on each other: the product name feeds the defaults,
// languages must exist before entries can be limited to them, and the option bits wait for the
// files. Each table ends with finish(), after all its keys have been read, so that leftover keys
// are reported. The first problem ends the reading with an error.
Project readProject(const std::string& path) {
    Context c;
    c.file = path;
    std::error_code ec;
    if (!fs::is_regular_file(fs::u8path(path), ec)) throw ToolError(EXIT_INPUT, path + ": project file not found");
    // Made absolute, so that paths built from it no longer depend on the current directory.
    c.folder = fs::absolute(fs::u8path(path)).parent_path();

    toml::table root;
    try {
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        // Turns the parser's exception into the tool's own error, with file and line in the same
        // form as other messages.
        throw ToolError(EXIT_SYNTAX, placeText(path, int(e.source().begin.line), "") + ": " + std::string(e.description()));
    }
    TableReader top(root, "", &c.file);
    Project p;
    p.file = path;
    p.folder = c.folder.string();

    // [product]
    std::optional<TableReader> product = top.table("product");
    if (!product) top.fail("", "the project needs a [product] table with a name", EXIT_PROJECT);
    std::optional<std::string> productName = product->text("name");
    if (!productName || productName->empty()) product->fail("", "the product needs a name");
    // The name is kept in two forms. UTF-8 goes into texts that are converted later; the converted
    // form goes straight into package fields. Mixing them up would convert a name twice or not at
    // all.
    std::string productUtf8 = *productName;
    std::string productAnsi = toAnsi(*product, "name", productUtf8);
    if (productAnsi.size() > 200) product->fail("name", "a product name holds at most 200 characters", EXIT_LIMIT);
    std::string titleUtf8 = product->text("title").value_or(productUtf8 + " Setup");
    p.title = toAnsi(*product, "title", titleUtf8);
    // For a product called Demo the default is #Program Files#\Demo. It passes through packagePath
    // like a given path, so its length is checked too.
    std::string defaultDir = packagePath(*product, "default_directory",
                                         ansiText(*product, "default_directory", "#Program Files#\\" + productAnsi));
    product->finish();

    // [build]
    if (std::optional<TableReader> build = top.table("build")) {
        if (std::optional<std::string> out = build->text("output")) p.output = resolvePath(c, *out);
        if (std::optional<std::string> rt = build->text("runtime")) p.runtime = inputFile(c, *build, "runtime", *rt);
        p.volumeSize = uint64_t(build->integer("volume_size", 0, 0xFFFFFFFFll).value_or(0));
        // Zero, also the value without the key, skips this check; sizes from 1 to 65535 are
        // refused.
        if (p.volumeSize && p.volumeSize < 65536) build->fail("volume_size", "a volume holds at least 65536 bytes", EXIT_LIMIT);
        build->finish();
    }

    // [compression]
    uint8_t method = STREAM_ZLIB;
    int level = 9;
    if (std::optional<TableReader> comp = top.table("compression")) {
        method = uint8_t(comp->choice("method", {"zlib", "bzip2"}).value_or(0) + 1);
        level = int(comp->integer("level", 1, 9).value_or(9));
        // Here "none" is one of the choices, so the position is already the stored number, without
        // the added 1 used for the method above.
        p.recordMethod = uint8_t(comp->choice("records", {"none", "zlib", "bzip2"}).value_or(1));
        p.blockSize = size_t(comp->integer("block_size", 65536, 64ll << 20).value_or(int64_t(p.blockSize)));
        comp->finish();
    }

    // [options] and [remember]: the language block's defaults.
    LanguageBlockSpec base;
    base.productName = productAnsi;
    base.defaultDirectory = defaultDir;
    std::vector<uint8_t> pages;
    bool silent = false;
    // Kept as optionals because an absent option is not the same as false. Several defaults depend
    // on sections read later, such as the files and the uninstaller, and are decided when the
    // option bits are built.
    std::optional<bool> changeDestination, partial, storeRegistry, storeIni, uninstallEntry, append, viewButton,
        launchBox, beforeFinish, titleInCaption;
    std::optional<TableReader> options = top.table("options");
    if (options) {
        changeDestination = options->boolean("change_destination");
        partial = options->boolean("partial_space_check");
        storeRegistry = options->boolean("store_in_registry");
        storeIni = options->boolean("store_in_ini");
        uninstallEntry = options->boolean("uninstall_entry");
        append = options->boolean("append_to_uninstaller");
        viewButton = options->boolean("view_button");
        launchBox = options->boolean("launch_checkbox");
        beforeFinish = options->boolean("install_before_finish");
        titleInCaption = options->boolean("page_title_in_caption");
        silent = options->boolean("silent").value_or(false);
        pages = pageList(*options, "pages");
        options->finish();
    }
    if (std::optional<TableReader> remember = top.table("remember")) {
        // Without the key the root is position 1 of ROOT_NAMES, HKCU.
        base.rootKeyIndex = uint32_t(remember->choice("registry_root", ROOT_NAMES).value_or(1));
        base.registryKey = packagePath(*remember, "registry_key", ansiText(*remember, "registry_key"));
        base.registryValue = ansiText(*remember, "registry_value");
        base.iniFile = packagePath(*remember, "ini_file", ansiText(*remember, "ini_file"));
        base.iniSection = ansiText(*remember, "ini_section");
        base.iniKey = ansiText(*remember, "ini_key");
        // Either all three INI keys are given or none. The registry pair is looser: a key may
        // stand without a value, but not a value without a key.
        bool ini = !base.iniFile.empty() || !base.iniSection.empty() || !base.iniKey.empty();
        if (ini && (base.iniFile.empty() || base.iniSection.empty() || base.iniKey.empty()))
            remember->fail("", "an INI place needs ini_file, ini_section and ini_key together");
        if (!base.registryValue.empty() && base.registryKey.empty())
            remember->fail("registry_value", "a registry value needs a registry_key");
        remember->finish();
    }

    // [appearance], [title]
    readAppearance(c, top.table("appearance"), p, silent);
    p.titleStyle.shadowColour = 0;
    p.titleStyle.titleColour = 0x00FFFFFF;
    if (std::optional<TableReader> title = top.table("title")) {
        // A text given here replaces the title taken from [product]. Only a text that is not empty
        // also sets writeTitle; an empty one leaves the installer without a title.
        if (std::optional<std::string> text = title->text("text")) {
            p.title = toAnsi(*title, "text", *text);
            p.writeTitle = !p.title.empty();
        }
        p.titleStyle.shadowColour = colour(*title, "shadow_colour", p.titleStyle.shadowColour);
        p.titleStyle.titleColour = colour(*title, "colour", p.titleStyle.titleColour);
        p.titleStyle.rightAligned = title->boolean("right_aligned").value_or(false) ? 1 : 0;
        p.titleStyle.titleFont = fontFrom(*title, "font", "Arial", 50, 900, true);
        title->finish();
    }
    // Checked once, after both places that can set the title.
    if (p.title.size() > 500) top.fail("title", "an installer title holds at most 500 characters", EXIT_LIMIT);

    // [uninstaller]
    UninstallerPlan& u = p.uninstaller;
    std::vector<std::string> projectTexts;
    // The table stays open until much later: its registry removals can name languages, which are
    // not read yet, so its finish() has to wait as well.
    std::optional<TableReader> un = top.table("uninstaller");
    if (un) {
        u.present = un->boolean("enabled").value_or(true);
        // An uninstaller that the project asks for by this table is marked as required. Without
        // the table, both fields keep the plan's initial values.
        u.required = u.present;
        u.place = placeText(c.file, un->line(), "uninstaller");
        if (std::optional<std::string> exe = un->text("executable")) u.executable = inputFile(c, *un, "executable", *exe);
        u.fileName = packagePath(*un, "name", ansiText(*un, "name", u.fileName));
        if (!validPlace(u.fileName)) un->fail("name", "the uninstaller's name is a path below the destination, without \"..\\\" or a drive");
        u.group = shortcut(*un, "shortcut", true);
        u.removeUninstallKey = un->boolean("remove_uninstall_key").value_or(true);
        u.removeRememberedFolder = un->boolean("remove_remembered_folder").value_or(true);
        if (std::optional<std::vector<std::string>> texts = un->texts("texts"))
            projectTexts = uninstallerTexts(*un, "texts", *texts);
    }

    // [[language]]
    std::vector<TableReader> langTables = top.tables("language");
    if (langTables.size() > size_t(MAX_LANGUAGES)) top.fail("language", "at most 16 languages", EXIT_LIMIT);
    static const toml::table noLanguages;
    // With no language given, one empty table stands in, so the loop below still runs and builds a
    // language from defaults alone. The table is static and outlives the reader made on it.
    if (langTables.empty()) langTables.emplace_back(noLanguages, "language[0]", &c.file);
    bool anyOnRequestDocument = false, anyOnRequestProgram = false;
    for (size_t li = 0; li < langTables.size(); ++li) {
        TableReader& lt = langTables[li];
        LanguagePlan ls;
        ls.place = placeText(c.file, lt.line(), lt.path());
        ls.block = base;
        // The first language is called "English" by default and the second "Language 1", as the
        // number is the position counted from 0. Names must differ, because languageFilter finds
        // languages by name.
        ls.block.languageName = ansiText(lt, "name", li == 0 ? "English" : "Language " + std::to_string(li));
        for (size_t k = 0; k < li; ++k)
            if (p.languages[k].block.languageName == ls.block.languageName)
                lt.fail("name", "two languages are named \"" + ls.block.languageName + "\"");
        std::string langProduct = lt.text("product_name").value_or(productUtf8);
        ls.block.productName = toAnsi(lt, "product_name", langProduct);
        ls.block.defaultDirectory = packagePath(lt, "default_directory",
                                                ansiText(lt, "default_directory", ls.block.defaultDirectory));
        // What ${title} stands for starts from the title in [product]; a text in the [title] table
        // changes only the installer's own title.
        std::string langTitle = titleUtf8;
        if (std::optional<std::string> tt = lt.text("title")) langTitle = *tt;

        std::vector<std::vector<std::string>> groups = defaultCatalogue();
        std::optional<std::string> licence = lt.text("licence_file");
        std::optional<std::string> information = lt.text("information_file");
        // The files go in before the single texts, so an override of the same slot in the texts
        // table wins.
        if (licence) groups[GROUP_LICENCE][PAGE_LONG_TEXT] = readTextFile(c, lt, "licence_file", *licence);
        if (information) groups[GROUP_INFORMATION][PAGE_LONG_TEXT] = readTextFile(c, lt, "information_file", *information);
        readTextOverrides(c, lt, groups);

        std::vector<uint8_t> order = pageList(lt, "pages");
        if (order.empty()) order = pages;
        // When neither the language nor [options] gives an order, the information and licence
        // pages appear only if they have text. With a licence alone the order is 0, 2, 3, 4, 5, 6.
        if (order.empty()) {
            order.push_back(0);
            if (!groups[GROUP_INFORMATION][PAGE_LONG_TEXT].empty()) order.push_back(1);
            if (!groups[GROUP_LICENCE][PAGE_LONG_TEXT].empty()) order.push_back(2);
            for (uint8_t page : {3, 4, 5, 6}) order.push_back(page);
        }
        ls.block.pageOrder = order;
        finishTexts(lt, groups, langProduct, langTitle);
        ls.block.groups = groups;
        // The language's own texts come first, then those of the [uninstaller] table, then the
        // built-in ones with this language's product name.
        if (std::optional<std::vector<std::string>> texts = lt.texts("uninstaller_texts"))
            ls.uninstallerTexts = uninstallerTexts(lt, "uninstaller_texts", *texts);
        else if (!projectTexts.empty())
            ls.uninstallerTexts = projectTexts;
        else
            ls.uninstallerTexts = uninstallerTexts(lt, "product_name", defaultUninstallerTexts(langProduct));
        lt.finish();
        p.languages.push_back(ls);
    }

    // [[files]], [[folders]]
    for (TableReader& t : top.tables("files")) p.files.push_back(readFileRule(c, t, false, p.languages, method, level));
    // Folders go behind the files in the same list, so later steps treat both alike.
    for (TableReader& t : top.tables("folders")) p.files.push_back(readFileRule(c, t, true, p.languages, method, level));
    // Remembers whether something can be started on request, separately for documents and
    // programs. The first turns on the view button by default, the second the launch checkbox.
    for (const FileRule& r : p.files) {
        uint32_t run = r.flags & ITEM_RUN_EVENT;
        if (run == RUN_ON_REQUEST && (r.flags & ITEM_DOCUMENT)) anyOnRequestDocument = true;
        if (run == RUN_ON_REQUEST && !(r.flags & ITEM_DOCUMENT)) anyOnRequestProgram = true;
    }

    if (un) {
        for (TableReader& r : un->tables("remove_registry")) {
            RegistryRemoval rr;
            rr.rootHandle = ROOT_HANDLES[r.choice("root", ROOT_NAMES).value_or(1)];
            std::optional<std::string> key = r.text("key");
            if (!key || key->empty()) r.fail("", "a registry removal needs a key");
            rr.key = toAnsi(r, "key", *key);
            // Both conditions have to hold before a key is accepted: its form must suit the chosen
            // root, and it must be shorter than the log's capacity.
            if (!validRegistryKey(rr.rootHandle, LogText{rr.key.data(), uint16_t(rr.key.size())}, true) ||
                rr.key.size() >= LOG_KEY_CAPACITY)
                r.fail("key", "the uninstaller removes keys of at least two levels (one under HKCR), never a key "
                              "the system shares such as Software\\Microsoft, and without empty levels");
            rr.languages = languageFilter(r, p.languages);
            r.finish();
            u.removals.push_back(rr);
        }
        un->finish();
    }

    // Option bits, with defaults that follow from the rest of the project.
    for (LanguagePlan& ls : p.languages) {
        uint8_t o = 0;
        if (changeDestination.value_or(true)) o |= OPTION_CHANGE_DESTINATION;
        if (partial.value_or(false)) o |= OPTION_PARTIAL_SPACE_CHECK;
        if (storeRegistry.value_or(!ls.block.registryKey.empty())) o |= OPTION_STORE_REGISTRY;
        if (storeIni.value_or(!ls.block.iniFile.empty())) o |= OPTION_STORE_INI;
        if (append.value_or(false)) o |= OPTION_APPEND_UNINSTALLER;
        if (uninstallEntry.value_or(u.present)) o |= OPTION_UNINSTALL_ENTRY;
        u.entryDefaulted = !uninstallEntry.has_value();
        if (viewButton.value_or(anyOnRequestDocument)) o |= OPTION_VIEW_BUTTON;
        if (launchBox.value_or(anyOnRequestProgram)) o |= OPTION_LAUNCH_CHECKBOX;
        ls.block.options = o;
        ls.block.wizardOptions = (beforeFinish.value_or(false) ? INSTALL_BEFORE_FINISH : 0) |
                                 (titleInCaption.value_or(false) ? PAGE_TITLE_IN_CAPTION : 0);
        // Reached only when the option was set to true by hand, since the default is off without a
        // key.
        if ((o & OPTION_STORE_REGISTRY) && ls.block.registryKey.empty())
            top.fail("options", "store_in_registry needs remember.registry_key");
        if ((o & OPTION_STORE_INI) && ls.block.iniFile.empty())
            top.fail("options", "store_in_ini needs remember.ini_file, ini_section and ini_key");
    }

    // [preview]
    if (std::optional<TableReader> pv = top.table("preview")) {
        std::vector<std::string> names = PAGE_NAMES;
        int page = pv->choice("page", names).value_or(0);
        // At least one language always exists here, so the upper bound is never below 0. Languages
        // are counted from 0.
        int64_t language = pv->integer("language", 0, int64_t(p.languages.size()) - 1).value_or(0);
        p.preview = std::make_pair(uint16_t(page), uint16_t(language));
        pv->finish();
    }
    // Comes last because a section not read by then counts as unknown.
    top.finish();
    return p;
}

// Also accepts numbers beyond the table, so values from elsewhere can be shown: 8 gives "custom"
// and 12 gives "flat (12)".
std::string destinationKindName(uint32_t kind) {
    return kind < KIND_NAMES.size() && !KIND_NAMES[kind].empty() ? KIND_NAMES[kind] : "flat (" + std::to_string(kind) + ")";
}

// Undoes the packing of readFileRule. A run event outside the known names is shown as a number, so
// 3 gives "run-at-exit" and 7 gives "run-7". No entry is added when the run event or the versions
// are zero.
std::vector<std::string> itemFlagNames(uint32_t flags) {
    std::vector<std::string> out;
    for (const FlagName& f : ITEM_FLAGS)
        if (flags & f.bit) out.push_back(f.name);
    if (flags & ITEM_FONT_PRESENT) out.push_back("font-present");
    if (flags & ITEM_FOLDER) out.push_back("folder");
    uint32_t run = (flags & ITEM_RUN_EVENT) >> 24;
    if (run) out.push_back("run-" + (run < RUN_NAMES.size() ? RUN_NAMES[run] : std::to_string(run)));
    if (flags & ITEM_WINDOWS_VERSIONS) out.push_back("windows-versions-" + std::to_string((flags & ITEM_WINDOWS_VERSIONS) >> 13));
    return out;
}

// The position in the list is the bit number, so the order must follow the OPTION_ bits: 0x06
// gives "change-destination" and "store-in-registry".
std::vector<std::string> languageOptionNames(uint8_t options) {
    static const char* names[8] = {"partial-space-check", "change-destination", "store-in-registry", "store-in-ini",
                                   "append-to-uninstaller", "uninstall-entry", "view-button", "launch-checkbox"};
    std::vector<std::string> out;
    for (int i = 0; i < 8; ++i)
        if (options & (1 << i)) out.push_back(names[i]);
    return out;
}

// The bits have gaps, so each name carries its own mask. 0x4104 gives "gradient", "centre-x" and
// "silent"; bits without a name are passed over.
std::vector<std::string> appearanceFlagNames(uint32_t flags) {
    static const std::pair<uint32_t, const char*> names[] = {
        {0x2, "full-screen"}, {0x4, "gradient"}, {0x8, "maximised"}, {0x10, "overlapped"},
        {0x20, "stretch"}, {0x40, "tile"}, {0x100, "centre-x"}, {0x200, "right"},
        {0x1000, "centre-y"}, {0x2000, "bottom"}, {0x4000, "silent"}};
    std::vector<std::string> out;
    for (const auto& n : names)
        if (flags & n.first) out.push_back(n.second);
    return out;
}
