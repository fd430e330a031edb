// `pavo new DIR`: a commented project that builds as it stands, with one file
// to install, so that a packager starts from something that works.
#include <cctype>
#include <filesystem>
#include <ostream>

#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"

namespace fs = std::filesystem;

namespace {

// The product's name from the folder's: letters, digits, spaces and dashes.
std::string productName(const fs::path& folder) {
    std::string name;
    for (char c : folder.filename().string())
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-') name += c;
        else if (c == '_' || c == '.') name += ' ';
    return name.empty() ? "My Product" : name;
}

std::string projectText(const std::string& name, const std::string& schema) {
    std::string directive = schema.empty() ? "" : "#:schema " + schema + "\n";
    return directive + R"(# The project file of )" + name + R"(. `pavo build pavo.toml` writes setup.exe
# beside it. Every key is described in docs/project-file.md; the JSON Schema
# of this file (pavo-project.schema.json, named by the first line) lets TOML
# editors check and complete it.

[product]
name = ")" + name + R"("
version = "1.0.0"
publisher = "Example Publisher"
# Every text and name is stored in UTF-8, so any script installs as written
# (Windows 10 1903 and later); "windows-1252" keeps the older code page.
encoding = "utf-8"
# url = "https://example.com"          # "URLInfoAbout" of the software list
# icon = "bin\\program.exe"             # below the destination; default: the uninstaller
# default_directory = "#Program Files#\\)" + name + R"("
# scope = "machine"                    # "user": no administrator rights; "either": elevates when it can
# architecture = "x86"                 # "x64": a 64-bit product
# setup_icon = "product.ico"           # the icon of setup.exe and of the uninstaller

# The look: "modern" (windowed, Segoe UI, 600 x 430) or "classic".
[appearance]
theme = "modern"

[options]
# silent = true                        # no wizard; the runtime's /Q does it per run

# Each [[language]] starts from a built-in catalogue chosen by its name or
# locale: English, German, French, Spanish, Italian, Dutch, Portuguese.
[[language]]
name = "English"
# licence_file = "licence.txt"

# [[language]]
# locale = "de"

# Everything below app/ goes into the destination, sub-folders kept.
[[files]]
source = "app/**"

# [[files]]
# source = "app/bin/program.exe"
# shortcut = { name = ")" + name + R"(", groups = [")" + name + R"("] }

# Signing: the command runs on the uninstaller and on setup.exe, with the
# input and output paths as whole arguments; it is not run through a shell.
# [signing]
# command = "osslsigncode sign -pkcs12 cert.p12 -pass {password} -in {input} -out {output}"
# password_env = "SIGN_PASSWORD"
)";
}

// Written under a temporary name and renamed: never through a link that
// appeared at the name after the check.
void writeText(const fs::path& path, const std::string& text) {
    AtomicOutput out(path.string());
    out.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    out.commit();
}

// A link at the project's folder, its app folder or a file it writes would
// put the files wherever the link points, as for the output of a build.
void refuseLink(const fs::path& path) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec)))
        throw ToolError(EXIT_OUTPUT, path.string() + " is a symbolic link; pavo new writes nothing through a link, "
                                                     "and nothing was written");
}

}  // namespace

int runNew(const std::string& folder, const std::string& schema, std::ostream& out) {
    fs::path dir = fs::u8path(folder);
    fs::path project = dir / "pavo.toml";
    std::error_code ec;
    fs::path given = dir;
    if (!given.has_filename()) given = given.parent_path();   // "x/" names the link x itself
    for (const fs::path& p : {given, project, dir / "app", dir / "app" / "readme.txt"}) refuseLink(p);
    if (fs::exists(project, ec)) throw ToolError(EXIT_OUTPUT, project.string() + " exists already; nothing was written");
    fs::create_directories(dir / "app", ec);
    if (ec) throw ToolError(EXIT_OUTPUT, (dir / "app").string() + ": " + ec.message());
    fs::path full = fs::absolute(dir, ec).lexically_normal();
    if (full.filename().empty()) full = full.parent_path();
    std::string name = productName(full);
    if (!fs::exists(dir / "app" / "readme.txt", ec))
        writeText(dir / "app" / "readme.txt", name + "\r\n\r\nThe files below app/ are what the installer installs.\r\n");
    writeText(project, projectText(name, schema));
    out << project.string() << ": a new project for \"" << name << "\"; build it with: pavo build " << project.string()
        << "\n";
    return EXIT_OK;
}
