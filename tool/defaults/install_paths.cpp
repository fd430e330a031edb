// Names the installation creates, explained; installed lengths, estimated.
#include "tool/defaults/install_paths.h"

#include "tool/defaults/ansi.h"

#include <string.h>

#include "format/install_names.h"
#include "format/records.h"

namespace {

// Explains in words why a path cannot be installed, and estimates how long a folder text becomes
// once its variables are filled in. The fault functions return an empty string for a good path and
// meet in pathFault, which splits at backslashes, lets isInstallComponent judge each part and asks
// componentFault only for the wording. absoluteFolderFault first takes off a leading variable or
// drive. The length functions stand apart: they add up typical folder lengths and validate
// nothing.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Why one component fails isInstallComponent, in words.
std::string componentFault(const std::string& c, bool first) {
    // The empty path is turned away before this, so an empty first component means a leading
    // backslash; a later one means a doubled backslash or one at the end.
    if (c.empty()) return first ? "it starts with a backslash" : "it has an empty folder level (\"\\\\\")";
    // This has to come before the trailing-dot test below, which would also match "." and ".." but
    // give the wrong reason.
    if (c.find_first_not_of(". ") == std::string::npos)
        return c.find("..") != std::string::npos ? "a \"..\" component would leave the folder"
                                                 : "a \"" + c + "\" component names no file";
    if (first && c.size() >= 2 && c[1] == ':') return "\"" + c + "\" names a drive";
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control characters.
    for (unsigned char ch : c) {
        if (ch < 0x20) return "it holds a control character";
        if (strchr("/:*?\"<>|", ch)) return std::string("it holds '") + char(ch) + "', which Windows file names cannot";
    }
    if (c.back() == '.' || c.back() == ' ')
        return "\"" + c + "\" ends in a dot or space, which Windows drops (it would be installed as another name)";
    // Reached by elimination: a rule added to isInstallComponent needs its own test above, or its
    // failures are reported as device names.
    return "\"" + c + "\" is a device name on Windows (CON, PRN, AUX, NUL, COM1 ..., LPT1 ..., with any extension)";
}

// Returns the fault of the first bad component from `from` on. The wording for a first component
// applies only when the walk starts at 0, so absoluteFolderFault, which starts past its head, does
// not get it.
std::string pathFault(const std::string& path, size_t from) {
    for (size_t start = from;;) {
        size_t end = path.find('\\', start);
        std::string c = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!isInstallComponent(c.data(), c.size()) || c.find('|') != std::string::npos)
            return componentFault(c, start == 0);
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct Reference { const char* variable; const char* folder; };
// Each folder as a standard Windows names it, the shorter form where the
// families differ (C:\WINDOWS\SYSTEM rather than ...\system32). The count is
// a floor for the usual machine, not for every one: Windows 2000's C:\WINNT is
// two shorter, a folder may be moved.
const Reference REFERENCES[] = {
    {"#program files#", "C:\\Program Files"}, {"#commonfiles#", "C:\\Program Files\\Common Files"},
    {"#windows#", "C:\\WINDOWS"},             {"#system#", "C:\\WINDOWS\\SYSTEM"},
    {"#sourcedir#", "C:"},                    {"#date#", "20240101"},
    {"#parent#", "C:\\Program Files"},     {"#user programs#", "C:\\Users\\User\\AppData\\Local\\Programs"},
};

const char* const FOLDER_VARIABLES[] = {"#windows#", "#system#", "#program files#", "#commonfiles#", "#installdir#",
                                        "#sourcedir#", "#user programs#"};

}  // namespace

std::string containedPathFault(const std::string& path) {
    if (path.empty()) return "it is empty";
    return pathFault(path, 0);
}

std::string fileNameFault(const std::string& name) {
    if (name.find('\\') != std::string::npos) return "a name, without folders, is needed";
    return containedPathFault(name);
}

std::string absoluteFolderFault(const std::string& text) {
    // Trailing backslashes go first, so "C:\" is judged as "C:" and "C:\Tools\" does not end in an
    // empty component.
    std::string folder = text;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // For "#Windows#\Fonts" this is 9, the head is "#windows#" and pathFault starts at 10. Without
    // a backslash it is npos, and the head is the whole text.
    size_t first = folder.find('\\');
    std::string head = lowerAscii(folder.substr(0, first));
    bool variable = false;
    for (const char* v : FOLDER_VARIABLES) variable = variable || head == v;
    bool drive = head.size() == 2 && isLetter(head[0]) && head[1] == ':';
    if (!variable && !drive)
        return "it must start with a folder variable (#Windows#, #System#, #Program Files#, #CommonFiles#, "
               "#InstallDir#, #SourceDir#, #User Programs#) or a drive such as C:";
    if (first == std::string::npos) return "";
    return pathFault(folder, first + 1);
}

// Adds literal text and replaced variables from left to right: "#Windows#\Fonts" gives 10 for
// C:\WINDOWS and 6 for "\Fonts", so 16.
size_t referenceLength(const std::string& folder, size_t installDirLength) {
    size_t length = 0;
    for (size_t at = 0; at < folder.size();) {
        size_t open = folder.find('#', at);
        size_t close = open == std::string::npos ? std::string::npos : folder.find('#', open + 1);
        // No complete pair of '#' is left, so the rest counts as it stands, a lone '#' included.
        if (close == std::string::npos) return length + folder.size() - at;
        length += open - at;
        std::string token = lowerAscii(folder.substr(open, close + 1 - open));
        if (token == "#installdir#") length += installDirLength;
        // A token that is in neither this table nor the test above adds nothing.
        for (const Reference& r : REFERENCES)
            if (token == r.variable) length += strlen(r.folder);
        at = close + 1;
    }
    return length;
}

size_t kindFolderLength(uint32_t kind, size_t installDirLength) {
    switch (kind) {
    case DEST_WINDOWS: return 10;    // C:\WINDOWS
    case DEST_SHARED: return 17;     // C:\WINDOWS\SYSTEM
    case DEST_FONTS: return 16;      // C:\WINDOWS\Fonts
    case DEST_DESKTOP: return DESKTOP_LENGTH;
    case DEST_TEMP: return 15;       // C:\WINDOWS\TEMP
    default: return installDirLength;
    }
}

size_t groupFolderLength(const std::string& group) {
    std::string g = lowerAscii(group);
    if (g == "#start menu#") return 21;                   // C:\WINDOWS\Start Menu
    if (g == "#startup#") return 38;                      // ...\Programs\StartUp
    // A group below Programs adds a backslash and its own length: "Tools" gives 30 + 1 + 5 = 36.
    return 30 + (group.empty() ? 0 : 1 + group.size());   // C:\WINDOWS\Start Menu\Programs
}

std::string tooLongText(const std::string& path, size_t length, unsigned codePage) {
    return "\"" + codePageToUtf8(codePage, shortText(codePage, path, 40)) + "\" would be installed as a path of " +
           lengthWords(codePage, length) + " (counting C:\\Program Files, C:\\WINDOWS ... for the folders); a path "
           "holds at most " + std::to_string(INSTALL_PATH_LIMIT);
}
