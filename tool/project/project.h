// The product as the project file describes it, with every default filled in
// and every string already in the package's code page. Reading it checks all
// values; building (build.h) turns it into records and data.
#pragma once
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "format/writer/package_writer.h"

struct Shortcut {
    std::string name, arguments, icon;     // empty name = no shortcut
    std::vector<std::string> groups;       // program-group shortcuts only
    uint16_t iconIndex = 0;
};

// One [[files]] or [[folders]] table.
struct FileRule {
    std::string place;                     // "file:line: files[2]" for messages
    std::string pattern;                   // glob, relative to the project folder
    std::string base;                      // folder the item names are relative to
    std::string destination;               // sub-folder below the destination (ANSI, backslashes)
    bool folder = false;                   // a [[folders]] entry: path only
    uint32_t kind = 0;
    std::string customFolder;
    uint32_t flags = 0;
    std::string runArguments;
    Shortcut group, desktop;
    uint8_t method = 1;
    int level = 9;
    std::vector<int> languages;            // empty = every language
    std::vector<std::string> excludes;     // globs left out of the match, as `pattern` is written
};

struct ImageSource {
    std::string path;                      // file, or empty for a built-in image
    std::string builtin;                   // "side" or "header" when path is empty
    std::string place;
};

struct BackgroundImage {
    ImageSource image;
    uint32_t width = 0, height = 0;        // 0 = the image's own size
};

struct LanguagePlan {
    std::string place;
    LanguageBlockSpec block;               // groups filled with the complete catalogue
    std::vector<std::string> uninstallerTexts;   // the 15 texts of this language's uninstaller
};

struct RegistryRemoval {
    uint32_t rootHandle;                   // HKEY value, e.g. 0x80000002
    std::string key;
    std::vector<int> languages;
};

// Pavo's uninstaller is carried unless the project says enabled = false; the
// build looks for it when no executable is named.
struct UninstallerPlan {
    bool present = true;                   // wanted; the build may find none
    bool required = false;                 // an [uninstaller] table: not finding it is an error
    bool entryDefaulted = true;            // the uninstall entry follows whether one is carried
    std::string executable;                // empty: search (build.h)
    std::string place = "uninstaller";
    std::string fileName = "Uninstal.exe"; // its name in the destination
    Shortcut group;
    bool removeUninstallKey = true;
    bool removeRememberedFolder = true;    // the [remember] registry value
    std::vector<RegistryRemoval> removals;
};

// [product]'s values for the system's software list, beside the name.
struct SoftwareList {
    std::string version, publisher, url;
    std::string icon;                      // package path (path variables allowed); empty = the uninstaller's
    bool noModify = true, noRepair = true;
    // For the deployment metadata (pavo build --metadata), UTF-8 as written.
    std::string packageId, installerUrl, license, description;
};

// A package identifier as package managers take it: "Publisher.Product", 2 to
// 8 parts of 1 to 32 characters, no spaces nor \ / : * ? " < > |.
bool validPackageId(const std::string& id);

// [product]'s names for the version resource of setup.exe and of the
// uninstaller (UTF-8, as written), and its icon file.
struct ProgramResources {
    std::string product, version, publisher, description, copyright;
    std::string iconFile;                  // resolved path of an .ico, empty = the runtime's own
    std::string place;                     // "file:line: product" for messages
};

// [[registry]]: one value the installation writes.
struct RegistryValue {
    std::string place;                     // "file:line: registry[0]"
    RegistryValueSpec spec;
};

// Where and for whom the product installs ([product] scope and architecture)
// and the registry values: the ProductTarget record, written only when one of
// them differs from the defaults.
struct ProductTarget {
    uint32_t scope = SCOPE_MACHINE, architecture = ARCH_X86;
    bool userStartMenu = false;   // [product] start_menu = "user": a per-machine installation's groups are the user's
    std::vector<RegistryValue> values;
    bool written() const { return scope != SCOPE_MACHINE || architecture != ARCH_X86 || userStartMenu || !values.empty(); }
};

// [signing]: the command run on the uninstaller and on setup.exe. Its words
// are arguments as they stand ({input}, {output} and {password} replaced when
// a whole word); it never runs through a shell.
struct SigningPlan {
    std::vector<std::string> command;      // empty = no signing
    std::string passwordVariable;          // environment variable of {password}
    std::string place;
};

// LZMA files go into solid blocks of this many MiB unless the project says
// otherwise (measured on the benchmark's products: 16 MiB is as small as one
// stream of everything, and each block costs the build about 125 MiB).
constexpr uint32_t SOLID_BLOCK_MIB_DEFAULT = 16;

struct Project {
    std::string file;                      // the project file as given
    std::string folder;                    // its folder: relative paths start here
    std::string output;                    // resolved path, empty = not given
    std::string runtime;                   // resolved path, empty = not given
    std::vector<std::string> inputs;       // the files the project names (images, texts, programs)
    uint64_t volumeSize = 0;               // 0 = one file
    std::string title;                     // installer title (record 0x1438)
    // [product] encoding: every package text and name is in this code page,
    // 1252 or 65001 (UTF-8); each LanguageBlock records 65001 (offset 34), and
    // setup.exe's manifest asks for the UTF-8 code page when utf8().
    unsigned codePage = 1252;
    bool utf8() const { return codePage == 65001; }
    bool modernTheme = false;              // [appearance] theme = "modern": its layouts and the catalogues' modern texts
    bool writeTitle = true;

    AppearanceSpec appearance;
    std::vector<ImageSource> panelImages;  // image n is panelImages[n - 1]
    std::vector<BackgroundImage> backgrounds;
    TitleStyleSpec titleStyle;

    std::vector<LanguagePlan> languages;
    std::vector<FileRule> files;
    UninstallerPlan uninstaller;
    SoftwareList software;
    ProgramResources resources;
    ProductTarget target;
    SigningPlan signing;

    std::optional<std::pair<uint16_t, uint16_t>> preview;   // page type, language
    uint8_t method = 1;                    // [compression] method: the uninstaller's data, and the records by default
    uint8_t recordMethod = 1;              // 0 = records stored
    size_t blockSize = 1 << 20;            // bytes per parallel zlib block
    uint32_t solidBlockMib = SOLID_BLOCK_MIB_DEFAULT;   // LZMA files grouped in blocks of this size, 0 = none
};

// Reads and checks a project file; throws ToolError.
Project readProject(const std::string& path);
