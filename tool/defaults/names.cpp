// Name tables of the package's numbers.
#include "tool/defaults/names.h"

#include <algorithm>

#include "format/records.h"

// Turns the numbers stored in a package into words, and suggests the right word for a mistyped
// one. The plain string tables are indexed by the stored number, so an entry's position is its
// meaning and must not shift; the flag tables pair a name with its bit instead. namesOf reads a
// flag table for the three functions that list names, and itemFlagNames adds the fields that hold
// a number rather than a single flag. nearestName measures a word against a list with
// editDistance, and didYouMean wraps its answer for a message.
const std::vector<std::string> PAGE_NAMES = {"welcome", "information", "licence", "directory",
                                             "confirmation", "progress", "finish"};
// The first seven entries match PAGE_NAMES position by position; the groups that belong to no page
// follow.
const std::vector<std::string> GROUP_NAMES = {"welcome", "information", "licence", "directory", "confirmation",
                                              "progress", "finish", "messages", "buttons", "group9"};

// itemFlagNames lists names in this order. The names it adds by itself, such as "folder" and
// "font-present", are not in this table.
const std::vector<FlagName> ITEM_FLAGS = {
    {"measure-existing", ITEM_MEASURE_EXISTING}, {"check-version", ITEM_CHECK_VERSION},
    {"check-language", ITEM_CHECK_LANGUAGE},     {"set-times", ITEM_SET_TIMES},
    {"only-if-absent", ITEM_ONLY_IF_ABSENT},     {"not-copied", ITEM_NOT_COPIED},
    {"shared", ITEM_SHARED},                     {"screen-saver", ITEM_SCREEN_SAVER},
    {"self-register", ITEM_SELF_REGISTER},       {"common-desktop", ITEM_COMMON_DESKTOP},
    {"document", ITEM_DOCUMENT},                 {"wait", ITEM_WAIT},
    {"after-restart", ITEM_AFTER_RESTART},
};
const std::vector<std::string> RUN_NAMES = {"never", "at-end", "at-finish-page", "at-exit", "on-request"};
// The empty string at 6 holds its place, so that "temp" stays 7 and "custom" stays 8.
const std::vector<std::string> KIND_NAMES = {"install", "windows", "shared", "fonts", "flat",
                                             "desktop", "", "temp", "custom"};
const std::vector<std::string> ROOT_NAMES = {"HKCR", "HKCU", "HKLM", "HKU"};
// Index for index with ROOT_NAMES: 2 is HKLM and 0x80000002.
const uint32_t ROOT_HANDLES[4] = {0x80000000, 0x80000001, 0x80000002, 0x80000003};

std::string pageName(uint8_t page) {
    return page < PAGE_NAMES.size() ? PAGE_NAMES[page] : "page " + std::to_string(page);
}

std::string destinationKindName(uint32_t kind) {
    // Kind 6, whose name is empty, gives "flat (6)", as does a number past the table with its own
    // value. relativeTarget in extract.cpp depends on the text starting with "flat".
    return kind < KIND_NAMES.size() && !KIND_NAMES[kind].empty() ? KIND_NAMES[kind] : "flat (" + std::to_string(kind) + ")";
}

namespace {

const FlagName LANGUAGE_OPTIONS[] = {
    {"partial-space-check", OPTION_PARTIAL_SPACE_CHECK}, {"change-destination", OPTION_CHANGE_DESTINATION},
    {"store-in-registry", OPTION_STORE_REGISTRY},        {"store-in-ini", OPTION_STORE_INI},
    {"append-to-uninstaller", OPTION_APPEND_UNINSTALLER}, {"uninstall-entry", OPTION_UNINSTALL_ENTRY},
    {"view-button", OPTION_VIEW_BUTTON},                 {"launch-checkbox", OPTION_LAUNCH_CHECKBOX},
};
const FlagName APPEARANCE_FLAGS[] = {
    {"full-screen", appearance::FLAG_FULL_SCREEN}, {"gradient", appearance::FLAG_GRADIENT},
    {"maximised", appearance::FLAG_MAXIMISED},     {"overlapped", appearance::FLAG_OVERLAPPED},
    {"stretch", appearance::FLAG_STRETCH},         {"tile", appearance::FLAG_TILE},
    {"centre-x", appearance::FLAG_CENTRE_X},       {"right", appearance::FLAG_RIGHT},
    {"centre-y", appearance::FLAG_CENTRE_Y},       {"bottom", appearance::FLAG_BOTTOM},
    {"silent", appearance::FLAG_SILENT},           {"no-language-chooser", appearance::FLAG_NO_LANGUAGE_CHOOSER},
};

// A template because ITEM_FLAGS is a vector while the other two tables are arrays. Bits that no
// entry covers are left out without notice.
template <typename Table>
std::vector<std::string> namesOf(uint32_t flags, const Table& table) {
    std::vector<std::string> out;
    for (const FlagName& f : table)
        if (flags & f.bit) out.push_back(f.name);
    return out;
}

}  // namespace

std::vector<std::string> itemFlagNames(uint32_t flags) {
    std::vector<std::string> out = namesOf(flags, ITEM_FLAGS);
    if (flags & ITEM_FONT_PRESENT) out.push_back("font-present");
    if (flags & ITEM_FOLDER) out.push_back("folder");
    // The run event is a number kept from bit 24 up, not a flag: 2 prints "run-at-finish-page",
    // and a value past RUN_NAMES prints as the number. Zero means "never" and prints nothing.
    uint32_t run = (flags & ITEM_RUN_EVENT) >> 24;
    if (run) out.push_back("run-" + (run < RUN_NAMES.size() ? RUN_NAMES[run] : std::to_string(run)));
    if (flags & ITEM_WINDOWS_VERSIONS) out.push_back("windows-versions-" + std::to_string((flags & ITEM_WINDOWS_VERSIONS) >> 13));
    return out;
}

std::vector<std::string> languageOptionNames(uint8_t options) { return namesOf(options, LANGUAGE_OPTIONS); }

std::vector<std::string> appearanceFlagNames(uint32_t flags) { return namesOf(flags, APPEARANCE_FLAGS); }

namespace {

// Edits between two words, a swap of neighbours counting as one (so "nmae" is
// one from "name"); case is ignored.
size_t editDistance(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // d[i][j] is the distance between the first i letters of a and the first j of b, so row 0 and
    // column 0 are pure insertions or deletions and the last cell is the answer.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The last two letters of both prefixes are the same pair crossed over, so one swap on
            // top of the distance two letters back may be cheaper. For "nmae" and "name" the swap
            // costs 1 where two replacements would cost 2.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string nearestName(const std::string& word, const std::vector<std::string>& names) {
    // Short words allow one edit: two would turn "url" into almost anything.
    size_t limit = word.size() <= 4 ? 1 : 2;
    std::string best;
    // Starting one above the limit makes the comparison below enforce the limit as well; if no
    // name gets under it, `best` stays empty.
    size_t bestDistance = limit + 1;
    for (const std::string& n : names) {
        if (n.empty() || n == "*") continue;
        size_t d = editDistance(word, n);
        // Strictly less, so of two equally close names the earlier in the list wins.
        if (d < bestDistance) { best = n; bestDistance = d; }
    }
    return best;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& names) {
    std::string n = nearestName(word, names);
    return n.empty() ? "" : " (did you mean '" + n + "'?)";
}

std::string nameList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        if (!n.empty()) out += (out.empty() ? "" : ", ") + n;
    return out;
}
