// Strict typed access to a toml++ table with error places.
#include "tool/project/toml_reader.h"

#include <algorithm>

#include "tool/defaults/ansi.h"
#include "tool/platform/errors.h"
#include "tool/project/project_keys.h"
#include "tool/defaults/names.h"

// Gives callers a checked view of one parsed table, and walks a whole project tree for misspelt
// keys. A lookup through a reader first tests the key against the key table, then notes it in
// used_, then checks the type of its value; a failure throws a ToolError naming file, line and key
// path. When a caller has read what it needs, finish compares the table with used_ and throws for
// a key left over. Nested readers keep their own used_, so each needs its own finish.
// checkProjectKeys works without readers and descends through subtables and arrays of tables by
// itself.
int nodeLine(const toml::node& node) { return int(node.source().begin.line); }

// Keeps pointers to the table and the file name, so both must outlive this reader and the nested
// readers made from it.
TableReader::TableReader(const toml::table& table, std::string path, const std::string* file)
    : table_(&table), path_(std::move(path)), file_(file) {}

int TableReader::line() const { return nodeLine(*table_); }

std::string TableReader::keyPath(const std::string& key) const {
    // An empty key stands for the table itself. With path "uninstaller", key "name" gives
    // "uninstaller.name"; at the root, where the path is empty, it gives plain "name".
    if (key.empty()) return path_;
    return path_.empty() ? key : path_ + "." + key;
}

// A reader asking for a key the key table lacks is pavo's own fault: the
// schema, built from the table, would not know the key either.
void TableReader::known(const std::string& key) const {
    if (!knownProjectKey(path_, key))
        throw ToolError(EXIT_INTERNAL, keyPath(key) + ": this key is missing from pavo's key table; this is a fault of pavo");
}

bool TableReader::has(const std::string& key) const {
    // Tests the key without noting it in used_, so a key that is only tested here still counts as
    // unknown in finish.
    known(key);
    return table_->contains(key);
}

const toml::node* TableReader::node(const std::string& key) {
    known(key);
    const toml::node* n = table_->get(key);
    // Noted before the caller checks the type. Reading a key twice adds it twice, which does no
    // harm because finish only searches the list.
    if (n) used_.push_back(key);
    return n;
}

void TableReader::fail(const std::string& key, const std::string& message, int code) const {
    // Looks in the table directly, so reporting a fault neither checks nor notes the key. With an
    // empty or absent key the message falls back to the line of the table.
    const toml::node* n = key.empty() ? nullptr : table_->get(key);
    // Messages quote values in the package's code page beside the project's own text.
    throw ToolError(code, placeText(*file_, n ? nodeLine(*n) : line(), keyPath(key)) + ": " + mixedToUtf8(message));
}

// Takes the node from the caller, so a bad array element is reported on its own line and not on
// the line where the array starts.
void TableReader::failAt(const toml::node& node, const std::string& key, const std::string& message,
                         int code) const {
    throw ToolError(code, placeText(*file_, nodeLine(node), keyPath(key)) + ": " + mixedToUtf8(message));
}

std::optional<std::string> TableReader::text(const std::string& key) {
    const toml::node* n = node(key);
    if (!n) return std::nullopt;
    if (!n->is_string()) failAt(*n, key, "must be a string");
    return n->as_string()->get();
}

std::optional<int64_t> TableReader::integer(const std::string& key, int64_t min, int64_t max) {
    const toml::node* n = node(key);
    if (!n) return std::nullopt;
    if (!n->is_integer()) failAt(*n, key, "must be an integer");
    int64_t v = n->as_integer()->get();
    // Both bounds are allowed values. The test is made on the full 64 bits, so a caller may narrow
    // the result to any type that holds min to max.
    if (v < min || v > max)
        failAt(*n, key, "must lie between " + std::to_string(min) + " and " + std::to_string(max));
    return v;
}

std::optional<bool> TableReader::boolean(const std::string& key) {
    const toml::node* n = node(key);
    if (!n) return std::nullopt;
    if (!n->is_boolean()) failAt(*n, key, "must be true or false");
    return n->as_boolean()->get();
}

std::optional<std::vector<std::string>> TableReader::texts(const std::string& key) {
    const toml::node* n = node(key);
    if (!n) return std::nullopt;
    std::vector<std::string> out;
    // A lone string becomes a list of one. An empty array gives an empty list, while an absent key
    // gives nullopt.
    if (n->is_string()) {
        out.push_back(n->as_string()->get());
        return out;
    }
    if (!n->is_array()) failAt(*n, key, "must be a string or an array of strings");
    for (const toml::node& e : *n->as_array()) {
        if (!e.is_string()) failAt(e, key, "must be an array of strings");
        out.push_back(e.as_string()->get());
    }
    return out;
}

