// The deployment metadata: every value comes from the project or the setup.
#include "tool/metadata/metadata.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tool/defaults/ansi.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/metadata/sha256.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Turns a built setup and its project into five text files for deployment tools. writeMetadata
// first has factsOf read the setup back through inspectJson, add what only the project knows and
// refuse what cannot be described. The resulting Facts then go unchanged to one formatter per
// file, and writeFile stores each text. Values are quoted for the format they land in: yaml for
// the manifests, powershell for the Chocolatey line, the JSON library for Intune.
const char MANIFEST_VERSION[] = "1.6.0";
// Ends in a backslash because intuneJson appends the product name directly.
const char UNINSTALL_KEY[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A YAML scalar in single quotes, where only the quote itself needs escaping;
// a control character, which YAML holds only escaped, takes double quotes.
std::string yaml(const std::string& text) {
    bool control = false;
    for (unsigned char c : text) control = control || c < 0x20 || c == 0x7F;
    if (control) {
        std::string out = "\"";
        for (unsigned char c : text) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            // A tab becomes \x09 and a quote \". Bytes from 0x80 up pass unchanged: YAML reads \x
            // as a code point, so escaping the two UTF-8 bytes of one accented letter would give
            // two characters.
            out += c == '"' || c == '\\' ? std::string("\\") + char(c) : c < 0x20 || c == 0x7F ? hex : std::string(1, char(c));
        }
        return out + "\"";
    }
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The first `characters` characters of UTF-8 `text`, never cutting one.
std::string firstCharacters(const std::string& text, size_t characters) {
    size_t at = 0;
    // Each round takes one lead byte and the continuation bytes (10xxxxxx) behind it. For an "a"
    // followed by a two-byte letter, a limit of 1 stops at byte 1 and a limit of 2 at byte 3.
    for (size_t n = 0; at < text.size() && n < characters; ++n)
        do ++at; while (at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80);
    return text.substr(0, at);
}

// One part of a derived identifier: letters and digits of UTF-8 `text`, at
// most 32 characters, each whole.
std::string idPart(const std::string& text) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < text.size() && characters < 32;) {
        size_t n = 1;
        while (i + n < text.size() && (uint8_t(text[i + n]) & 0xC0) == 0x80) ++n;
        unsigned char c = uint8_t(text[i]);
        // ASCII is filtered, while a character with a lead byte from 0xC0 up is kept whatever it
        // is. "A & B-2" gives "AB-2", and only the four kept characters count towards the 32.
        if (std::isalnum(c) || c == '-' || c == '_' || c >= 0xC0) {
            out.append(text, i, n);
            ++characters;
        }
        i += n;
    }
    return out;
}

void writeFile(const fs::path& path, const std::string& text, std::vector<std::string>& written) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test matters: buffered text may reach the disk only here, so a full disk
    // can show up this late. A failed open leaves the stream in error too, so this one test covers
    // it.
    out.close();
    if (!out) throw ToolError(EXIT_OUTPUT, path.string() + ": cannot write");
    written.push_back(path.string());
}

// The facts every file repeats, read back from the built setup as the runtime will use them.
struct Facts {
    std::string id, version, name, publisher, url, license, description, sha256, installerUrl, setupName;
    std::string installFolder;   // the default destination with environment variables
    std::string uninstaller;     // its file name in the destination, empty = none
    bool entry = false;
    std::string scope = "machine", architecture = "x86";   // as the package's ProductTarget says
};

