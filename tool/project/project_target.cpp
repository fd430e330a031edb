// [product] scope and architecture, the names and icon of setup.exe's
// resources, [[registry]] values, and what a per-user installation refuses.
#include <ctype.h>
#include <string.h>

#include "format/records.h"
#include "tool/defaults/ansi.h"
#include "tool/defaults/names.h"
#include "tool/platform/errors.h"
#include "tool/project/project_parts.h"

namespace {

// A name's position is the number stored in target.scope, and checkScope uses that number to look
// the name up again for its messages. The order must therefore agree with the SCOPE_ constants.
// "machine" comes first because a missing key reads as 0.
const std::vector<std::string> SCOPE_NAMES = {"machine", "user", "either"};
const std::vector<std::string> ARCHITECTURE_NAMES = {"x86", "x64"};
// Runs parallel to TYPE_VALUES: readRegistryValue uses a name's position here as the index there,
// so a new type must go into both at the same place. The first one, "string", is what a value
// without a type gets.
const std::vector<std::string> TYPE_NAMES = {"string", "expandable", "number", "binary", "multi-string"};
const uint32_t TYPE_VALUES[] = {VALUE_STRING, VALUE_EXPANDABLE, VALUE_NUMBER, VALUE_BINARY, VALUE_MULTI_STRING};
// The position is stored unchanged as the value's uninstall rule, so reordering these names
// changes what a package says. A missing key means 0, "remove".
const std::vector<std::string> UNINSTALL_NAMES = {"remove", "keep", "if-absent"};
// The runtime's path variables (runtime/package/path_variables.cpp).
const char* const PATH_VARIABLES[] = {"#windows#", "#system#", "#program files#", "#commonfiles#",
                                      "#installdir#", "#sourcedir#", "#date#", "#user programs#"};

constexpr uint32_t HKCR = 0x80000000, HKLM = 0x80000002;

// A #word# in a value's text that names no path variable: it would stay as
// written. A '#' that opens no such word (a "#1") is text.
std::string unknownVariable(const std::string& text) {
    // In "#1 #Windows#" the first pair encloses "1 ", which is no name because of the digit, so
    // the search goes on from the second '#' and finds "#Windows#". A '#' that closed one
    // candidate can thus still open the next.
    for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
        size_t end = text.find('#', at + 1);
        if (end == std::string::npos) return "";
        std::string word = text.substr(at, end - at + 1);
        // "##" encloses nothing and counts as text, not as a variable with an empty name.
        bool name = end > at + 1;
        for (size_t i = at + 1; i < end && name; ++i) name = isalpha(uint8_t(text[i])) || text[i] == ' ';
        if (!name) continue;
        std::string lower = word;
        for (char& ch : lower) ch = char(tolower(uint8_t(ch)));
        bool known = false;
        for (const char* v : PATH_VARIABLES) known = known || lower == v;
        if (!known) return word;
        // After a known variable its closing '#' is used up. Without this step the search would
        // take it as the opening of another word.
        at = end;
    }
    return "";
}

// Used for the string types only. Conversion comes first, so the variables are looked for in the
// same text that goes into the package, and an unknown one stops the build instead of reaching the
// user's registry literally.
std::string valueText(TableReader& t, const std::string& text) {
    std::string ansi = toAnsi(t, "data", text);
    if (std::string word = unknownVariable(ansi); !word.empty())
        t.fail("data", "\"" + word + "\" is no path variable (#Windows#, #System#, #Program Files#, #CommonFiles#, "
                       "#InstallDir#, #SourceDir#, #Date#)");
    return ansi;
}

