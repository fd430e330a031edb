// The typed values of the project file: texts in the package's code page,
// package paths, colours, input files, fonts, shortcuts, language filters.
#include <cctype>
#include <cstring>

#include "format/destination_rules.h"
#include "format/protected_keys.h"
#include "format/records.h"
#include "tool/defaults/ansi.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/defaults/install_paths.h"
#include "tool/defaults/names.h"
#include "tool/project/project_parts.h"

namespace fs = std::filesystem;

// The search resumes behind the inserted text, so replacing "%" with "%%" ends: in "a%b" the match
// is at 1 and the next search starts at 3. `from` must not be empty, as an empty text matches
// everywhere and the loop would not stop.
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

// Only words the message; the caller has already found the text too long. In UTF-8 a character can
// take several bytes, so the actual size is shown to explain why a text that looks short enough is
// refused.
std::string limitText(const std::string& what, size_t limit, size_t size) {
    if (projectCodePage == CODE_PAGE_UTF8)
        return what + " is " + lengthWords(projectCodePage, size) + ", at most " + std::to_string(limit);
    return what + " holds at most " + std::to_string(limit) + " characters";
}

// A character the code page lacks is an error at the key, so the author finds out while building
// and not from a damaged text on the user's screen.
std::string toAnsi(const TableReader& t, const std::string& key, const std::string& utf8) {
    std::string out, bad;
    if (!utf8ToCodePage(projectCodePage, utf8, out, bad)) t.fail(key, "text holds " + bad, EXIT_LIMIT);
    return out;
}

// The fallback is returned without conversion and so must already be in the package's code page.
std::string ansiText(TableReader& t, const std::string& key, const std::string& fallback) {
    std::optional<std::string> v = t.text(key);
    return v ? toAnsi(t, key, *v) : fallback;
}

// Expects text already in the package's code page, because the length is counted in its bytes.
std::string packagePath(TableReader& t, const std::string& key, const std::string& value) {
    std::string p = replaceAll(value, "/", "\\");
    // PATH_CAPACITY includes the terminating zero: 259 bytes pass, 260 fail.
    if (p.size() >= size_t(PATH_CAPACITY))
        t.fail(key, "\"" + codePageToUtf8(projectCodePage, shortText(projectCodePage, p, 40)) + "\" is " + lengthWords(projectCodePage, p.size()) +
                        "; a path holds at most 259", EXIT_LIMIT);
    return p;
}

std::string containedPath(TableReader& t, const std::string& key, const std::string& value) {
    std::string p = packagePath(t, key, value);
    while (!p.empty() && p.back() == '\\') p.pop_back();
    // Checked after the trailing backslashes are gone, so "data\" is judged and returned as
    // "data". A value of backslashes alone arrives here empty.
    if (std::string why = containedPathFault(p); !why.empty())
        t.fail(key, "\"" + p + "\" cannot be installed: " + why + "; a path below the destination has no \"..\", "
                    "drive or leading backslash");
    return p;
}

namespace {

// Changes A to Z only, whatever the locale, so bytes of accented or multi-byte characters stay as
// they are.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The folders the runtime starts a destination from, as a standard Windows names them.
const char* sampleFolder(const std::string& variable) {
    // The samples serve only to check a destination and never reach the package. Variables not
    // listed, such as #InstallDir# and #Date#, give nullptr, which destinationFault reports as no
    // possible start. The variable must come in lower case with both '#' signs.
    static const std::pair<const char*, const char*> FOLDERS[] = {
        {"#program files#", "C:\\Program Files"}, {"#commonfiles#", "C:\\Program Files\\Common Files"},
        {"#windows#", "C:\\WINDOWS"},             {"#system#", "C:\\WINDOWS\\SYSTEM"},
        {"#sourcedir#", "D:\\Setup"},           {"#user programs#", "C:\\Users\\User\\AppData\\Local\\Programs"},
    };
    for (const auto& f : FOLDERS)
        if (variable == f.first) return f.second;
    return nullptr;
}

std::string destinationFaultText(int fault) {
    switch (fault) {
    case DESTINATION_EMPTY: return "it is empty";
    case DESTINATION_RELATIVE:
        return "it is not a full path, so the installation would go below whatever folder the setup runs in (a drive "
               "and a folder \"C:\\Apps\\Acme\", a path variable \"#Program Files#\\Acme\", or a UNC folder "
               "\"\\\\server\\share\\Acme\")";
    case DESTINATION_NAMESPACE: return "its \"\\\\?\\\" or \"\\\\.\\\" prefix names a device or volume, not a folder";
    case DESTINATION_ROOT: return "it is the root of a drive or share, which the uninstaller never removes";
    case DESTINATION_ABOVE_ROOT: return "a \"..\" level climbs above its drive or share";
    case DESTINATION_BAD_NAME:
        return "a level holds a character Windows names cannot (control characters, * ? \" < > | :), is only dots and "
               "spaces, or is a device name (CON, PRN, AUX, NUL, COM1 ..., LPT1 ..., with any extension)";
    // Also catches any code without a case of its own, so a new DESTINATION_ fault needs its text
    // added above.
    default: return "it is longer than 259 characters";
    }
}

}  // namespace