Facts factsOf(const Project& p, const std::string& setup, std::vector<std::string>& warnings) {
    Facts f;
    json package = inspectJson(setup);
    // A damaged setup may hold no language block, and then there is nothing to describe.
    if (!package.contains("languages") || package["languages"].empty())
        throw ToolError(EXIT_DAMAGED, setup + ": the installer holds no language");
    const json& language = package["languages"][0];
    f.name = language.value("productName", "");
    for (const json& o : language.value("options", json::array())) f.entry = f.entry || o == "uninstall-entry";
    // The fields serve as their own fallbacks, so a package without a target stays "machine" and
    // "x86".
    json target = package.value("target", json::object());
    f.scope = target.value("scope", f.scope);
    f.architecture = target.value("architecture", f.architecture);
    json software = package.value("softwareList", json::object());
    f.version = software.value("DisplayVersion", "");
    f.publisher = software.value("Publisher", "");
    f.url = software.value("URLInfoAbout", "");
    f.id = packageIdentifier(p);
    if (f.id.empty())
        throw ToolError(EXIT_PROJECT, p.file + ": product: give package_id (\"Publisher.Product\") for --metadata: "
                                               "the publisher and name make no valid identifier");
    if (f.version.empty()) throw ToolError(EXIT_PROJECT, p.file + ": product: --metadata needs a version");
    if (f.publisher.size() < 2) throw ToolError(EXIT_PROJECT, p.file + ": product: --metadata needs a publisher");
    if (!f.entry) throw ToolError(EXIT_PROJECT, p.file + ": --metadata needs the software-list entry (an uninstaller)");
    f.license = p.software.license;
    if (f.license.size() < 3) {
        f.license = "Proprietary";
        warnings.push_back("product: no license: the locale manifest says \"Proprietary\"");
    }
    f.description = p.software.description;
    // Falls back to the product name without a warning, unlike the license above.
    if (f.description.size() < 3) f.description = f.name;
    f.sha256 = sha256File(setup);
    // The cast matters because toupper is undefined for negative char values.
    for (char& c : f.sha256) c = char(std::toupper(uint8_t(c)));
    f.setupName = fs::u8path(setup).filename().u8string();
    f.installerUrl = p.software.installerUrl;
    if (f.installerUrl.empty()) {
        // The local address only fills the field. It also ends up in the Chocolatey line, so both
        // files need the real one.
        f.installerUrl = "https://localhost/" + f.setupName;
        warnings.push_back("product: no installer_url: the winget manifest's InstallerUrl is " + f.installerUrl +
                           ", to be replaced by the setup's download address");
    }
    std::string folder = language.value("defaultDirectory", "");
    const std::pair<const char*, const char*> variables[] = {
        {"#Program Files#", "%ProgramFiles%"}, {"#ProgramFiles#", "%ProgramFiles%"},
        {"#CommonFiles#", "%CommonProgramFiles%"}, {"#Windows#", "%SystemRoot%"}};
    // A prefix is swapped and the rest kept: "#ProgramFiles#\Acme" becomes "%ProgramFiles%\Acme".
    // A folder that starts with none of these leaves installFolder empty, and intuneJson then
    // writes no uninstall command.
    for (const auto& [variable, environment] : variables)
        if (folder.compare(0, strlen(variable), variable) == 0) f.installFolder = environment + folder.substr(strlen(variable));
    // If several items are marked, the last one wins.
    for (const json& item : language.value("items", json::array()))
        if (item.value("uninstaller", false)) f.uninstaller = item.value("fileName", "");
    return f;
}

