// File globs of the project file: "*" and "?" within one path component,
// "[a-z]" classes, "**" across folders. Matches come back sorted, so item
// order never depends on the order a file system lists its folders in.
#pragma once
#include <string>
#include <vector>

struct GlobMatch {
    std::string path;        // the file on disk
    std::string relative;    // its path below the base, with "/" separators
};

bool globMatches(const std::string& pattern, const std::string& path);
// Throws ToolError naming `place` when the base is not a folder above a match.
std::vector<GlobMatch> expandGlob(const std::string& folder, const std::string& pattern, const std::string& base,
                                  const std::string& place);
