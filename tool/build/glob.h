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

// True when one of `excludes` matches `file`: a pattern with a "/" against
// the file's path as `source` is written (below `folder`, the project's, unless
// the pattern is absolute), one without against the file's name alone.
bool excludedBy(const std::vector<std::string>& excludes, const std::string& folder, const std::string& file);