// Works in three steps: expand the variables with sample folders, let normaliseDestination judge
// the result, then compare its clean form with what was written. "#Parent#" alone has no sample
// folder and is accepted without these checks.
std::string destinationFault(const std::string& folder) {
    if (lowerAscii(folder) == "#parent#") return "";
    // Variables as the runtime expands them: anywhere, an unknown one dropped.
    std::string expanded;
    for (size_t i = 0; i < folder.size();) {
        // A '#' without a partner is an ordinary character, so "C:\C#" is copied as it stands.
        // "#Program Files#\Acme" becomes "C:\Program Files\Acme".
        size_t close = folder[i] == '#' ? folder.find('#', i + 1) : std::string::npos;
        if (close == std::string::npos) {
            expanded += folder[i++];
            continue;
        }
        std::string token = folder.substr(i, close - i + 1);
        const char* value = sampleFolder(lowerAscii(token));
        if (!value)
            return "\"" + token + "\" is no folder a destination may start from (#Program Files#, #CommonFiles#, "
                   "#Windows#, #System#, #SourceDir#, or #Parent# alone)";
        expanded += value;
        i = close + 1;
    }
    char out[PATH_CAPACITY];
    // Gives the fault and also writes the folder as Windows would open it into `out`, which the
    // comparison below needs.
    int fault = normaliseDestination(expanded.c_str(), out, sizeof out);
    if (fault != DESTINATION_PLAIN) return destinationFaultText(fault);
    // The package keeps the folder as written, so it must be the one Windows opens.
    std::string written = replaceAll(expanded, "/", "\\");
    while (written.size() > 3 && written.back() == '\\') written.pop_back();
    // Slashes, final backslashes and the case of the drive letter are evened out first, so
    // "c:/Apps/Acme/" matches "C:\Apps\Acme". What still differs, such as "C:\Apps\.\Acme", is
    // reported.
    if (written.size() > 1 && written[1] == ':') written[0] = char(toupper(static_cast<unsigned char>(written[0])));
    if (written != out)
        return "Windows reads it as \"" + std::string(out) + "\" (\"\\\\?\\\" or \"\\\\.\\\", \".\" and \"..\" levels, empty "
               "levels, trailing dots and spaces dropped), and the uninstaller would not find the folder as written; "
               "write it that way";
    return "";
}

// `remembered` changes only the end of the message, not the verdict. readRegistryValue replaces
// the ending used for false with its own, so the two texts must stay in step.
std::string registryKeyFault(uint32_t rootHandle, const std::string& key, bool remembered) {
    int kind = classifyRegistryKey(rootHandle, key.data(), key.size());
    if (kind == KEY_OWN) return "";
    // The low two bits of the root handle are its index in ROOT_NAMES: 0x80000002 gives 2, HKLM.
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
    // This value cannot clash with a real colour, as those have a zero top byte.
    if (*v == "none") return 0xFFFFFFFF;
    bool ok = v->size() == 7 && (*v)[0] == '#';
    // `ok` guards the indexing: a text of another length is never read here.
    for (size_t i = 1; ok && i < 7; ++i) ok = isxdigit(uint8_t((*v)[i])) != 0;
    if (!ok) t.fail(key, "a colour is \"#RRGGBB\" or \"none\"");
    uint32_t rgb = uint32_t(std::stoul(v->substr(1), nullptr, 16));
    // Swaps red and blue: "#FF8000" is read as 0xFF8000 and becomes 0x0080FF.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;   // COLORREF is 0x00BBGGRR
}

