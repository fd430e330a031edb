// The resources a packaged program shows Windows and its user: the
// application manifest, the version resource and the icon, made from data
// and read back for `pavo inspect`.
#pragma once
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "tool/pe/pe_resources.h"

// One element of the manifest's <windowsSettings>: what a program declares
// to Windows as data (longPathAware; DPI awareness and the code page go the
// same way), so that the program's code never changes for it.
struct WindowsSetting {
    std::string element;    // "longPathAware"
    std::string xmlns;      // its schema, "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
    std::string value;      // "true"
};

struct ManifestPlan {
    std::string executionLevel;               // "requireAdministrator", "asInvoker", "highestAvailable"
    std::vector<WindowsSetting> windowsSettings;
};

// What a manifest declares beside longPathAware, which every manifest pavo
// writes carries. Off, a setting adds nothing: a package that asks for none
// keeps its manifest's bytes.
struct ManifestSettings {
    bool utf8 = false;       // activeCodePage UTF-8: the ANSI calls take and give UTF-8
    bool dpiAware = false;   // per-monitor DPI awareness (dpiAware true/pm, dpiAwareness PerMonitorV2)
};

// The <windowsSettings> rows of `settings`, longPathAware first.
std::vector<WindowsSetting> windowsSettingsFor(const ManifestSettings& settings);
inline std::vector<WindowsSetting> defaultWindowsSettings() { return windowsSettingsFor(ManifestSettings()); }

// A manifest for the program whose own manifest is `own`: its first
// assemblyIdentity (by which pavo knows its programs) and its dependencies
// (the common controls) as they stand, then the execution level, the
// supported systems (Windows 7, 8, 8.1, 10 and 11) and the settings. False,
// with why, when `own` names no assembly.
bool buildManifest(const std::string& own, const ManifestPlan& plan, std::string& out, std::string& why);

// VS_VERSIONINFO with the given strings (UTF-8 names and values, one
// translation: `language`, Unicode) and the four-part version of both
// versions.
struct VersionPlan {
    uint16_t parts[4] = {0, 0, 0, 0};
    std::vector<std::pair<std::string, std::string>> strings;
};
Bytes buildVersionResource(const VersionPlan& plan, uint16_t language);
// "1.2.3" to {1, 2, 3, 0}: up to four numbers, each up to 65535; anything after a number's digits ends the version.
void parseVersion(const std::string& text, uint16_t parts[4]);
// The strings of the first string table of a version resource, in order; false when malformed.
bool readVersionStrings(const uint8_t* data, size_t size, std::vector<std::pair<std::string, std::string>>& out);

// One image of an .ico file, as its directory and its bytes give it.
struct IconImage {
    uint8_t width = 0, height = 0, colours = 0;   // 0 width or height: 256
    uint16_t planes = 0, bitCount = 0;
    Bytes data;
};
// The images of an .ico file; false, with why, when it is none.
bool readIconFile(const Bytes& file, std::vector<IconImage>& out, std::string& why);
// Makes `icons` the first icon group's images (or a group 1 when there is
// none): the group's old images go, the new take free numbers.
void replaceIcon(std::vector<Resource>& resources, const std::vector<IconImage>& icons);

// What a program's resources say, for inspect.
struct ResourceSummary {
    std::string identity;            // the manifest's first assemblyIdentity name
    std::string executionLevel;      // empty: none requested
    std::vector<std::string> supportedOs;   // Windows names of the supportedOS ids
    std::vector<std::pair<std::string, std::string>> windowsSettings;
    std::vector<std::pair<std::string, std::string>> versionStrings;
    std::string fileVersion;         // "1.2.3.4" from the fixed part, empty without one
    std::vector<std::string> iconSizes;     // "48x48, 32 bits" of the first icon group
};
bool summariseResources(const uint8_t* image, size_t size, ResourceSummary& out, std::string& why);