std::string installerManifest(const Facts& f) {
    std::string y;
    y += "# Written by pavo build --metadata.\n";
    y += "PackageIdentifier: " + yaml(f.id) + "\n";
    y += "PackageVersion: " + yaml(f.version) + "\n";
    y += "InstallerType: exe\n";
    // A package for either scope is two installers to winget, each chosen by its switch.
    if (f.scope != "either") y += "Scope: " + f.scope + "\n";
    y += "InstallModes:\n- silent\n- silentWithProgress\n";
    y += "InstallerSwitches:\n";
    y += "  Silent: /Q\n";
    y += "  SilentWithProgress: /Q\n";
    // The double quotes belong to the switch and keep a path with spaces in one argument; yaml
    // puts single quotes around the whole.
    y += "  InstallLocation: " + yaml("/D=\"<INSTALLPATH>\"") + "\n";
    y += "  Log: " + yaml("/L=\"<LOGPATH>\"") + "\n";
    y += "ExpectedReturnCodes:\n";
    const std::pair<int, const char*> codes[] = {{QUIET_RESTART, "rebootRequiredToFinish"},
                                                 {QUIET_CANCELLED, "cancelledByUser"},
                                                 {QUIET_IN_PROGRESS, "installInProgress"},
                                                 {QUIET_FAILED, "contactSupport"}};
    for (const auto& [code, response] : codes)
        y += "- InstallerReturnCode: " + std::to_string(code) + "\n  ReturnResponse: " + response + "\n";
    y += "UpgradeBehavior: install\n";
    // The product name doubles as product code because it is also the name of the uninstall key,
    // as in the keyPath of intuneJson.
    y += "ProductCode: " + yaml(f.name) + "\n";
    y += "AppsAndFeaturesEntries:\n";
    y += "- DisplayName: " + yaml(f.name) + "\n";
    y += "  Publisher: " + yaml(f.publisher) + "\n";
    y += "  DisplayVersion: " + yaml(f.version) + "\n";
    y += "  ProductCode: " + yaml(f.name) + "\n";
    y += "Installers:\n";
    const std::pair<const char*, const char*> either[] = {{"machine", "/ALLUSERS"}, {"user", "/CURRENTUSER"}};
    // Scope "either" runs both rounds and writes two entries with the same URL and hash, told
    // apart by /ALLUSERS and /CURRENTUSER. Other scopes leave after the first round and use
    // neither value of the pair.
    for (const auto& [scope, choice] : either) {
        y += "- Architecture: " + f.architecture + "\n";
        if (f.scope == "either") y += std::string("  Scope: ") + scope + "\n  InstallerSwitches:\n    Custom: " + choice + "\n";
        y += "  InstallerUrl: " + yaml(f.installerUrl) + "\n";
        y += "  InstallerSha256: " + f.sha256 + "\n";
        if (f.scope != "either") break;
    }
    y += "ManifestType: installer\n";
    y += std::string("ManifestVersion: ") + MANIFEST_VERSION + "\n";
    return y;
}

std::string localeManifest(const Facts& f) {
    std::string y;
    y += "# Written by pavo build --metadata.\n";
    y += "PackageIdentifier: " + yaml(f.id) + "\n";
    y += "PackageVersion: " + yaml(f.version) + "\n";
    // Has to agree with DefaultLocale in versionManifest and with the locale file name in
    // writeMetadata.
    y += "PackageLocale: en-US\n";
    y += "Publisher: " + yaml(f.publisher) + "\n";
    y += "PackageName: " + yaml(f.name) + "\n";
    // rfind with position 0 is a prefix test, so an address without a scheme leaves the line out.
    if (f.url.rfind("https://", 0) == 0 || f.url.rfind("http://", 0) == 0) y += "PackageUrl: " + yaml(f.url) + "\n";
    y += "License: " + yaml(f.license) + "\n";
    y += "ShortDescription: " + yaml(firstCharacters(f.description, 256)) + "\n";
    y += "ManifestType: defaultLocale\n";
    y += std::string("ManifestVersion: ") + MANIFEST_VERSION + "\n";
    return y;
}

std::string versionManifest(const Facts& f) {
    return "# Written by pavo build --metadata.\nPackageIdentifier: " + yaml(f.id) + "\nPackageVersion: " +
           yaml(f.version) + "\nDefaultLocale: en-US\nManifestType: version\nManifestVersion: " + MANIFEST_VERSION + "\n";
}

std::string intuneJson(const Facts& f) {
    json j;
    j["displayName"] = f.name;
    j["publisher"] = f.publisher;
    j["displayVersion"] = f.version;
    j["setupFilePath"] = f.setupName;
    j["installCommandLine"] = "\"" + f.setupName + "\" /Q";
    // Both parts are needed for a full path, such as "%ProgramFiles%\Acme\remove.exe" /Q;
    // otherwise the key is left out rather than written half filled.
    if (!f.uninstaller.empty() && !f.installFolder.empty())
        j["uninstallCommandLine"] = "\"" + f.installFolder + "\\" + f.uninstaller + "\" /Q";
    j["installExperience"] = {{"runAsAccount", "system"}, {"deviceRestartBehavior", "basedOnReturnCode"}};
    // The software-list entry of this version: a 32-bit setup writes the 32-bit registry view.
    j["detectionRules"] = json::array({{{"@odata.type", "#microsoft.graph.win32LobAppRegistryDetection"},
                                        {"check32BitOn64System", true},
                                        {"keyPath", std::string("HKEY_LOCAL_MACHINE\\") + UNINSTALL_KEY + f.name},
                                        {"valueName", "DisplayVersion"},
                                        {"detectionType", "string"},
                                        {"operator", "equal"},
                                        {"detectionValue", f.version}}});
    // The restart behaviour "basedOnReturnCode" above relies on this table: QUIET_RESTART counts
    // as an install that still wants a reboot, not as a failure.
    j["returnCodes"] = json::array({{{"returnCode", QUIET_SUCCESS}, {"type", "success"}},
                                    {{"returnCode", QUIET_RESTART}, {"type", "softReboot"}},
                                    {{"returnCode", QUIET_IN_PROGRESS}, {"type", "retry"}},
                                    {{"returnCode", QUIET_CANCELLED}, {"type", "failed"}},
                                    {{"returnCode", QUIET_FAILED}, {"type", "failed"}}});
    // dump throws on a string that is not valid UTF-8, so the facts must be UTF-8 by now.
    return j.dump(2) + "\n";
}

