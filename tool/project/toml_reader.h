// Strict reading of the project file: every key is looked up by name, and a key
// that no reader asked for is an error naming file, line and key.
#pragma once
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "tool/platform/errors.h"

class TableReader {
public:
    TableReader(const toml::table& table, std::string path, const std::string* file);

    const std::string& path() const { return path_; }
    const std::string& file() const { return *file_; }
    int line() const;
    std::string keyPath(const std::string& key) const;

    bool has(const std::string& key) const;
    // Typed getters mark the key as known; a value of the wrong type is an error.
    std::optional<std::string> text(const std::string& key);          // UTF-8, as written
    std::optional<int64_t> integer(const std::string& key, int64_t min, int64_t max);
    std::optional<bool> boolean(const std::string& key);
    std::optional<std::vector<std::string>> texts(const std::string& key);   // a string or an array of strings
    std::optional<std::vector<int64_t>> integers(const std::string& key, size_t count);
    std::optional<TableReader> table(const std::string& key);
    std::vector<TableReader> tables(const std::string& key);          // an array of tables (or one table)
    const toml::node* node(const std::string& key);                   // untyped, marked as known
    // One of `names`, returned as its position.
    std::optional<int> choice(const std::string& key, const std::vector<std::string>& names);

    // Keys of the table in file order, for tables whose keys are data.
    std::vector<std::string> keys() const;

    [[noreturn]] void fail(const std::string& key, const std::string& message, int code = EXIT_PROJECT) const;
    [[noreturn]] void failAt(const toml::node& node, const std::string& key, const std::string& message,
                             int code = EXIT_PROJECT) const;
    // Any key not asked for is an error.
    void finish() const;

private:
    void known(const std::string& key) const;
    const toml::table* table_;
    std::string path_;
    const std::string* file_;
    mutable std::vector<std::string> used_;
};

int nodeLine(const toml::node& node);

// The first key in file order that no table of the project file may hold, as
// an error naming its line and the nearest known key: read before any value,
// so that a misspelt key is reported rather than the missing one it stands for.
void checkProjectKeys(const toml::table& root, const std::string& file);
