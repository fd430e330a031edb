// A language's texts: overrides by group and slot, placeholders, the code
// page, and the checks of the texts the runtime formats; and page lists.
#include <algorithm>

#include "format/records.h"
#include "tool/defaults/ansi.h"
#include "tool/platform/errors.h"
#include "tool/defaults/names.h"
#include "tool/project/project_parts.h"

namespace {

// Checks a text that the runtime formats: only "%%" and at most one of its own conversion.
void checkFormat(const TableReader& t, const std::string& key, int group, int index, const std::string& text) {
    // Runs on the text after placeholders and conversion. Slots without a conversion are not
    // formatted, so any '%' is allowed in them. Where the conversion is 's', "100%% of %s" passes,
    // while "50% done" fails because a space follows the '%'.
    char conversion = textSlotRule(group, index).conversion;
    if (!conversion) return;
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // A '%' at the very end gives 0 here, which can never equal the conversion, so it is
        // refused like any other stray percent sign.
        char next = i + 1 < text.size() ? text[i + 1] : 0;
        if (next == '%') { ++i; continue; }
        if (next != conversion)
            t.fail(key, std::string("this text is formatted with one %") + conversion +
                            "; write a literal percent sign as %%", EXIT_LIMIT);
        // The runtime supplies one value; a second conversion would have none to print.
        if (++count > 1) t.fail(key, std::string("this text takes at most one %") + conversion, EXIT_LIMIT);
        ++i;
    }
}

// Maps a key to its slot: first the names the group knows, then a plain number. The result is
// always below TEXT_GROUP_SLOTS[group], which readTextOverrides relies on when it indexes the
// slots.
int slotIndex(const TableReader& t, int group, const std::string& key) {
    // In the order of the BUTTON_ slots.
    static const std::vector<std::string> buttons = {"back", "next", "exit", "start", "ok", "cancel", "restart"};
    // Stays -1 until a name or number matches, so a name that belongs to another group, such as
    // "back" outside the buttons, ends as an unknown text.
    int index = -1;
    if (group <= GROUP_FINISH && key == "title") index = PAGE_TITLE;
    else if (group <= GROUP_FINISH && key == "subtitle") index = PAGE_SUBTITLE;
    else if (group == GROUP_BUTTONS) {
        auto it = std::find(buttons.begin(), buttons.end(), key);
        if (it != buttons.end()) index = int(it - buttons.begin());
    }
    // At most three digits, so stoi cannot overflow. Leading zeros are accepted: "007" is slot 7.
    if (index < 0 && !key.empty() && key.size() < 4 && std::all_of(key.begin(), key.end(), ::isdigit))
        index = std::stoi(key);
    if (index < 0) t.fail(key, "unknown text (use its number, or title / subtitle / a button name)");
    if (index >= TEXT_GROUP_SLOTS[group])
        t.fail(key, "group " + GROUP_NAMES[size_t(group)] + " has texts 0 to " +
                        std::to_string(TEXT_GROUP_SLOTS[group] - 1) + " only", EXIT_LIMIT);
    return index;
}

// One override: a string, or { file = "..." } read as text.
std::string overrideText(const ProjectContext& c, TableReader& g, const std::string& key) {
    // The key comes from the table's own list of keys, so the node exists.
    const toml::node* n = g.node(key);
    if (n->is_string()) return n->as_string()->get();
    if (!n->is_table()) g.failAt(*n, key, "a text is a string or { file = \"...\" }");
    // The inner table gets the full key path, so an error in it names the text it belongs to.
    TableReader ft(*n->as_table(), g.keyPath(key), &c.file);
    std::optional<std::string> file = ft.text("file");
    if (!file) ft.fail("", "a text is a string or { file = \"...\" }");
    std::string value = readTextFile(c, ft, "file", *file);
    ft.finish();
    return value;
}

}  // namespace