// PowerShell single quotes: a quote is doubled, and PowerShell reads the
// typographic ones (U+2018 to U+201B) as quotes too.
std::string powershell(const std::string& text) {
    std::string out = "'";
    for (size_t i = 0; i < text.size(); ++i) {
        // These quotes are the bytes E2 80 98 to E2 80 9B. All three bytes are written twice, and
        // i moves by 2 here and by 1 in the loop. The length test keeps a cut-off sequence at the
        // end from being read past.
        if (text.compare(i, 2, "\xE2\x80") == 0 && i + 2 < text.size() && uint8_t(text[i + 2]) >= 0x98 &&
            uint8_t(text[i + 2]) <= 0x9B) {
            out += text.substr(i, 3) + text.substr(i, 3);
            i += 2;
            continue;
        }
        out += text[i] == '\'' ? std::string("''") : std::string(1, text[i]);
    }
    return out + "'";
}

// The restart code is listed as valid, or Chocolatey would report a finished install as failed.
std::string chocolateyLine(const Facts& f) {
    return "Install-ChocolateyPackage -PackageName " + powershell(f.id) + " -FileType 'exe' -Url " +
           powershell(f.installerUrl) + " -Checksum " + powershell(f.sha256) +
           " -ChecksumType 'sha256' -SilentArgs '/Q' -ValidExitCodes @(" + std::to_string(QUIET_SUCCESS) + ", " +
           std::to_string(QUIET_RESTART) + ")\n";
}

}  // namespace

std::string packageIdentifier(const Project& p) {
    if (!p.software.packageId.empty()) return p.software.packageId;
    // Both are in the package's code page; the identifier is UTF-8, as the manifests.
    std::string publisher = idPart(codePageToUtf8(p.codePage, p.software.publisher));
    // A project without languages gives an empty name, and validPackageId then judges an id that
    // ends in the dot.
    std::string name = p.languages.empty() ? "" : idPart(codePageToUtf8(p.codePage, p.languages[0].block.productName));
    std::string id = publisher + "." + name;
    return validPackageId(id) ? id : "";
}

std::vector<std::string> writeMetadata(const Project& p, const std::string& setup, const std::string& folder,
                                       std::vector<std::string>& warnings) {
    // Comes before the folder is made, so a refused project or setup leaves nothing on disk.
    Facts f = factsOf(p, setup, warnings);
    fs::path dir = fs::u8path(folder);
    std::error_code ec;
    // The error code is ignored on purpose: the directory test below decides, and a folder that
    // already exists is fine.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) throw ToolError(EXIT_OUTPUT, folder + ": cannot make the metadata folder");
    std::vector<std::string> written;
    // The three manifests carry the same id in name and content. A failed write throws and leaves
    // the files before it in place.
    writeFile(dir / (f.id + ".installer.yaml"), installerManifest(f), written);
    writeFile(dir / (f.id + ".locale.en-US.yaml"), localeManifest(f), written);
    writeFile(dir / (f.id + ".yaml"), versionManifest(f), written);
    writeFile(dir / "intune.json", intuneJson(f), written);
    writeFile(dir / "chocolateyinstall.ps1", chocolateyLine(f), written);
    return written;
}
