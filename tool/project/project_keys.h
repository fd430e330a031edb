// Every key of the project file, by the table it belongs to: the one list the
// readers may ask for (TableReader refuses any other as a fault of pavo) and
// that docs/pavo-project.schema.json must describe (a test compares them).
#pragma once
#include <string>
#include <vector>

struct ProjectKey {
    const char* table;   // dotted path without array indices; "*" stands for any name
    const char* key;     // "*" for tables whose keys are data (pages, text slots)
    const char* type;    // as the schema gives it: "string", "integer", "boolean", "object",
                         // "array", or two of them joined with "|" in alphabetical order
};

const std::vector<ProjectKey>& projectKeys();
// Whether a reader at `tablePath` ("language[1].texts.welcome") may ask for `key`.
bool knownProjectKey(const std::string& tablePath, const std::string& key);
// The keys a table at `tablePath` may hold ("*" where its keys are data).
std::vector<std::string> projectKeysOf(const std::string& tablePath);