// Relative paths start at the project's folder, not at the current directory, so a build gives the
// same result wherever it is started. Normalising works on the text alone: "art/../logo.bmp"
// becomes logo.bmp in the project folder even if "art" does not exist.
std::string resolvePath(const ProjectContext& c, const std::string& p) {
    fs::path path = fs::u8path(p);
    return (path.is_absolute() ? path : c.folder / path).lexically_normal().string();
}

std::string inputFile(const ProjectContext& c, TableReader& t, const std::string& key, const std::string& p) {
    std::string full = resolvePath(c, p);
    std::error_code ec;
    // With an error code the test does not throw; a missing file, a folder and an unreadable path
    // all end in the same message at the key.
    if (!fs::is_regular_file(systemPath(full), ec)) t.fail(key, "file \"" + p + "\" not found", EXIT_INPUT);
    // Only files that were found are recorded, and a file named twice is listed twice.
    c.inputs->push_back(full);
    return full;
}

std::string readTextFile(const ProjectContext& c, TableReader& t, const std::string& key, const std::string& p) {
    std::string full = inputFile(c, t, key, p);
    Bytes bytes;
    int rc = readStableFile(full, bytes);
    // A file that changed during the read gets its own message, since its bytes could mix two
    // states.
    if (rc == READ_CHANGED) t.fail(key, changedWhileReading(full), EXIT_INPUT);
    if (rc != READ_OK) t.fail(key, "cannot read \"" + p + "\"", EXIT_INPUT);
    std::string text(bytes.begin(), bytes.end());
    // The UTF-8 byte order mark would otherwise become the first character of the text. A file
    // shorter than three bytes simply does not match.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Rich-text positions count a line break as one character.
    return replaceAll(text, "\r\n", "\n");
}

