// The typed values of the project file: texts in the package's code page,
// package paths, colours, input files, fonts, shortcuts, language filters.
#include "format/protected_keys.h"
#include "format/records.h"
#include "tool/defaults/ansi.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/project/install_paths.h"
#include "tool/defaults/names.h"
#include "tool/project/project_parts.h"

namespace fs = std::filesystem;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

namespace {
// Set by readProject before any text is read; the reader is single-threaded.
unsigned projectCodePage = CODE_PAGE_ANSI;
}  // namespace

void setTextCodePage(unsigned codePage) { projectCodePage = codePage; }
unsigned textCodePage() { return projectCodePage; }

std::string limitText(const std::string& what, size_t limit, size_t size) {
    if (projectCodePage == CODE_PAGE_UTF8)
        return what + " is " + lengthWords(projectCodePage, size) + ", at most " + std::to_string(limit);
    return what + " holds at most " + std::to_string(limit) + " characters";
}

std::string toAnsi(const TableReader& t, const std::string& key, const std::string& utf8) {
    std::string out, bad;
    if (!utf8ToCodePage(projectCodePage, utf8, out, bad)) t.fail(key, "text holds " + bad, EXIT_LIMIT);
    return out;
}

std::string ansiText(TableReader& t, const std::string& key, const std::string& fallback) {
    std::optional<std::string> v = t.text(key);
    return v ? toAnsi(t, key, *v) : fallback;
}

std::string packagePath(TableReader& t, const std::string& key, const std::string& value) {
    std::string p = replaceAll(value, "/", "\\");
    if (p.size() >= size_t(PATH_CAPACITY))
        t.fail(key, "\"" + shortText(projectCodePage, p, 40) + "\" is " + lengthWords(projectCodePage, p.size()) +
                        "; a path holds at most 259", EXIT_LIMIT);
    return p;
}

std::string containedPath(TableReader& t, const std::string& key, const std::string& value) {
    std::string p = packagePath(t, key, value);
    while (!p.empty() && p.back() == '\\') p.pop_back();
    if (std::string why = containedPathFault(p); !why.empty())
        t.fail(key, "\"" + p + "\" cannot be installed: " + why + "; a path below the destination has no \"..\", "
                    "drive or leading backslash");
    return p;
}

std::string registryKeyFault(uint32_t rootHandle, const std::string& key, bool remembered) {
    int kind = classifyRegistryKey(rootHandle, key.data(), key.size());
    if (kind == KEY_OWN) return "";
    std::string name = "\"" + ROOT_NAMES[rootHandle & 3] + "\\" + key + "\"";
    std::string why = kind == KEY_MALFORMED
        ? name + " is not a key the uninstaller can remove: empty levels, a leading or final backslash, a control "
                 "character, or 1024 characters or more"
        : kind == KEY_UNINSTALL_ENTRY
        ? name + " is a software-list entry: the product's own goes with remove_uninstall_key, another's never"
        : name + " is the system's or shared by programs (HKU, everything outside Software, Software\\Microsoft, "
                 "Policies, Clients, and in HKCR or Software\\Classes the extensions, the file types such as "
                 "txtfile and the shared classes such as CLSID)";
    return remembered ? why + "; the installer would write the folder into it and the uninstaller delete it"
                      : why + "; the uninstaller never removes it";
}

uint32_t colour(TableReader& t, const std::string& key, uint32_t fallback) {
    std::optional<std::string> v = t.text(key);
    if (!v) return fallback;
    if (*v == "none") return 0xFFFFFFFF;
    bool ok = v->size() == 7 && (*v)[0] == '#';
    for (size_t i = 1; ok && i < 7; ++i) ok = isxdigit(uint8_t((*v)[i])) != 0;
    if (!ok) t.fail(key, "a colour is \"#RRGGBB\" or \"none\"");
    uint32_t rgb = uint32_t(std::stoul(v->substr(1), nullptr, 16));
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;   // COLORREF is 0x00BBGGRR
}