// Replaces single texts in the groups passed in and leaves all others alone. The new texts are
// still UTF-8 with their placeholders in place; finishTexts must follow. groups needs an entry for
// each name in GROUP_NAMES.
void readTextOverrides(const ProjectContext& c, TableReader& lang, std::vector<std::vector<std::string>>& groups) {
    std::optional<TableReader> texts = lang.table("texts");
    if (!texts) return;
    for (const std::string& groupName : texts->keys()) {
        auto it = std::find(GROUP_NAMES.begin(), GROUP_NAMES.end(), groupName);
        if (it == GROUP_NAMES.end()) continue;    // finish() reports it
        int group = int(it - GROUP_NAMES.begin());
        std::vector<std::string>& slots = groups[size_t(group)];
        TableReader g = *texts->table(groupName);
        // Only ever grows the group; slots added here stay empty unless a key fills them.
        if (slots.size() < size_t(TEXT_GROUP_SLOTS[group])) slots.resize(size_t(TEXT_GROUP_SLOTS[group]));
        for (const std::string& key : g.keys()) {
            int index = slotIndex(g, group, key);
            // When a slot is given twice, once by name and once by number, the one that comes
            // later in keys() wins.
            slots[size_t(index)] = overrideText(c, g, key);
        }
        g.finish();
    }
    texts->finish();
}

// Works in place and may run only once per language: it expects UTF-8 and leaves code page text
// behind, which a second pass would convert again. product and title must be UTF-8 as well.
void finishTexts(const TableReader& lang, std::vector<std::vector<std::string>>& groups, const std::string& product,
                 const std::string& title) {
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t i = 0; i < groups[g].size(); ++i) {
            std::string key = "texts." + GROUP_NAMES[g] + "." + std::to_string(i);
            TextSlotRule rule = textSlotRule(int(g), int(i));
            // In a formatted text a product called "100% Acme" goes in as "100%% Acme", so
            // checkFormat accepts it and the runtime prints a single '%'. Unformatted texts get
            // the name unchanged, as doubled signs would show there.
            std::string p = rule.conversion ? replaceAll(product, "%", "%%") : product;
            std::string t = rule.conversion ? replaceAll(title, "%", "%%") : title;
            std::string text = replaceAll(replaceAll(groups[g][i], "${product}", p), "${title}", t);
            std::string ansi, bad;
            if (!utf8ToCodePage(textCodePage(), text, ansi, bad)) lang.fail("", key + ": text holds " + bad, EXIT_LIMIT);
            checkFormat(lang, key, int(g), int(i), ansi);
            // Measured after replacement and conversion, since those bytes are what the buffer
            // must hold. A limit of 0 means none is set.
            if (rule.limit && ansi.size() > rule.limit)
                lang.fail("", key + ": text of " + std::to_string(ansi.size()) + " bytes; the runtime's buffer takes " +
                                  std::to_string(rule.limit), EXIT_LIMIT);
            groups[g][i] = ansi;
        }
    }
}

std::vector<uint8_t> pageList(TableReader& t, const std::string& key) {
    std::vector<uint8_t> out;
    std::optional<std::vector<std::string>> names = t.texts(key);
    // An empty result means the key is missing, and the default order applies. A list that is
    // present but empty is refused below, so the two cannot be confused.
    if (!names) return out;
    for (const std::string& n : *names) {
        std::string name = n == "license" ? "licence" : n;
        auto it = std::find(PAGE_NAMES.begin(), PAGE_NAMES.end(), name);
        if (it == PAGE_NAMES.end()) t.fail(key, "unknown page \"" + n + "\"");
        // The page's number is its position in PAGE_NAMES, and the order written in the project is
        // kept.
        out.push_back(uint8_t(it - PAGE_NAMES.begin()));
    }
    if (out.empty()) t.fail(key, "the wizard needs at least one page");
    if (out.size() > size_t(lang::MAX_PAGES)) t.fail(key, "at most 11 pages", EXIT_LIMIT);
    return out;
}