// Turns "data" into the bytes stored for the given type. Each branch checks the TOML kind itself
// before reading, so the error can say what that type expects.
Bytes valueData(TableReader& t, uint32_t type) {
    const toml::node* n = t.node("data");
    if (!n) t.fail("", "a registry value needs data");
    Bytes out;
    if (type == VALUE_NUMBER) {
        if (!n->is_integer()) t.failAt(*n, "data", "a number is an integer");
        // The range joins signed and unsigned 32-bit numbers, so both spellings work: -1 and
        // 4294967295 are each stored as FF FF FF FF.
        std::optional<int64_t> v = t.integer("data", -2147483648ll, 4294967295ll);
        appendU32(out, uint32_t(*v));
    } else if (type == VALUE_BINARY) {
        if (!n->is_string()) t.failAt(*n, "data", "binary data is a string of hexadecimal byte pairs");
        std::string hex;
        for (char ch : n->as_string()->get())
            if (ch != ' ') hex += ch;
        // Spaces are already gone, so "01 ff 3a" is checked as "01ff3a": six digits, giving the
        // bytes 01, FF and 3A. An odd count would leave half a byte at the end. An empty string
        // passes and gives empty data.
        bool ok = hex.size() % 2 == 0;
        for (char ch : hex) ok = ok && isxdigit(uint8_t(ch));
        if (!ok) t.failAt(*n, "data", "binary data is a string of hexadecimal byte pairs (\"01 ff 3a\")");
        for (size_t i = 0; i < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    } else if (type == VALUE_MULTI_STRING) {
        if (!n->is_array()) t.failAt(*n, "data", "a multi-string is an array of strings");
        std::vector<std::string> strings = t.texts("data").value_or(std::vector<std::string>{});
        for (const std::string& s : strings) {
            if (s.empty()) t.failAt(*n, "data", "a multi-string holds no empty string (it would end the list)");
            appendString(out, valueText(t, s));
        }
        // Closes the list after the last string. An empty array therefore still yields one zero
        // byte, not empty data.
        out.push_back(0);
    } else {
        if (!n->is_string()) t.failAt(*n, "data", "a string value's data is a string");
        appendString(out, valueText(t, n->as_string()->get()));
    }
    // Checked on the finished bytes, so terminators and the effect of the code page conversion
    // count towards the limit.
    if (out.size() > target::MAX_DATA) t.failAt(*n, "data", "a registry value holds at most 65535 bytes", EXIT_LIMIT);
    return out;
}

RegistryValue readRegistryValue(TableReader& t) {
    RegistryValue v;
    // Kept with the value because checkScope reports faults long after this table's reader is
    // gone.
    v.place = placeText(t.file(), t.line(), t.path());
    std::optional<int> root = t.choice("root", ROOT_NAMES);
    if (!root) t.fail("", "a registry value needs a root (HKCR, HKCU, HKLM or HKU)");
    v.spec.root = ROOT_HANDLES[*root];
    std::optional<std::string> key = t.text("key");
    if (!key || key->empty()) t.fail("", "a registry value needs a key");
    v.spec.key = toAnsi(t, "key", *key);
    if (v.spec.key.size() > 1023) t.fail("key", "a registry key holds at most 1023 characters", EXIT_LIMIT);
    // The key must pass the uninstaller's rules even when the value is marked "keep". The
    // replacement depends on the exact ending that registryKeyFault gives its message when
    // remembered is false; if that wording changes, this one must follow, or the error will talk
    // about the uninstaller.
    if (std::string why = registryKeyFault(v.spec.root, v.spec.key, false); !why.empty())
        t.fail("key", replaceAll(why, "the uninstaller never removes it", "the installer never writes into it"));
    // The name may be missing or empty, which in Windows means the key's default value.
    v.spec.name = ansiText(t, "name");
    if (v.spec.name.size() > 16383) t.fail("name", "a value's name holds at most 16383 characters", EXIT_LIMIT);
    v.spec.type = TYPE_VALUES[t.choice("type", TYPE_NAMES).value_or(0)];
    v.spec.data = valueData(t, v.spec.type);
    v.spec.uninstall = uint32_t(t.choice("uninstall", UNINSTALL_NAMES).value_or(0));
    t.finish();
    return v;
}

// A folder a per-user installation may write into: its own, or the one setup.exe is in.
bool ownFolder(const std::string& folder) {
    // Only the first level decides, and it has to be the variable alone: "#InstallDir#\Data" gives
    // "#installdir#" and passes, "#InstallDir#Data" does not. Without a backslash the whole text
    // is the first level.
    std::string head = folder.substr(0, folder.find('\\'));
    for (char& ch : head) ch = char(tolower(uint8_t(ch)));
    return head == "#installdir#" || head == "#sourcedir#";
}

bool machineRoot(uint32_t root) { return root == HKLM || root == HKCR; }

// For faults found after reading, when only the recorded place is left and no TableReader can
// point to the key.
[[noreturn]] void failAtPlace(const std::string& place, const std::string& message) {
    throw ToolError(EXIT_PROJECT, place + ": " + mixedToUtf8(message));
}

}  // namespace

