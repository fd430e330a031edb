// Tool errors: each kind has its own exit code, and project errors carry the
// place (file, line, key) they were found at.
#pragma once
#include <stdexcept>
#include <string>

enum ExitCode {
    EXIT_OK = 0,
    EXIT_INTERNAL = 1,
    EXIT_USAGE = 2,
    EXIT_SYNTAX = 3,        // the project file is not valid TOML
    EXIT_PROJECT = 4,       // unknown key, wrong type, bad value
    EXIT_INPUT = 5,         // a file the project names is missing or unreadable
    EXIT_LIMIT = 6,         // a text, path, count or size does not fit the package
    EXIT_OUTPUT = 7,        // the installer cannot be written
    EXIT_DAMAGED = 8,       // verify / inspect / extract: the installer is damaged
    EXIT_UNSAFE_PATH = 9,   // extract: an item would leave the target folder
};

struct ToolError : std::runtime_error {
    int code;
    ToolError(int exitCode, const std::string& message) : std::runtime_error(message), code(exitCode) {}
};

// "file:line: key: message"; line 0 leaves the line out.
inline std::string placeText(const std::string& file, int line, const std::string& key) {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    if (!key.empty()) out += ": " + key;
    return out;
}