std::string resolvePath(const ProjectContext& c, const std::string& p) {
    fs::path path = fs::u8path(p);
    return (path.is_absolute() ? path : c.folder / path).lexically_normal().string();
}

std::string inputFile(const ProjectContext& c, TableReader& t, const std::string& key, const std::string& p) {
    std::string full = resolvePath(c, p);
    std::error_code ec;
    if (!fs::is_regular_file(systemPath(full), ec)) t.fail(key, "file \"" + p + "\" not found", EXIT_INPUT);
    c.inputs->push_back(full);
    return full;
}

std::string readTextFile(const ProjectContext& c, TableReader& t, const std::string& key, const std::string& p) {
    std::string full = inputFile(c, t, key, p);
    Bytes bytes;
    int rc = readStableFile(full, bytes);
    if (rc == READ_CHANGED) t.fail(key, changedWhileReading(full), EXIT_INPUT);
    if (rc != READ_OK) t.fail(key, "cannot read \"" + p + "\"", EXIT_INPUT);
    std::string text(bytes.begin(), bytes.end());
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Rich-text positions count a line break as one character.
    return replaceAll(text, "\r\n", "\n");
}

Bytes fontFrom(TableReader& parent, const std::string& key, const std::string& face, int height, int weight,
               bool italic) {
    std::optional<TableReader> f = parent.table(key);
    if (f) {
        std::string name = ansiText(*f, "face", face);
        if (name.size() > 31) f->fail("face", limitText("a font name", 31, name.size()), EXIT_LIMIT);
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
    if (s.name.find('.') == std::string::npos) s.name += ".lnk";
    if (std::string why = fileNameFault(s.name); !why.empty())
        t->fail("name", "\"" + s.name + "\" cannot be a shortcut's name: " + why);
    s.arguments = ansiText(*t, "arguments");
    s.icon = packagePath(*t, "icon", ansiText(*t, "icon"));
    if (program) {
        for (const std::string& g : t->texts("groups").value_or(std::vector<std::string>{})) {
            std::string group = packagePath(*t, "groups", toAnsi(*t, "groups", g));
            if (group.find(';') != std::string::npos) t->fail("groups", "a group name cannot hold \";\"");
            std::string special = group;
            for (char& c : special) c = char(tolower(static_cast<unsigned char>(c)));
            // Anything else is a folder below Programs, and must stay there.
            if (special != "#start menu#" && special != "#startup#") {
                if (std::string why = containedPathFault(group); !why.empty())
                    t->fail("groups", "\"" + group + "\" is not a folder below the Start menu's Programs: " + why);
            }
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
            if (languages[i].block.languageName == toAnsi(t, "languages", name)) found = int(i);
        if (found < 0) t.fail("languages", "no language is named \"" + name + "\"");
        out.push_back(found);
    }
    return out;
}

void readSoftwareEntry(TableReader& product, SoftwareList& software) {
    const std::pair<const char*, std::string*> texts[] = {
        {"version", &software.version}, {"publisher", &software.publisher}, {"url", &software.url}, {"icon", &software.icon}};
    for (const auto& t : texts) {
        *t.second = ansiText(product, t.first);
        if (t.second->size() > 259) product.fail(t.first, limitText("a software-list value", 259, t.second->size()), EXIT_LIMIT);
    }
    // A file below the destination, unless it names a variable or a drive.
    std::string& icon = software.icon;
    icon = replaceAll(icon, "/", "\\");
    if (!icon.empty() && icon[0] != '#' && icon.find(':') == std::string::npos) icon = "#InstallDir#\\" + icon;
    if (icon.size() > 259) product.fail("icon", "the icon's path holds at most 259 characters", EXIT_LIMIT);
    software.noModify = product.boolean("no_modify").value_or(true);
    software.noRepair = product.boolean("no_repair").value_or(true);
}