// The resource texts stay in UTF-8 as the project has them, while readSoftwareEntry converts
// version and publisher to the package's code page for its own use.
void readProductTarget(const ProjectContext& c, TableReader& product, Project& p) {
    p.target.scope = uint32_t(product.choice("scope", SCOPE_NAMES).value_or(0));
    p.target.architecture = uint32_t(product.choice("architecture", ARCHITECTURE_NAMES).value_or(0));
    p.target.userStartMenu = product.choice("start_menu", {"common", "user"}).value_or(0) == 1;
    ProgramResources& r = p.resources;
    r.place = placeText(c.file, product.line(), "product");
    r.product = product.text("name").value_or("");
    r.version = product.text("version").value_or("");
    r.publisher = product.text("publisher").value_or("");
    // A product "Acme" without a description gets "Acme Setup". This default goes through the
    // length check below too, so a very long product name can be reported at "description".
    r.description = product.text("description").value_or(r.product + " Setup");
    r.copyright = product.text("copyright").value_or("");
    for (const std::string* s : {&r.description, &r.copyright})
        if (s->size() > 1000) product.fail(s == &r.description ? "description" : "copyright",
                                           "a version-resource text holds at most 1000 bytes", EXIT_LIMIT);
    if (std::optional<std::string> icon = product.text("setup_icon")) r.iconFile = inputFile(c, product, "setup_icon", *icon);
}

void readRegistryValues(TableReader& top, Project& p) {
    for (TableReader& t : top.tables("registry")) p.target.values.push_back(readRegistryValue(t));
}

// Must run after the files, languages, registry values and uninstaller are read, as it looks only
// at the finished project; languages must not be empty. "either" is held to the same rules as
// "user", because such a package may also run for a single user. The first conflict ends the
// check.
void checkScope(TableReader& top, const Project& p) {
    if (p.target.scope == SCOPE_MACHINE) return;
    const std::string scope = "with scope \"" + SCOPE_NAMES[p.target.scope] + "\" the product may install for one user, ";
    for (const FileRule& r : p.files) {
        if (r.kind == DEST_WINDOWS || r.kind == DEST_SHARED || r.kind == DEST_FONTS)
            failAtPlace(r.place, scope + "who cannot write into the " + KIND_NAMES[r.kind] + " folder (kind \"" +
                                     KIND_NAMES[r.kind] + "\")");
        if (r.kind == DEST_CUSTOM && !ownFolder(r.customFolder))
            failAtPlace(r.place, scope + "who cannot write into \"" + r.customFolder +
                                     "\" (a custom folder of a per-user product starts with #InstallDir# or #SourceDir#)");
        if (r.flags & ITEM_SHARED) failAtPlace(r.place, scope + "who cannot count shared libraries (flag \"shared\")");
        if (r.flags & ITEM_COMMON_DESKTOP)
            failAtPlace(r.place, scope + "who cannot write to all users' desktop (flag \"common-desktop\")");
    }
    for (const RegistryValue& v : p.target.values)
        if (machineRoot(v.spec.root))
            failAtPlace(v.place, scope + "who cannot write the machine's registry (HKLM, HKCR); use HKCU, and "
                                 "HKCU\\Software\\Classes for classes");
    // Each language starts from the block that [remember] filled, so the first one stands for them
    // here.
    const LanguageBlockSpec& first = p.languages.front().block;
    // An empty key means there is no remembered registry folder to check. The mask keeps the index
    // within the four roots.
    if (!first.registryKey.empty() && machineRoot(ROOT_HANDLES[first.rootKeyIndex & 3])) {
        std::optional<TableReader> remember = top.table("remember");
        (remember ? *remember : top).fail(remember ? "registry_root" : "remember", scope + "who cannot remember the folder in the machine's registry (HKLM, HKCR)");
    }
    for (const RegistryRemoval& r : p.uninstaller.removals)
        if (machineRoot(r.rootHandle))
            failAtPlace(p.uninstaller.place, scope + "whose uninstaller cannot remove keys of the machine's registry "
                                             "(HKLM, HKCR in remove_registry)");
}