std::optional<std::vector<int64_t>> TableReader::integers(const std::string& key, size_t count) {
    const toml::node* n = node(key);
    if (!n) return std::nullopt;
    const toml::array* a = n->as_array();
    // as_array gives null for a value of another type, so a wrong type and a wrong length share
    // one message.
    if (!a || a->size() != count)
        failAt(*n, key, "must be an array of " + std::to_string(count) + " integers");
    std::vector<int64_t> out;
    for (const toml::node& e : *a) {
        if (!e.is_integer()) failAt(e, key, "must be an array of " + std::to_string(count) + " integers");
        int64_t v = e.as_integer()->get();
        // The values stay int64_t but are known to fit 32 bits, so callers can narrow them without
        // loss.
        if (v < INT32_MIN || v > INT32_MAX) failAt(e, key, "value out of the 32-bit range");
        out.push_back(v);
    }
    return out;
}

std::optional<TableReader> TableReader::table(const std::string& key) {
    const toml::node* n = node(key);
    if (!n) return std::nullopt;
    if (!n->is_table()) failAt(*n, key, "must be a table");
    // Only the key of the subtable is noted here. The keys inside it are checked when the caller
    // calls finish on the returned reader.
    return TableReader(*n->as_table(), keyPath(key), file_);
}

std::vector<TableReader> TableReader::tables(const std::string& key) {
    std::vector<TableReader> out;
    const toml::node* n = node(key);
    if (!n) return out;
    // One plain table is accepted as a list of one and keeps its path without an index; array
    // elements get zero-based paths such as "language[0]" and "language[1]".
    if (n->is_table()) {
        out.emplace_back(*n->as_table(), keyPath(key), file_);
        return out;
    }
    if (!n->is_array()) failAt(*n, key, "must be an array of tables");
    size_t i = 0;
    for (const toml::node& e : *n->as_array()) {
        if (!e.is_table()) failAt(e, key, "must be an array of tables");
        out.emplace_back(*e.as_table(), keyPath(key) + "[" + std::to_string(i++) + "]", file_);
    }
    return out;
}

std::optional<int> TableReader::choice(const std::string& key, const std::vector<std::string>& names) {
    std::optional<std::string> v = text(key);
    if (!v) return std::nullopt;
    // The comparison is exact, including case. With names "", "a", "b", the text "b" returns 2, so
    // the order of names is part of the caller's contract.
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && names[i] == *v) return int(i);   // an empty name is a value without one
    fail(key, "unknown value \"" + *v + "\" (one of: " + nameList(names) + ")" + didYouMean(*v, names));
}

std::vector<std::string> TableReader::keys() const {
    std::vector<std::pair<int, std::string>> ordered;
    // A toml++ table iterates by key name, so the line is stored first in the pair to sort by it.
    // Keys on the same line end up in name order.
    for (auto&& [k, v] : *table_) ordered.emplace_back(nodeLine(v), std::string(k.str()));
    std::stable_sort(ordered.begin(), ordered.end());
    std::vector<std::string> out;
    for (auto& e : ordered) out.push_back(e.second);
    return out;
}

void TableReader::finish() const {
    // The first unknown key in file order, so the message points at the top-most fault.
    int bestLine = 0;
    std::string best;
    for (auto&& [k, v] : *table_) {
        std::string name(k.str());
        if (std::find(used_.begin(), used_.end(), name) != used_.end()) continue;
        int at = int(k.source().begin.line);
        // The table is not walked in file order, so every leftover key is compared and the lowest
        // line kept; on a tie the key met first stays.
        if (best.empty() || at < bestLine) { best = name; bestLine = at; }
    }
    if (!best.empty())
        throw ToolError(EXIT_PROJECT, placeText(*file_, bestLine, keyPath(best)) + ": unknown key" +
                                          didYouMean(best, projectKeysOf(path_)));
}

namespace {

// An empty key means that nothing has been found yet; path is the full path of the key and table
// the path of the table holding it.
struct UnknownKey { int line = 0; std::string path, key, table; };

// All levels of the recursion share `first`, which is replaced only by a key on a lower line, so
// the result does not depend on the order of the walk.
void findUnknownKey(const toml::table& t, const std::string& path, UnknownKey& first) {
    for (auto&& [k, v] : t) {
        std::string name(k.str());
        std::string here = path.empty() ? name : path + "." + name;
        if (!knownProjectKey(path, name)) {
            int at = int(k.source().begin.line);
            if (first.key.empty() || at < first.line) first = UnknownKey{at, here, name, path};
            // What lies below an unknown key is not searched, since the key itself is already the
            // fault to report.
            continue;
        }
        if (const toml::table* sub = v.as_table()) findUnknownKey(*sub, here, first);
        if (const toml::array* a = v.as_array()) {
            size_t i = 0;
            for (const toml::node& e : *a) {
                // The index counts elements that are not tables too, and the path has the same
                // form as in TableReader::tables, since knownProjectKey is asked with both.
                if (const toml::table* sub = e.as_table()) findUnknownKey(*sub, here + "[" + std::to_string(i) + "]", first);
                ++i;
            }
        }
    }
}

}  // namespace

void checkProjectKeys(const toml::table& root, const std::string& file) {
    UnknownKey first;
    findUnknownKey(root, "", first);
    if (first.key.empty()) return;
    // Suggestions come from the keys of the table where the misspelt key stood, not from the whole
    // file.
    throw ToolError(EXIT_PROJECT, placeText(file, first.line, first.path) + ": unknown key" +
                                      didYouMean(first.key, projectKeysOf(first.table)));
}
