// The typed values of the project file: texts in the package's code page,
// package paths, colours, input files, fonts, shortcuts, language filters.
#include <fstream>
#include <sstream>

#include "format/records.h"
#include "tool/ansi.h"
#include "tool/errors.h"
#include "tool/project_parts.h"

namespace fs = std::filesystem;

// Turns strings from the project file into checked values for the package. Text arrives from a
// reader as UTF-8, toAnsi converts it, and packagePath then settles separators and length; files
// on disk go from resolvePath through inputFile to readTextFile. The helpers take the reader and
// key along so that a failure names its place. fontFrom and shortcut read a whole nested table and
// finish it themselves. replaceAll resumes its search behind each replacement, so replaced text is
// not scanned again, and `from` must not be empty.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string toAnsi(const TableReader& t, const std::string& key, const std::string& utf8) {
    std::string out, bad;
    if (!utf8ToAnsi(utf8, out, bad)) t.fail(key, "text holds " + bad, EXIT_LIMIT);
    return out;
}

std::string ansiText(TableReader& t, const std::string& key, const std::string& fallback) {
    std::optional<std::string> v = t.text(key);
    // The fallback is returned unconverted, so callers must pass it in the package's code page
    // already.
    return v ? toAnsi(t, key, *v) : fallback;
}

std::string packagePath(TableReader& t, const std::string& key, const std::string& value) {
    std::string p = replaceAll(value, "/", "\\");
    // A length equal to PATH_CAPACITY is refused too, so the longest accepted path is one byte
    // shorter.
    if (p.size() >= size_t(PATH_CAPACITY))
        t.fail(key, "\"" + p.substr(0, 40) + "...\" is " + std::to_string(p.size()) +
                        " characters; a path holds at most 259", EXIT_LIMIT);
    return p;
}

uint32_t colour(TableReader& t, const std::string& key, uint32_t fallback) {
    std::optional<std::string> v = t.text(key);
    if (!v) return fallback;
    // No written colour can give this value, as "#RRGGBB" reaches at most 0x00FFFFFF.
    if (*v == "none") return 0xFFFFFFFF;
    bool ok = v->size() == 7 && (*v)[0] == '#';
    // The length is tested first, which keeps the index in bounds, and the cast keeps bytes above
    // 127 from reaching isxdigit as negative numbers. After this check stoul cannot throw.
    for (size_t i = 1; ok && i < 7; ++i) ok = isxdigit(uint8_t((*v)[i])) != 0;
    if (!ok) t.fail(key, "a colour is \"#RRGGBB\" or \"none\"");
    uint32_t rgb = uint32_t(std::stoul(v->substr(1), nullptr, 16));
    // Swaps red and blue: "#112233" is read as 0x112233 and becomes 0x332211.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;   // COLORREF is 0x00BBGGRR
}

std::string resolvePath(const ProjectContext& c, const std::string& p) {
    fs::path path = fs::u8path(p);
    // Relative paths start at the project folder. Normalising works on the text alone, so "a/../b"
    // becomes "b" without a look at the disk.
    return (path.is_absolute() ? path : c.folder / path).lexically_normal().string();
}

std::string inputFile(const ProjectContext& c, TableReader& t, const std::string& key, const std::string& p) {
    std::string full = resolvePath(c, p);
    std::error_code ec;
    // With the error code, a path that cannot be queried counts as not found instead of throwing.
    // A folder is refused as well.
    if (!fs::is_regular_file(full, ec)) t.fail(key, "file \"" + p + "\" not found", EXIT_INPUT);
    return full;
}

std::string readTextFile(const ProjectContext& c, TableReader& t, const std::string& key, const std::string& p) {
    std::string full = inputFile(c, t, key, p);
    std::ifstream in(full, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Tests `in` and not `ss`: an empty file sets the fail bit on ss only, and so is read as an
    // empty text.
    if (!in.good() && !in.eof()) t.fail(key, "cannot read \"" + p + "\"", EXIT_INPUT);
    std::string text = ss.str();
    // Drops a UTF-8 byte order mark, which would otherwise become part of the text.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Rich-text positions count a line break as one character.
    return replaceAll(text, "\r\n", "\n");
}

Bytes fontFrom(TableReader& parent, const std::string& key, const std::string& face, int height, int weight,
               bool italic) {
    std::optional<TableReader> f = parent.table(key);
    if (f) {
        std::string name = ansiText(*f, "face", face);
        // The Windows LOGFONT face field holds 32 characters, one of them the closing zero.
        if (name.size() > 31) f->fail("face", "a font name holds at most 31 characters", EXIT_LIMIT);
        // Each absent key keeps the caller's value, so a table may change the height alone.
        height = int(f->integer("height", -1000, 1000).value_or(height));
        weight = int(f->integer("weight", 0, 1000).value_or(weight));
        italic = f->boolean("italic").value_or(italic);
        f->finish();
        return buildLogFont(name, height, weight, italic);
    }
    return buildLogFont(face, height, weight, italic);
}

Shortcut shortcut(TableReader& parent, const std::string& key, bool program) {
    Shortcut s;
    std::optional<TableReader> t = parent.table(key);
    if (!t) return s;
    std::optional<std::string> name = t->text("name");
    if (!name || name->empty()) t->fail("name", "a shortcut needs a name");
    s.name = packagePath(*t, "name", toAnsi(*t, "name", *name));
    // packagePath has already turned "/" into "\", so this one test catches both separators.
    if (s.name.find('\\') != std::string::npos) t->fail("name", "a shortcut name is a file name, without folders");
    // "Tool" becomes "Tool.lnk", while a name with a dot in it, such as "Tool.url", stays as
    // written.
    if (s.name.find('.') == std::string::npos) s.name += ".lnk";
    s.arguments = ansiText(*t, "arguments");
    s.icon = packagePath(*t, "icon", ansiText(*t, "icon"));
    // When program is false these two keys are not read, so finish rejects them if they are
    // present.
    if (program) {
        for (const std::string& g : t->texts("groups").value_or(std::vector<std::string>{})) {
            std::string group = packagePath(*t, "groups", toAnsi(*t, "groups", g));
            if (group.find(';') != std::string::npos) t->fail("groups", "a group name cannot hold \";\"");
            s.groups.push_back(group);
        }
        s.iconIndex = uint16_t(t->integer("icon_index", 0, 65535).value_or(0));
    }
    t->finish();
    return s;
}

std::vector<int> languageFilter(TableReader& t, const std::vector<LanguagePlan>& languages) {
    std::vector<int> out;
    for (const std::string& name : t.texts("languages").value_or(std::vector<std::string>{})) {
        int found = -1;
        for (size_t i = 0; i < languages.size(); ++i)
            if (languages[i].block.languageName == name) found = int(i);
        if (found < 0) t.fail("languages", "no language is named \"" + name + "\"");
        // Positions follow the order in which the names are written. An absent key and an empty
        // list both give an empty result.
        out.push_back(found);
    }
    return out;
}