// The arguments are the defaults, and a table replaces only what it names: with just weight = 700
// the face, height and italic setting stay. `face` must already be in the package's code page.
Bytes fontFrom(TableReader& parent, const std::string& key, const std::string& face, int height, int weight,
               bool italic) {
    std::optional<TableReader> f = parent.table(key);
    if (f) {
        std::string name = ansiText(*f, "face", face);
        // A Windows LOGFONT has room for 32 characters including the terminating zero.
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
    // Without the table the result is an empty Shortcut, recognisable by its empty name, since a
    // table that is present must give one.
    if (!t) return s;
    std::optional<std::string> name = t->text("name");
    if (!name || name->empty()) t->fail("name", "a shortcut needs a name");
    s.name = packagePath(*t, "name", toAnsi(*t, "name", *name));
    // A name with any dot in it is kept as written; "Acme" becomes "Acme.lnk". The check below
    // sees the completed name.
    if (s.name.find('.') == std::string::npos) s.name += ".lnk";
    if (std::string why = fileNameFault(s.name); !why.empty())
        t->fail("name", "\"" + s.name + "\" cannot be a shortcut's name: " + why);
    s.arguments = ansiText(*t, "arguments");
    s.icon = packagePath(*t, "icon", ansiText(*t, "icon"));
    // groups and icon_index are read only here. In a table for another kind of shortcut they stay
    // unread, and finish() reports them.
    if (program) {
        for (const std::string& g : t->texts("groups").value_or(std::vector<std::string>{})) {
            std::string group = packagePath(*t, "groups", toAnsi(*t, "groups", g));
            if (group.find(';') != std::string::npos) t->fail("groups", "a group name cannot hold \";\"");
            std::string special = group;
            // Lower case is for the comparison only; the group is stored as the project writes it.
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

// Returns positions in `languages`, so the languages must be read first and keep their order
// afterwards. A name listed twice gives its position twice.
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

// As package managers take it: "Publisher.Product", 2 to 8 parts.
bool validPackageId(const std::string& id) {
    // The whole identifier is limited in bytes, its parts below in characters.
    if (id.size() > 128) return false;
    size_t parts = 0, length = 0;
    for (size_t i = 0; i <= id.size(); ++i) {
        // A dot is imagined behind the last character, so the last part is closed by the same code
        // as the others. "Acme.Tool" counts two parts and passes, "Acme" one and fails;
        // "Acme..Tool" fails at the empty middle part.
        char c = i < id.size() ? id[i] : '.';
        if (c == '.') {
            if (length == 0 || length > 32) return false;
            ++parts;
            length = 0;
        } else if (uint8_t(c) < 0x20 || std::isspace(uint8_t(c)) || std::strchr("\\/:*?\"<>|", c)) {
            return false;
        } else if ((uint8_t(c) & 0xC0) != 0x80) {
            // Bytes 80 to BF continue a UTF-8 character and are not counted, so an accented letter
            // of two bytes counts once.
            ++length;   // characters, not bytes
        }
    }
    return parts >= 2 && parts <= 8;
}

// version, publisher, url and icon are converted to the package's code page; package_id,
// installer_url, license and description stay as the project has them, in UTF-8.
void readSoftwareEntry(TableReader& product, SoftwareList& software) {
    const std::pair<const char*, std::string*> texts[] = {
        {"version", &software.version}, {"publisher", &software.publisher}, {"url", &software.url}, {"icon", &software.icon}};
    for (const auto& t : texts) {
        *t.second = ansiText(product, t.first);
        if (t.second->size() > 259) product.fail(t.first, limitText("a software-list value", 259, t.second->size()), EXIT_LIMIT);
        // The software list shows them on one line; a line break or escape would forge another entry's look.
        for (unsigned char c : *t.second)
            if (c < 0x20 || c == 0x7F) product.fail(t.first, "a software-list value holds no control character");
    }
    // A file below the destination, optionally with ",N" for an icon index.
    std::string& icon = software.icon;
    icon = replaceAll(icon, "/", "\\");
    if (!icon.empty()) {
        std::string file = icon, index;
        size_t comma = file.rfind(',');
        // Only digits and minus signs may follow the comma: "bin\app.exe,-3" splits into the file
        // and ",-3", while "a,b.exe" remains one file name. A comma at the very end also stays
        // with the name.
        if (comma != std::string::npos && comma + 1 < file.size() &&
            file.find_first_not_of("-0123456789", comma + 1) == std::string::npos) {
            index = file.substr(comma);
            file.erase(comma);
        }
        // The prefix is optional in the project. Its 13 characters are removed so the checks see
        // the bare relative path, and it is put back afterwards; both spellings end up the same.
        if (lowerAscii(file.substr(0, 13)) == "#installdir#\\") file.erase(0, 13);
        // Searched for anywhere in the path, because a variable in the middle would also lead away
        // from the destination. A second #InstallDir# is refused as well.
        for (const char* v : {"#windows#", "#system#", "#program files#", "#commonfiles#", "#installdir#", "#sourcedir#",
                              "#date#", "#user programs#"})
            if (lowerAscii(file).find(v) != std::string::npos)
                product.fail("icon", "\"" + icon + "\" is not a file below the destination: it names the folder variable " + v);
        if (std::string why = containedPathFault(file); !why.empty())
            product.fail("icon", "\"" + icon + "\" is not a file below the destination: " + why);
        icon = "#InstallDir#\\" + file + index;
    }
    // Checked again because the prefix adds up to 13 characters: a 250-character path without it
    // passes the first test but reaches 263 here.
    if (icon.size() > 259) product.fail("icon", "the icon's path holds at most 259 characters", EXIT_LIMIT);
    // Both default to true, so the project has to ask for Modify or Repair with an explicit false.
    software.noModify = product.boolean("no_modify").value_or(true);
    software.noRepair = product.boolean("no_repair").value_or(true);
    software.packageId = product.text("package_id").value_or("");
    if (!software.packageId.empty() && !validPackageId(software.packageId))
        product.fail("package_id", "a package identifier is 2 to 8 parts of 1 to 32 characters joined by dots, without "
                                   "spaces or any of \\ / : * ? \" < > |");
    software.installerUrl = product.text("installer_url").value_or("");
    // Takes the text up to and including the colon, "https:". If "://" is missing, npos + 1 wraps
    // to 0 and the scheme is empty, which the test below refuses.
    std::string scheme = software.installerUrl.substr(0, software.installerUrl.find("://") + 1);
    for (char& c : scheme) c = char(std::tolower(uint8_t(c)));
    if (!software.installerUrl.empty() && ((scheme != "https:" && scheme != "http:") ||
                                           software.installerUrl.size() <= scheme.size() + 2))
        product.fail("installer_url", "the installer's address starts with https:// or http://");
    software.license = product.text("license").value_or("");
    software.description = product.text("description").value_or("");
}
