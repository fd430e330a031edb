// Glob matching and expansion over std::filesystem.
#include "tool/build/glob.h"

#include <algorithm>
#include <filesystem>

#include "tool/platform/errors.h"

namespace fs = std::filesystem;

namespace {

// An opening bracket counts even when nothing closes it, so a name such as "a[1.txt" is searched
// for by walking the folder, and match() then compares the bracket literally.
bool hasWildcard(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

// One character class at p[0] == '['; advances p past it. False when unterminated.
bool classMatches(const char*& p, char c, bool& matched) {
    const char* q = p + 1;
    bool negate = *q == '!' || *q == '^';
    if (negate) ++q;
    bool any = false;
    const char* start = q;
    // A ']' directly after the bracket or the negation is a member, not the end: "[]a]" accepts
    // ']' or 'a'.
    while (*q && (*q != ']' || q == start)) {
        // A '-' just before the closing bracket is no range, so "[a-]" accepts 'a' or '-'.
        if (q[1] == '-' && q[2] && q[2] != ']') {
            if (c >= q[0] && c <= q[2]) any = true;
            q += 3;
        } else {
            if (c == *q) any = true;
            ++q;
        }
    }
    // p is still untouched here, which lets match() fall back to a literal '['.
    if (*q != ']') return false;
    p = q + 1;
    matched = any != negate;
    return true;
}

// Literals, '?' and classes advance both strings together; a star tries the rest of the pattern
// against each tail it may leave, by recursion. The whole of s must be used up.
bool match(const char* p, const char* s) {
    while (*p) {
        // Tested before the single star, which would otherwise take the first of the two and stop
        // at a slash.
        if (p[0] == '*' && p[1] == '*') {
            p += 2;
            if (*p == '/') {
                ++p;
                // "**/" matches no folder, or any run of whole folders.
                for (const char* t = s;; ++t) {
                    if ((t == s || t[-1] == '/') && match(p, t)) return true;
                    if (!*t) return false;
                }
            }
            for (const char* t = s;; ++t) {
                if (match(p, t)) return true;
                if (!*t) return false;
            }
        }
        if (*p == '*') {
            ++p;
            for (const char* t = s;; ++t) {
                if (match(p, t)) return true;
                if (!*t || *t == '/') return false;
            }
        }
        // Comes after the stars, since those may still match nothing at the end of s: "a*" matches
        // "a".
        if (!*s) return false;
        if (*p == '?') {
            if (*s == '/') return false;
        } else if (*p == '[') {
            bool matched = false;
            const char* q = p;
            if (classMatches(q, *s, matched)) {
                // A negated class such as "[!a]" would otherwise accept the slash and cross into
                // another folder.
                if (!matched || *s == '/') return false;
                p = q;
                ++s;
                continue;
            }
            if (*s != '[') return false;
        } else if (*p != *s) {
            return false;
        }
        ++p;
        ++s;
    }
    return *s == 0;
}

std::string generic(const fs::path& p) { return p.generic_u8string(); }

}  // namespace

bool globMatches(const std::string& pattern, const std::string& path) { return match(pattern.c_str(), path.c_str()); }

std::vector<GlobMatch> expandGlob(const std::string& folder, const std::string& patternIn, const std::string& baseIn,
                                  const std::string& place) {
    std::string pattern = patternIn;
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    fs::path root = fs::u8path(folder);
    // The folders before the first component with a wildcard are walked from.
    std::string fixed, rest = pattern;
    while (true) {
        size_t slash = rest.find('/');
        if (slash == std::string::npos || hasWildcard(rest.substr(0, slash))) break;
        fixed += rest.substr(0, slash + 1);
        rest = rest.substr(slash + 1);
    }
    fs::path start = fs::u8path(fixed).is_absolute() ? fs::u8path(fixed) : root / fs::u8path(fixed);
    start = start.lexically_normal();
    fs::path base = baseIn.empty() ? start : (fs::u8path(baseIn).is_absolute() ? fs::u8path(baseIn) : root / fs::u8path(baseIn));
    base = base.lexically_normal();

    std::vector<GlobMatch> out;
    std::error_code ec;
    auto add = [&](const fs::path& file) {
        // A plain file without a base keeps just its name; a wildcard match keeps its folders
        // below the base, by default the folder the walk starts from.
        fs::path rel = file.lexically_relative(baseIn.empty() && !hasWildcard(rest) ? file.parent_path() : base);
        std::string r = generic(rel);
        if (rel.empty() || r.compare(0, 2, "..") == 0)
            throw ToolError(EXIT_PROJECT, place + ": base \"" + baseIn + "\" is not a folder above " + generic(file));
        out.push_back(GlobMatch{file.string(), r});
    };
    if (!hasWildcard(rest)) {
        fs::path file = (start / fs::u8path(rest)).lexically_normal();
        if (!fs::is_regular_file(file, ec)) throw ToolError(EXIT_INPUT, place + ": file \"" + patternIn + "\" not found");
        add(file);
        return out;
    }
    if (!fs::is_directory(start, ec))
        throw ToolError(EXIT_INPUT, place + ": folder \"" + fixed + "\" of \"" + patternIn + "\" not found");
    std::vector<std::pair<std::string, fs::path>> found;
    for (fs::recursive_directory_iterator it(start, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string rel = generic(it->path().lexically_relative(start));
        if (globMatches(rest, rel)) found.emplace_back(rel, it->path());
    }
    // A failed open or step ends the loop early, so a partial list is refused here.
    if (ec) throw ToolError(EXIT_INPUT, place + ": cannot list \"" + generic(start) + "\": " + ec.message());
    // Directory iteration has no defined order; sorting by relative path makes the result
    // repeatable.
    std::sort(found.begin(), found.end());
    for (auto& f : found) add(f.second);
    if (out.empty()) throw ToolError(EXIT_INPUT, place + ": \"" + patternIn + "\" matches no file");
    return out;
}

bool excludedBy(const std::vector<std::string>& excludes, const std::string& folder, const std::string& file) {
    // Read in the native narrow encoding, as expandGlob() writes it with string(), while folder
    // and patterns are read as UTF-8.
    fs::path path = fs::path(file).lexically_normal();
    std::string name = generic(path.filename());
    std::string below = generic(path.lexically_relative(fs::u8path(folder).lexically_normal()));
    for (std::string pattern : excludes) {
        std::replace(pattern.begin(), pattern.end(), '\\', '/');
        if (pattern.compare(0, 2, "./") == 0) pattern.erase(0, 2);
        bool matched = pattern.find('/') == std::string::npos ? globMatches(pattern, name)
                       : fs::u8path(pattern).is_absolute() ? globMatches(pattern, generic(path))
                                                            : globMatches(pattern, below);
        if (matched) return true;
    }
    return false;
}
