// Reading a prefix's files and registry, and comparing two readings.
#include "tool/check/snapshot.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Turns the drive C and saved registry of a prefix into a Snapshot and lists what differs between
// two of them. takeSnapshot walks the files and hands the text of each registry file to
// parseWineRegistry, which decodes names through unescape. Maps are keyed by lowerAscii text, so
// lookups, ignored prefixes and both snapshots have to be lowered the same way. Only A to Z are
// folded; the bytes of UTF-8 characters pass unchanged.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

namespace {

void appendUtf8(std::string& out, uint32_t c) {
    if (c >= 0x10000) {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the server's escapes up to the closing quote (or `end`); `at` ends past it.
std::string unescape(const std::string& s, size_t& at, char close) {
    std::string out;
    // The server writes a character beyond U+FFFF as two escaped UTF-16 halves;
    // a half without its other one is no character and reads as U+FFFD.
    uint32_t high = 0;
    // `high` holds a first UTF-16 half until the next escape, with 0 meaning none. Anything but
    // another \x escape ends the wait and yields U+FFFD.
    while (at < s.size() && s[at] != close) {
        bool half = high && s[at] == '\\' && at + 1 < s.size() && s[at + 1] == 'x';
        if (high && !half) {
            appendUtf8(out, 0xFFFD);
            high = 0;
        }
        char c = s[at++];
        // A backslash that ends the text has nothing to escape and is kept.
        if (c != '\\' || at >= s.size()) {
            out += c;
            continue;
        }
        char e = s[at++];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x': {
            uint32_t v = 0;
            int digits = 0;
            if (at < s.size() && s[at] == '{') ++at;
            while (digits < 4 && at < s.size() && hexDigit(s[at]) >= 0) v = v * 16 + uint32_t(hexDigit(s[at++])), ++digits;
            if (at < s.size() && s[at] == '}') ++at;
            if (high && v >= 0xDC00 && v <= 0xDFFF) {
                // Each half carries ten bits: \xd83d\xde00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600, written as F0 9F 98 80.
                v = 0x10000 + ((high - 0xD800) << 10) + (v - 0xDC00);
            } else if (high) {
                // The waiting half is lost here, but `v` is still handled below and may itself be
                // a new first half.
                appendUtf8(out, 0xFFFD);
            }
            high = 0;
            if (v >= 0xD800 && v <= 0xDBFF) {
                high = v;
                break;
            }
            appendUtf8(out, v >= 0xD800 && v <= 0xDFFF ? 0xFFFD : v);
            break;
        }
        // An escaped backslash, quote or bracket stands for itself.
        default: out += e;
        }
    }
    if (high) appendUtf8(out, 0xFFFD);
    if (at < s.size()) ++at;
    return out;
}

std::string windowsPath(const fs::path& relative) {
    std::string p = "C:\\" + relative.generic_string();
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

// A key the server does not write because it only holds others is still there.
bool hasKey(const Snapshot& s, const std::string& lowered) {
    if (s.keys.count(lowered)) return true;
    // The map is sorted, so the first entry at or after "key\" is a subkey if there is one. The
    // backslash keeps hklm\foobar from passing as a child of hklm\foo.
    auto below = s.keys.lower_bound(lowered + "\\");
    return below != s.keys.end() && below->first.compare(0, lowered.size() + 1, lowered + "\\") == 0;
}

// Wine enters the host's own fonts in the registry when a session first draws text.
bool hostValue(const RegistryValue& v) { return v.data.compare(0, 11, "\"\\\\??\\\\unix") == 0; }

// This compares plain text, not path parts: c:\temp also covers c:\temp2 unless the prefix ends in
// a backslash. Value entries start with their key, so a key's prefix covers its values too.
bool ignoredPath(const std::string& lowered, const std::vector<std::string>& ignored) {
    for (const std::string& prefix : ignored)
        if (lowered.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

}  // namespace

std::string registryText(const std::string& data) {
    if (data.empty() || data[0] != '"') return "";
    size_t at = 1;
    return unescape(data, at, '"');
}

void parseWineRegistry(const std::string& text, const std::string& root, Snapshot& out) {
    std::istringstream in(text);
    std::string line, key, lowerKey;
    bool inKey = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Long hex data continues on the next lines after a backslash.
        while (!line.empty() && line.back() == '\\' && line.compare(0, 1, "[") != 0) {
            std::string next;
            // At the end of the text the backslash stays and the line is taken as it is.
            if (!std::getline(in, next)) break;
            line.pop_back();
            // Indentation is dropped so that the data becomes one run: "hex:01,\" and "  02" join
            // to "hex:01,02".
            size_t start = next.find_first_not_of(" \t");
            line += start == std::string::npos ? "" : next.substr(start);
        }
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            size_t at = 1;
            // Reading stops at the first unescaped bracket, so whatever follows it on the line,
            // such as a time stamp, never enters the key.
            std::string name = unescape(line, at, ']');
            key = root + "\\" + name;
            lowerKey = lowerAscii(key);
            out.keys[lowerKey] = key;
            inKey = true;
            continue;
        }
        // Lines before the first key, such as the file's heading, belong to nothing.
        if (!inKey) continue;
        std::string name;
        size_t at = 0;
        if (line[0] == '@') {
            at = 1;
        } else if (line[0] == '"') {
            at = 1;
            name = unescape(line, at, '"');
        } else {
            continue;
        }
        if (at >= line.size() || line[at] != '=') continue;
        // Data stays raw, type prefix included, so a change of type alone also shows up as a
        // difference.
        RegistryValue v{key, name, line.substr(at + 1)};
        // The newline separates key from name, as in "hklm\software\x" + "\n" + "version";
        // findValue must build the same text. A repeated name replaces the earlier value.
        out.values[lowerKey + "\n" + lowerAscii(name)] = v;
    }
}

// The pointer leads into `snapshot` and lasts only as long as that entry, so don't pass a
// temporary.
const RegistryValue* findValue(const Snapshot& snapshot, const std::string& key, const std::string& name) {
    auto it = snapshot.values.find(lowerAscii(key) + "\n" + lowerAscii(name));
    return it == snapshot.values.end() ? nullptr : &it->second;
}

// Reads only what is on disk: registry changes a running server has not saved yet are missed, so
// let it end first. A registry file that can't be opened adds no keys.
Snapshot takeSnapshot(const std::string& prefix) {
    Snapshot s;
    fs::path driveC = fs::u8path(prefix) / "drive_c";
    std::error_code ec;
    for (fs::recursive_directory_iterator it(driveC, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        FileState f;
        f.path = windowsPath(it->path().lexically_relative(driveC));
        fs::file_status st = it->symlink_status(ec);
        // Skips just this entry, because increment sets `ec` anew before the loop tests it.
        if (ec) continue;
        f.folder = fs::is_directory(st);
        // A symbolic link is neither folder nor regular file here; it keeps size and time 0, so
        // only its coming or going is noticed.
        if (fs::is_regular_file(st)) {
            f.size = it->file_size(ec);
            f.written = int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    it->last_write_time(ec).time_since_epoch()).count());
        }
        s.files[lowerAscii(f.path)] = f;
    }
    for (auto [file, root] : {std::pair<const char*, const char*>{"system.reg", "HKLM"}, {"user.reg", "HKCU"}}) {
        std::ifstream in(fs::u8path(prefix) / file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        parseWineRegistry(text.str(), root, s);
    }
    return s;
}

// Results come in groups, files first, then keys, then values, each following the order of its
// map. Within files and keys, removals come after the rest.
std::vector<Change> compareSnapshots(const Snapshot& before, const Snapshot& after,
                                     const std::vector<std::string>& ignored) {
    std::vector<Change> out;
    auto fileKind = [](const FileState& f) {
        if (f.folder) return "folder";
        std::string l = lowerAscii(f.path);
        return l.size() > 4 && l.compare(l.size() - 4, 4, ".lnk") == 0 ? "shortcut" : "file";
    };
    for (const auto& [name, f] : after.files) {
        if (ignoredPath(name, ignored)) continue;
        auto was = before.files.find(name);
        // Folders count only as added or removed, since their times change whenever something
        // inside them does.
        if (was == before.files.end()) {
            out.push_back({fileKind(f), "added", f.path, f.folder ? "" : std::to_string(f.size) + " bytes"});
        } else if (!f.folder && (was->second.size != f.size || was->second.written != f.written)) {
            out.push_back({fileKind(f), "changed", f.path, std::to_string(f.size) + " bytes"});
        }
    }
    for (const auto& [name, f] : before.files)
        if (!after.files.count(name) && !ignoredPath(name, ignored)) out.push_back({fileKind(f), "removed", f.path, ""});
    // hasKey rather than a plain lookup: if only a\b was written before and a now has its own
    // line, a is not new, and just its new value is reported.
    for (const auto& [name, key] : after.keys)
        if (!hasKey(before, name) && !ignoredPath(name, ignored)) out.push_back({"key", "added", key, ""});
    for (const auto& [name, key] : before.keys)
        if (!hasKey(after, name) && !ignoredPath(name, ignored)) out.push_back({"key", "removed", key, ""});
    for (const auto& [name, v] : after.values) {
        if (ignoredPath(name, ignored) || hostValue(v)) continue;
        auto was = before.values.find(name);
        // The default value has an empty name and needs a visible one in the report.
        std::string path = v.key + " : " + (v.name.empty() ? "(default)" : v.name);
        if (was == before.values.end()) out.push_back({"value", "added", path, v.data});
        else if (was->second.data != v.data) out.push_back({"value", "changed", path, was->second.data + " -> " + v.data});
    }
    for (const auto& [name, v] : before.values)
        if (!after.values.count(name) && !ignoredPath(name, ignored))
            out.push_back({"value", "removed", v.key + " : " + (v.name.empty() ? "(default)" : v.name), v.data});
    return out;
}
