// The project's manifest, version resource and icon in setup.exe and in the
// uninstaller it carries: written into their images before they are signed.
#include <algorithm>

#include "format/records.h"
#include "tool/build/build_parts.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/pe/program_resources.h"

namespace {

// Rewrites a program's manifest, version resource and icon to the project's values and returns a
// new image. withProjectResources reads the resources into a list, edits that list, and puts it
// back as a whole at the end, so an error on the way yields no image. uninstallerResourcesChange
// looks at the project alone and needs no image. The names below are picked by the project's
// target scope, so their order must match that scope's values.
const char* const EXECUTION_LEVELS[] = {"requireAdministrator", "asInvoker", "highestAvailable"};

// The manifest's settings of this project: the UTF-8 code page for a UTF-8
// package; the modern theme's wizard scales itself with the monitor's DPI, so
// Windows must not stretch it (the uninstaller's dialogs are scaled by Windows).
ManifestSettings manifestSettings(const Project& p, ProgramRole role) {
    ManifestSettings s;
    s.utf8 = p.utf8();
    s.dpiAware = p.modernTheme && role == ProgramRole::SETUP;
    return s;
}

bool isType(const Resource& r, uint32_t type) { return !r.type.named() && r.type.id == type; }

std::vector<std::pair<std::string, std::string>> versionStrings(const std::vector<Resource>& rs, const Project& p,
                                                                ProgramRole role) {
    std::vector<std::pair<std::string, std::string>> strings;
    // The program's own (the uninstaller's InternalName), then the project's over them.
    for (const Resource& r : rs)
        if (isType(r, RT_VERSION_TYPE) && readVersionStrings(r.data.data(), r.data.size(), strings)) break;
    const ProgramResources& pr = p.resources;
    // The setup takes the project's description; for the uninstaller one is made from the product
    // name: "Foo" gives "Foo Uninstall".
    std::string description = role == ProgramRole::SETUP ? pr.description : pr.product + " Uninstall";
    const std::pair<const char*, const std::string*> project[] = {
        {"CompanyName", &pr.publisher},   {"FileDescription", &description}, {"FileVersion", &pr.version},
        {"ProductName", &pr.product},     {"ProductVersion", &pr.version},   {"LegalCopyright", &pr.copyright},
    };
    for (const auto& v : project) {
        // An empty project value leaves the program's own string as it was.
        if (v.second->empty()) continue;
        // A name already there is overwritten where it stands; a new one goes to the end, so no
        // name is added twice.
        auto same = std::find_if(strings.begin(), strings.end(), [&](const auto& s) { return s.first == v.first; });
        if (same != strings.end()) same->second = *v.second;
        else strings.emplace_back(v.first, *v.second);
    }
    return strings;
}

}  // namespace

bool uninstallerResourcesChange(const Project& p) {
    const ProgramResources& r = p.resources;
    // The product name with " Setup" counts as the unchanged description: for product "Foo", "Foo
    // Setup" alone gives no reason to rewrite.
    return p.target.written() || p.utf8() || !r.iconFile.empty() || !r.copyright.empty() || r.description != r.product + " Setup";
}

Bytes withProjectResources(const Bytes& image, const Project& p, ProgramRole role, const std::string& path) {
    std::vector<Resource> rs;
    std::string why;
    // Throws in every case; the Bytes return type lets callers write return fail(...).
    auto fail = [&](const std::string& what) -> Bytes {
        throw ToolError(EXIT_INPUT, path + ": " + what);
    };
    if (!readResources(image.data(), image.size(), rs, why)) return fail("its resources cannot be read: " + why);

    auto manifest = std::find_if(rs.begin(), rs.end(), [](const Resource& r) { return isType(r, RT_MANIFEST_TYPE); });
    if (manifest == rs.end()) return fail("a program without a manifest");
    ManifestPlan plan;
    plan.executionLevel = EXECUTION_LEVELS[p.target.scope];
    plan.windowsSettings = windowsSettingsFor(manifestSettings(p, role));
    std::string xml;
    if (!buildManifest(std::string(manifest->data.begin(), manifest->data.end()), plan, xml, why)) return fail(why);
    // manifest points into rs, so it is used up before entries are erased or added below.
    manifest->data.assign(xml.begin(), xml.end());

    uint32_t language = 1033;
    for (const Resource& r : rs)
        if (isType(r, RT_VERSION_TYPE)) language = r.language;
    VersionPlan version;
    parseVersion(p.resources.version, version.parts);
    // Reads the old strings from rs, so it must run before the old version resources are erased.
    version.strings = versionStrings(rs, p, role);
    // Removing every old one leaves the new resource as the only version, under id 1 and in the
    // old one's language, or 1033 when there was none.
    rs.erase(std::remove_if(rs.begin(), rs.end(), [](const Resource& r) { return isType(r, RT_VERSION_TYPE); }), rs.end());
    Resource v;
    v.type.id = RT_VERSION_TYPE;
    v.name.id = 1;
    v.language = language;
    v.data = buildVersionResource(version, uint16_t(language));
    rs.push_back(v);

    if (!p.resources.iconFile.empty()) {
        Bytes file;
        int rc = readStableFile(p.resources.iconFile, file);
        // Icon errors name the project's place, not the program image, since the icon path comes
        // from there.
        if (rc != READ_OK) throw ToolError(EXIT_INPUT, p.resources.place + ": cannot read \"" + p.resources.iconFile + "\"");
        std::vector<IconImage> icons;
        if (!readIconFile(file, icons, why))
            throw ToolError(EXIT_INPUT, p.resources.place + ".setup_icon: \"" + p.resources.iconFile + "\": " + why);
        replaceIcon(rs, icons);
    }
    Bytes out;
    if (!replaceResources(image, rs, out, why)) return fail("its resources cannot be rewritten: " + why);
    return out;
}
