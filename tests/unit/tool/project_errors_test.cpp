// Bad project files: each gets its own message with file, line and key, its
// own exit code, and leaves no output behind.
#include <gtest/gtest.h>

#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/build/pe_image.h"
#include "tool/project/project.h"
#include "tool_test_support.h"

namespace {

// One row of the table: a project text and what the tool must answer to it. The test writes the
// text to bad.toml, builds it and compares the exit code and the error output.
struct BadProject {
    const char* name;
    // Only a pointer, so the text must outlive the row. Literals do; the texts put together at run
    // time are static strings in badProjects() for this reason.
    const char* toml;
    // The code tells kinds of error apart: EXIT_SYNTAX for text that is not TOML, EXIT_INPUT for a
    // file that is missing, EXIT_LIMIT for something too long, too many or not representable, and
    // EXIT_PROJECT for a wrong key or value.
    int code;
    // All of them must occur, in any order. A row that has to pin the exact wording gives one long
    // fragment, such as the whole "bad.toml:2: product.nmae: unknown key (did you mean 'name'?)".
    std::vector<std::string> says;    // fragments of the message
};

// At 300 characters it is over the path limit of 259 by itself, whatever folder it is joined to.
const std::string LONG_NAME(300, 'x');

// Returns the table of bad projects. The long texts are built first, as function-local statics,
// because the rows keep only their c_str() pointers; as ordinary locals they would be gone when
// the caller reads the rows.
std::vector<BadProject> badProjects() {
    // The message text has 300 characters, and the error is expected to mention the limit of 189
    // for this entry, number 28 of the messages group.
    static const std::string tooLongDisk = "[product]\nname = \"P\"\n[[language]]\n[language.texts.messages]\n28 = \"" +
                                           std::string(300, 'd') + "\"\n";
    static const std::string tooLongPath = "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\ndestination = \"" +
                                           LONG_NAME + "\"\n";
    // 18 characters of destination ("#Program Files#" counts as C:\Program Files), then
    // 1 + 235 + 1 + 5: one over the limit.
    static const std::string installedTooLong = "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\ndestination = \"" +
                                                std::string(235, 'd') + "\"\n";
    // 18 characters of destination, a separator and 241 letters make 260, yet the message is
    // expected to say 261: a folder is counted with one character more than a file's path.
    static const std::string folderTooLong = "[product]\nname = \"P\"\n[[folders]]\npath = \"" + std::string(241, 'f') + "\"\n";
    // Not const, since the loop below appends to it. Seventeen language tables are one more than
    // the 16 allowed.
    static std::string seventeen = "[product]\nname = \"P\"\n";
    // The text starts with 21 characters, so the loop runs on the first call only. On a later call
    // the static string already holds the languages, and appending again would change the count
    // and move the buffer that earlier rows point to.
    if (seventeen.size() < 30)
        for (int i = 0; i < 17; ++i) seventeen += "[[language]]\nname = \"L" + std::to_string(i) + "\"\n";
    return {
        {"not TOML", "[product\nname = \"P\"\n", EXIT_SYNTAX, {"bad.toml:1"}},
        {"unknown top-level key", "[product]\nname = \"P\"\n\ncolour = 3\n", EXIT_PROJECT,
         {"bad.toml:4", "product.colour", "unknown key"}},
        {"unknown nested key", "[product]\nname = \"P\"\n[appearance]\nmode = \"windowed\"\nwidht = 500\n", EXIT_PROJECT,
         {"bad.toml:5", "appearance.widht", "unknown key"}},
        {"unknown table", "[product]\nname = \"P\"\n[produkt]\nname = \"Q\"\n", EXIT_PROJECT,
         {"bad.toml:3", "produkt", "did you mean 'product'?"}},
        // The misspelt key, not the missing one it stands for, on the key's own line.
        {"misspelt key beside a missing one", "[product]\nnmae = \"Demo\"\n", EXIT_PROJECT,
         {"bad.toml:2: product.nmae: unknown key (did you mean 'name'?)"}},
        {"misspelt key in an array of tables", "[product]\nname = \"P\"\n[[files]]\nsorce = \"a.txt\"\n", EXIT_PROJECT,
         {"bad.toml:4: files[0].sorce: unknown key (did you mean 'source'?)"}},
        {"unknown key far from any", "[product]\nname = \"P\"\nzebra = 1\n", EXIT_PROJECT,
         {"bad.toml:3: product.zebra: unknown key"}},
        {"backslash escape in a basic string", "[product]\nname = \"P\"\ndefault_directory = \"C:\\Program Files\\P\"\n",
         EXIT_SYNTAX, {"bad.toml:3", "'\\P'", "write a backslash as \\\\", "literal 'single-quoted' string"}},
        {"choices without empty entries", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nkind = \"dekstop\"\n",
         EXIT_PROJECT, {"bad.toml:5", "(one of: install, windows, shared, fonts, flat, desktop, temp, custom)",
                        "did you mean 'desktop'?"}},
        {"the unnamed kind", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nkind = \"\"\n", EXIT_PROJECT,
         {"bad.toml:5", "unknown value \"\""}},
        {"package id of one part", "[product]\nname = \"P\"\npackage_id = \"Pavo\"\n", EXIT_PROJECT,
         {"bad.toml:3", "product.package_id", "2 to 8 parts"}},
        {"package id with a space", "[product]\nname = \"P\"\npackage_id = \"My Co.App\"\n", EXIT_PROJECT,
         {"bad.toml:3", "product.package_id"}},
        {"package id part of 33", "[product]\nname = \"P\"\npackage_id = \"Co.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"\n",
         EXIT_PROJECT, {"product.package_id"}},
        {"installer address without a scheme", "[product]\nname = \"P\"\ninstaller_url = \"example.com/setup.exe\"\n",
         EXIT_PROJECT, {"bad.toml:3", "product.installer_url", "https://"}},
        {"wrong type", "[product]\nname = 5\n", EXIT_PROJECT, {"bad.toml:2", "product.name", "must be a string"}},
        {"no product name", "[product]\ntitle = \"T\"\n", EXIT_PROJECT, {"product", "needs a name"}},
        {"no product table", "[options]\nsilent = true\n", EXIT_PROJECT, {"[product]"}},
        {"integer out of range", "[product]\nname = \"P\"\n[appearance]\nwidth = 20\n", EXIT_PROJECT,
         {"bad.toml:4", "appearance.width", "between 320"}},
        {"bad choice", "[product]\nname = \"P\"\n[appearance]\nmode = \"fullscreen\"\n", EXIT_PROJECT,
         {"bad.toml:4", "appearance.mode", "full-screen"}},
        {"bad colour", "[product]\nname = \"P\"\n[appearance]\ncolour = \"blue\"\n", EXIT_PROJECT,
         {"bad.toml:4", "appearance.colour", "#RRGGBB"}},
        {"missing licence file", "[product]\nname = \"P\"\n[[language]]\nlicence_file = \"nope.txt\"\n", EXIT_INPUT,
         {"bad.toml:4", "language[0].licence_file", "nope.txt", "not found"}},
        {"glob matches nothing", "[product]\nname = \"P\"\n[[files]]\nsource = \"*.nothing\"\n", EXIT_INPUT,
         {"bad.toml:3", "files[0]", "matches no file"}},
        {"unknown flag", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nflags = [\"sharde\"]\n", EXIT_PROJECT,
         {"bad.toml:5", "files[0].flags", "sharde", "shared"}},
        {"shared inside the installation folder", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nflags = [\"shared\"]\n",
         EXIT_PROJECT, {"files[0].flags", "outside the installation folder"}},
        {"unknown page", "[product]\nname = \"P\"\n[options]\npages = [\"welcome\", \"lisence\"]\n", EXIT_PROJECT,
         {"bad.toml:4", "options.pages", "lisence"}},
        {"text index beyond its group", "[product]\nname = \"P\"\n[[language]]\n[language.texts.buttons]\n7 = \"Help\"\n",
         EXIT_LIMIT, {"bad.toml:5", "buttons", "0 to 6"}},
        {"text too long for its buffer", tooLongDisk.c_str(), EXIT_LIMIT, {"texts.messages.28", "189"}},
        {"wrong format conversion", "[product]\nname = \"P\"\n[[language]]\n[language.texts.confirmation]\n3 = \"into %d\"\n",
         EXIT_LIMIT, {"texts.confirmation.3", "%s"}},
        {"character outside the code page", "[product]\nname = \"Pavo \u2713\"\n", EXIT_LIMIT,
         {"bad.toml:2", "product.name", "U+2713"}},
        {"path too long", tooLongPath.c_str(), EXIT_LIMIT, {"bad.toml:5", "files[0].destination", "259"}},
        {"installed path too long", installedTooLong.c_str(), EXIT_LIMIT, {"bad.toml:3", "files[0]", "260 characters", "259"}},
        {"folder path too long", folderTooLong.c_str(), EXIT_LIMIT, {"bad.toml:3", "folders[0]", "261 characters", "259"}},
        {"too many languages", seventeen.c_str(), EXIT_LIMIT, {"language", "at most 16"}},
        {"installed twice", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\n[[files]]\nsource = \"sub/A.TXT\"\n",
         EXIT_PROJECT, {"bad.toml:5", "files[1]", "installed twice", "files[0]"}},
        {"shortcut on a glob of many files", "[product]\nname = \"P\"\n[[files]]\nsource = \"*.txt\"\nshortcut = { name = \"S\" }\n",
         EXIT_PROJECT, {"files[0]", "exactly one file"}},
        {"check-version without a version resource",
         "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nflags = [\"check-version\"]\n", EXIT_PROJECT,
         {"files[0]", "no version resource"}},
        {"custom kind without folder", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nkind = \"custom\"\n",
         EXIT_PROJECT, {"bad.toml:5", "files[0].kind", "needs a folder"}},
        // Names the runtime or the uninstaller would refuse, or Windows would change.
        {"destination that climbs out", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\n"
         "destination = \"..\\\\..\\\\windows\\\\system32\"\n", EXIT_PROJECT,
         {"bad.toml:5", "files[0].destination", "\"..\" component"}},
        {"destination with a drive", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\ndestination = \"C:\\\\windows\"\n",
         EXIT_PROJECT, {"bad.toml:5", "files[0].destination", "names a drive"}},
        {"destination from the root", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\ndestination = \"/windows\"\n",
         EXIT_PROJECT, {"bad.toml:5", "files[0].destination", "starts with a backslash"}},
        {"destination ending in a dot", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\ndestination = \"docs.\"\n",
         EXIT_PROJECT, {"bad.toml:5", "files[0].destination", "ends in a dot or space"}},
        {"destination that is a device", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\ndestination = \"aux\\\\x\"\n",
         EXIT_PROJECT, {"bad.toml:5", "files[0].destination", "device name"}},
        {"folder that climbs out", "[product]\nname = \"P\"\n[[folders]]\npath = \"logs\\\\..\\\\..\\\\x\"\n", EXIT_PROJECT,
         {"bad.toml:4", "folders[0].path", "\"..\" component"}},
        {"folder with a drive", "[product]\nname = \"P\"\n[[folders]]\npath = \"C:\\\\windows\"\n", EXIT_PROJECT,
         {"bad.toml:4", "folders[0].path", "names a drive"}},
        {"custom folder that climbs out", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nkind = \"custom\"\n"
         "folder = \"#Windows#\\\\..\\\\x\"\n", EXIT_PROJECT, {"bad.toml:6", "files[0].folder", "\"..\" component"}},
        {"custom folder without a root", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\nkind = \"custom\"\n"
         "folder = \"tools\"\n", EXIT_PROJECT, {"bad.toml:6", "files[0].folder", "folder variable"}},
        {"shortcut group that climbs out", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\n"
         "shortcut = { name = \"S\", groups = [\"..\\\\..\\\\Desktop\"] }\n", EXIT_PROJECT,
         {"bad.toml:5", "groups", "below the Start menu", "\"..\" component"}},
        {"shortcut group with a drive", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\n"
         "shortcut = { name = \"S\", groups = [\"C:\\\\Tools\"] }\n", EXIT_PROJECT, {"bad.toml:5", "groups", "names a drive"}},
        {"shortcut named after a device", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\n"
         "desktop_shortcut = { name = \"nul\" }\n", EXIT_PROJECT, {"bad.toml:5", "name", "nul.lnk", "device name"}},
        {"uninstaller outside the destination", "[product]\nname = \"P\"\n[uninstaller]\nname = \"..\\\\Uninstal.exe\"\n",
         EXIT_PROJECT, {"bad.toml:4", "uninstaller.name", "\"..\" component"}},
        // Destinations the uninstaller could not remove, or that depend on where the setup runs.
        {"destination a drive root", "[product]\nname = \"P\"\ndefault_directory = 'C:\\'\n", EXIT_PROJECT,
         {"bad.toml:3", "product.default_directory", "root of a drive"}},
        {"destination relative to the current folder", "[product]\nname = \"P\"\ndefault_directory = '..\\x'\n",
         EXIT_PROJECT, {"bad.toml:3", "product.default_directory", "not a full path"}},
        {"destination a device", "[product]\nname = \"P\"\ndefault_directory = '#Program Files#\\CON'\n", EXIT_PROJECT,
         {"bad.toml:3", "product.default_directory", "device name"}},
        {"destination a share root", "[product]\nname = \"P\"\ndefault_directory = '\\\\server\\share'\n", EXIT_PROJECT,
         {"bad.toml:3", "product.default_directory", "root of a drive or share"}},
        {"destination in the long-path form", "[product]\nname = \"P\"\ndefault_directory = '\\\\?\\C:\\qq'\n",
         EXIT_PROJECT, {"bad.toml:3", "product.default_directory", "Windows reads it as \"C:\\qq\""}},
        {"destination a device path", "[product]\nname = \"P\"\ndefault_directory = '\\\\.\\NUL'\n", EXIT_PROJECT,
         {"bad.toml:3", "product.default_directory", "device or volume"}},
        {"destination with an unknown variable", "[product]\nname = \"P\"\ndefault_directory = '#Temp#\\P'\n",
         EXIT_PROJECT, {"bad.toml:3", "\"#Temp#\" is no folder"}},
        {"a language's destination", "[product]\nname = \"P\"\n[[language]]\ndefault_directory = 'C:\\P.\\x\\..'\n",
         EXIT_PROJECT, {"bad.toml:4", "language[0].default_directory", "Windows reads it as \"C:\\P\""}},
        {"product name that is a device", "[product]\nname = \"aux\"\n", EXIT_PROJECT,
         {"bad.toml:2", "product.name", "\"#Program Files#\\aux\" cannot be the destination"}},
        {"icon outside the destination", "[product]\nname = \"P\"\nicon = '..\\..\\Windows\\notepad.exe'\n",
         EXIT_PROJECT, {"bad.toml:3", "product.icon", "not a file below the destination", "\"..\" component"}},
        {"icon on a drive", "[product]\nname = \"P\"\nicon = 'C:\\Windows\\notepad.exe,1'\n", EXIT_PROJECT,
         {"bad.toml:3", "product.icon", "names a drive"}},
        {"icon in a folder variable", "[product]\nname = \"P\"\nicon = '#Windows#\\notepad.exe'\n", EXIT_PROJECT,
         {"bad.toml:3", "product.icon", "#windows#"}},
        {"control character in the publisher", "[product]\nname = \"P\"\npublisher = \"Acme\\r\\nDisplayName\"\n",
         EXIT_PROJECT, {"bad.toml:3", "product.publisher", "control character"}},
        // INI places of the remembered folder: the product's own file only.
        {"remembered in win.ini", "[product]\nname = \"P\"\n[remember]\nini_file = \"win.ini\"\nini_section = \"windows\"\n"
         "ini_key = \"load\"\n", EXIT_PROJECT, {"bad.toml:4", "remember.ini_file", "\"win.ini\" is the system's"}},
        {"remembered in a file leaving the Windows folder", "[product]\nname = \"P\"\n[remember]\n"
         "ini_file = '..\\..\\..\\rel.ini'\nini_section = \"s\"\nini_key = \"k\"\n", EXIT_PROJECT,
         {"bad.toml:4", "remember.ini_file", "not the product's own INI file"}},
        {"remembered through a variable never expanded", "[product]\nname = \"P\"\n[remember]\n"
         "ini_file = '#Windows#\\acme.ini'\nini_section = \"s\"\nini_key = \"k\"\n", EXIT_PROJECT,
         {"bad.toml:4", "remember.ini_file", "other path variable"}},
        {"remembered below the destination, leaving it", "[product]\nname = \"P\"\n[remember]\n"
         "ini_file = '#InstallDir#\\..\\acme.ini'\nini_section = \"s\"\nini_key = \"k\"\n", EXIT_PROJECT,
         {"bad.toml:4", "remember.ini_file", "not the product's own INI file"}},
        {"remembered in a program", "[product]\nname = \"P\"\n[remember]\nini_file = \"notepad.exe\"\n"
         "ini_section = \"s\"\nini_key = \"k\"\n", EXIT_PROJECT, {"bad.toml:4", "remember.ini_file", "\".ini\""}},
        {"INI key that is two", "[product]\nname = \"P\"\n[remember]\nini_file = \"acme.ini\"\nini_section = \"s\"\n"
         "ini_key = \"a=b\"\n", EXIT_PROJECT, {"bad.toml:6", "remember.ini_key", "'='"}},
        {"missing runtime", "[product]\nname = \"P\"\n[build]\nruntime = \"no-runtime.exe\"\n", EXIT_INPUT,
         {"bad.toml:4", "build.runtime", "not found"}},
        // Scope, architecture and registry values.
        {"unknown scope", "[product]\nname = \"P\"\nscope = \"everyone\"\n", EXIT_PROJECT,
         {"bad.toml:3", "product.scope", "machine"}},
        {"unknown architecture", "[product]\nname = \"P\"\narchitecture = \"arm64\"\n", EXIT_PROJECT,
         {"bad.toml:3", "product.architecture", "x64"}},
        {"per-user install into the system folder", "[product]\nname = \"P\"\nscope = \"user\"\n[[files]]\n"
         "source = \"a.txt\"\nkind = \"windows\"\n", EXIT_PROJECT, {"bad.toml:4", "files[0]", "scope \"user\"", "windows"}},
        {"per-user font", "[product]\nname = \"P\"\nscope = \"either\"\n[[files]]\nsource = \"a.txt\"\nkind = \"fonts\"\n",
         EXIT_PROJECT, {"bad.toml:4", "files[0]", "scope \"either\"", "fonts"}},
        {"per-user shared-library count", "[product]\nname = \"P\"\nscope = \"user\"\n[[files]]\nsource = \"a.txt\"\n"
         "kind = \"custom\"\nfolder = \"#installdir#\\\\lib\"\nflags = [\"shared\"]\n", EXIT_PROJECT,
         {"bad.toml:4", "files[0]", "shared libraries"}},
        {"per-user custom folder of the machine", "[product]\nname = \"P\"\nscope = \"user\"\n[[files]]\n"
         "source = \"a.txt\"\nkind = \"custom\"\nfolder = \"#CommonFiles#\\\\x\"\n", EXIT_PROJECT,
         {"bad.toml:4", "files[0]", "#CommonFiles#"}},
        {"per-user custom folder on a drive", "[product]\nname = \"P\"\nscope = \"user\"\n[[files]]\n"
         "source = \"a.txt\"\nkind = \"custom\"\nfolder = \"C:\\\\Tools\"\n", EXIT_PROJECT,
         {"bad.toml:4", "files[0]", "C:\\Tools", "#InstallDir#"}},
        {"per-user registry value in HKLM", "[product]\nname = \"P\"\nscope = \"user\"\n[[registry]]\nroot = \"HKLM\"\n"
         "key = \"Software\\\\P\"\ndata = \"x\"\n", EXIT_PROJECT, {"bad.toml:4", "registry[0]", "HKLM"}},
        {"per-user remembered folder in HKLM", "[product]\nname = \"P\"\nscope = \"user\"\n[remember]\n"
         "registry_root = \"HKLM\"\nregistry_key = \"Software\\\\P\"\n", EXIT_PROJECT,
         {"bad.toml:5", "remember.registry_root", "machine's registry"}},
        {"per-user removal in HKLM", "[product]\nname = \"P\"\nscope = \"user\"\n[uninstaller]\n"
         "remove_registry = [{ root = \"HKLM\", key = \"Software\\\\P\" }]\n", EXIT_PROJECT,
         {"bad.toml:4", "uninstaller", "HKLM"}},
        {"registry value without a root", "[product]\nname = \"P\"\n[[registry]]\nkey = \"Software\\\\P\"\ndata = \"x\"\n",
         EXIT_PROJECT, {"bad.toml:3", "registry[0]", "needs a root"}},
        {"registry value in a shared key", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\n"
         "key = \"Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run\"\ndata = \"x\"\n", EXIT_PROJECT,
         {"bad.toml:5", "registry[0].key", "shared", "never writes"}},
        {"unknown registry type", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"Software\\\\P\"\n"
         "type = \"dword\"\ndata = 1\n", EXIT_PROJECT, {"bad.toml:6", "registry[0].type", "number"}},
        {"number beyond 32 bits", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"Software\\\\P\"\n"
         "type = \"number\"\ndata = 4294967296\n", EXIT_PROJECT, {"bad.toml:7", "registry[0].data", "4294967295"}},
        {"number as a string", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"Software\\\\P\"\n"
         "type = \"number\"\ndata = \"1\"\n", EXIT_PROJECT, {"bad.toml:7", "registry[0].data", "integer"}},
        {"binary that is no hex", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"Software\\\\P\"\n"
         "type = \"binary\"\ndata = \"0g\"\n", EXIT_PROJECT, {"bad.toml:7", "registry[0].data", "hexadecimal"}},
        {"binary of an odd length", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"Software\\\\P\"\n"
         "type = \"binary\"\ndata = \"012\"\n", EXIT_PROJECT, {"bad.toml:7", "registry[0].data", "pairs"}},
        {"multi-string not an array", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"Software\\\\P\"\n"
         "type = \"multi-string\"\ndata = \"a\"\n", EXIT_PROJECT, {"bad.toml:7", "registry[0].data", "array of strings"}},
        {"multi-string with an empty string", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\n"
         "key = \"Software\\\\P\"\ntype = \"multi-string\"\ndata = [\"a\", \"\"]\n", EXIT_PROJECT,
         {"bad.toml:7", "registry[0].data", "empty string"}},
        {"unknown path variable", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"Software\\\\P\"\n"
         "data = \"#Destination#\\\\a.exe\"\n", EXIT_PROJECT, {"bad.toml:6", "registry[0].data", "#Destination#"}},
        {"registry value without data", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"Software\\\\P\"\n",
         EXIT_PROJECT, {"bad.toml:3", "registry[0]", "needs data"}},
        {"unknown uninstall choice", "[product]\nname = \"P\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"Software\\\\P\"\n"
         "data = \"x\"\nuninstall = \"never\"\n", EXIT_PROJECT, {"bad.toml:7", "registry[0].uninstall", "if-absent"}},
        {"excludes leave no file for a shortcut", "[product]\nname = \"P\"\n[[files]]\nsource = \"*.txt\"\n"
         "excludes = [\"*.txt\"]\nshortcut = { name = \"S\" }\n", EXIT_PROJECT, {"files[0]", "exactly one file"}},
    };
}

}  // namespace

TEST(BadProjects, EachHasItsOwnMessageAndExitCodeAndLeavesNoOutput) {
    // The vector is built once and lives until the loop ends. Checks inside the loop are EXPECT
    // and carry the row's name, so one wrong row does not hide the others.
    for (const BadProject& c : badProjects()) {
        fs::path dir = scratchFolder() / "case";
        fs::create_directories(dir);
        // These three files are what the rows refer to. "*.txt" must match more than one file for
        // the shortcut row, and a.txt and sub/A.TXT must differ only in case once they land in the
        // same folder, which makes them one file on Windows and gives "installed twice".
        writeFile(dir / "a.txt", "a");
        writeFile(dir / "b.txt", "b");
        writeFile(dir / "sub/A.TXT", "A");
        writeFile(dir / "bad.toml", c.toml);
        fs::path runtime = fakeRuntime(dir);
        // The row is recognised by its name, so renaming it in the table would break it. A runtime
        // on the command line would leave the missing one in the [build] table without effect, and
        // the build would not fail.
        std::string runtimeArg = std::string(c.name) == "missing runtime" ? "" : " --runtime " + quoted(runtime);
        // The folder out is not created here, so an output could only be there if the build had
        // made it.
        RunResult r = runPavo("build " + quoted(dir / "bad.toml") + runtimeArg + " -o " + quoted(dir / "out/setup.exe"), dir);
        EXPECT_EQ(c.code, r.code) << c.name << ": " << r.err;
        // The message is looked for in the error output; fragments are searched for one by one, so
        // the text between them is free to change.
        for (const std::string& fragment : c.says)
            EXPECT_NE(std::string::npos, r.err.find(fragment)) << c.name << ": \"" << fragment << "\" not in: " << r.err;
        // Besides the installer itself, the two working files named after it must be gone as well,
        // whichever stage the build stopped at.
        EXPECT_FALSE(fs::exists(dir / "out/setup.exe")) << c.name;
        EXPECT_FALSE(fs::exists(dir / "out/setup.exe.pavo-tmp")) << c.name;
        EXPECT_FALSE(fs::exists(dir / "out/setup.exe.pavo-data")) << c.name;
        // The next row starts without anything of this one, such as a stray output that would fail
        // its checks.
        fs::remove_all(dir);
    }
}

// Source files whose names Windows would not install as they stand: the
// runtime would refuse them, or install another name that the uninstaller
// then cannot find.
TEST(BadProjects, SourceNamesWindowsCannotHoldAreRefused) {
    // The path is taken below src, and says is the reason the message must give.
    struct NameCase { const char* file; const char* says; };
    // The test needs a file system that accepts these names, as the usual ones on Linux do. The
    // fault may be in a folder and not in the file: CON/x.txt and dir./x.txt have harmless last
    // parts. A device name counts with an extension too, as in aux.txt, and in lower case, as in
    // nul. In "ctl\x01.txt" the hexadecimal escape ends at the dot, so the name holds a single
    // control character.
    const NameCase cases[] = {
        {"a.", "ends in a dot or space"},        {"b ", "ends in a dot or space"},
        {"ab:c", "holds ':'"},                    {"ctl\x01.txt", "control character"},
        {"CON/x.txt", "device name"},             {"aux.txt", "device name"},
        {"nul", "device name"},                   {"dir./x.txt", "ends in a dot or space"},
        {"pipe|x", "holds '|'"},                  {"q?.txt", "holds '?'"},
    };
    for (const NameCase& c : cases) {
        fs::path dir = scratchFolder() / "case";
        writeFile(dir / "src" / c.file, "x");
        writeFile(dir / "bad.toml", "[product]\nname = \"P\"\n[[files]]\nsource = \"src/**\"\n");
        RunResult r = runPavo("build " + quoted(dir / "bad.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                                  quoted(dir / "setup.exe"), dir);
        // The limit code is expected here, although a destination written in the project with the
        // same faults gives EXIT_PROJECT: the project text is right, and it is a file found on
        // disk that cannot be installed.
        EXPECT_EQ(EXIT_LIMIT, r.code) << c.file << ": " << r.err;
        for (const char* fragment : {"bad.toml:3", "files[0]", c.says})
            EXPECT_NE(std::string::npos, r.err.find(fragment)) << c.file << ": \"" << fragment << "\" not in: " << r.err;
        EXPECT_FALSE(fs::exists(dir / "setup.exe")) << c.file;
        fs::remove_all(dir);
    }
}

// Keys the system or other programs share: the uninstaller would delete them.
TEST(BadProjects, SharedRegistryKeysAreNeverRemovedNorWritten) {
    // Root and key are put into the project as they stand, and says is the reason expected in the
    // message.
    struct KeyCase { const char* root; const char* key; const char* says; };
    // Three reasons are told apart. Most keys are refused as shared; a key below Uninstall that
    // belongs to another product is refused as a software-list entry; and "Software\\\\Company" is
    // really two backslashes in a row, which leaves an empty level between them.
    const KeyCase cases[] = {
        {"HKCR", "txtfile", "shared"},
        {"HKCR", ".exe", "shared"},
        {"HKCR", "exefile", "shared"},
        {"HKCR", "*", "shared"},
        {"HKCR", "lnkfile", "shared"},
        {"HKLM", "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "shared"},
        {"HKLM", "Software\\Classes\\exefile", "shared"},
        {"HKLM", "System\\CurrentControlSet", "shared"},
        {"HKLM", "SAM\\SAM", "shared"},
        {"HKLM", "Security\\Policy", "shared"},
        {"HKU", ".DEFAULT\\Software", "shared"},
        {"HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other Product", "software-list entry"},
        {"HKCU", "Software\\\\Company", "empty levels"},
        // A log naming Windows Installer's package type once removed it with its DefaultIcon.
        {"HKCR", "Msi.Package", "shared"},
        {"HKCR", "ms-settings", "shared"},
        {"HKCU", "Software\\Wine", "shared"},
    };
    for (const KeyCase& c : cases) {
        fs::path dir = scratchFolder() / "case";
        writeFile(dir / "bad.toml", std::string("[product]\nname = \"P\"\n[uninstaller]\n[[uninstaller.remove_registry]]\n") +
                                        "root = \"" + c.root + "\"\nkey = '" + c.key + "'\n");
        RunResult r = runPavo("build " + quoted(dir / "bad.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                                  quoted(dir / "setup.exe"), dir);
        // The runtime given is an accepted one, and the project holds nothing else unusual, so
        // this code can be put down to the key.
        EXPECT_EQ(EXIT_PROJECT, r.code) << c.key << ": " << r.err;
        for (const char* fragment : {"bad.toml:6", "remove_registry", c.says})
            EXPECT_NE(std::string::npos, r.err.find(fragment)) << c.key << ": \"" << fragment << "\" not in: " << r.err;
        fs::remove_all(dir);
    }
    // The folder remembered in the system's own value would be installed into
    // Program Files itself, and the uninstallation would delete the value.
    fs::path dir = scratchFolder();
    // The same rule is reached another way: here no removal is listed, the key comes from the
    // [remember] table. In double quotes TOML needs each backslash doubled, unlike in the cases
    // above.
    writeFile(dir / "bad.toml", "[product]\nname = \"P\"\n[remember]\nregistry_root = \"HKLM\"\n"
                                "registry_key = \"Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\"\n"
                                "registry_value = \"ProgramFilesDir\"\n");
    RunResult r = runPavo("build " + quoted(dir / "bad.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                              quoted(dir / "setup.exe"), dir);
    EXPECT_EQ(EXIT_PROJECT, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("bad.toml:5: remember.registry_key")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "setup.exe"));
}

// The forms a destination and an icon may take stay as written.
TEST(GoodProjects, DestinationsAndIconsInEveryAcceptedForm) {
    // The line is placed right after the product's name, so it is either another product key or
    // opens a table of its own. The two strings are the values expected after reading; an empty
    // icon means that none was set.
    struct Case { const char* line; std::string directory, icon; };
    // Where a case sets no directory, the expected one is the default, "#Program Files#\\P", made
    // with the product's name. Forward slashes come back as backslashes and a trailing one is
    // kept: D:/Apps/Widget/ becomes D:\\Apps\\Widget\\. An icon is given below the destination, so
    // bin/app.exe,2 gains #InstallDir# in front and keeps its index, while one that already starts
    // with the variable is not given it twice.
    const Case cases[] = {
        {"default_directory = '#Program Files#\\Acme\\Widget'", "#Program Files#\\Acme\\Widget", ""},
        {"default_directory = 'D:/Apps/Widget/'", "D:\\Apps\\Widget\\", ""},
        // A folder below a share: the uninstaller removes installations there.
        {"default_directory = '\\\\server\\share\\Widget'", "\\\\server\\share\\Widget", ""},
        {"default_directory = '#Parent#'", "#Parent#", ""},
        {"icon = 'bin/app.exe,2'", "#Program Files#\\P", "#InstallDir#\\bin\\app.exe,2"},
        {"icon = '#InstallDir#\\app.exe'", "#Program Files#\\P", "#InstallDir#\\app.exe"},
        {"publisher = 'Acme \u00c9ditions'", "#Program Files#\\P", ""},
        {"[remember]\nini_file = 'Acme Widget.ini'\nini_section = 'Widget'\nini_key = 'Folder'", "#Program Files#\\P", ""},
        // Below the destination: the runtime expands #InstallDir# in it.
        {"[remember]\nini_file = '#InstallDir#\\conf\\acme.ini'\nini_section = 'Widget'\nini_key = 'Folder'",
         "#Program Files#\\P", ""},
    };
    for (const Case& c : cases) {
        fs::path dir = scratchFolder();
        writeFile(dir / "p.toml", std::string("[product]\nname = \"P\"\n") + c.line + "\n");
        // readProject reports a refusal by throwing. Catching it here turns it into a failure that
        // names the line, and the remaining cases still run.
        try {
            Project p = readProject((dir / "p.toml").string());
            // None of these projects has a [[language]] table, so reading must provide a first
            // language by itself, with the product's directory in it.
            EXPECT_EQ(c.directory, p.languages[0].block.defaultDirectory) << c.line;
            EXPECT_EQ(c.icon, p.software.icon) << c.line;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.line << ": " << e.what();
        }
    }
}

// A first word that is no command is named, with the commands there are.
TEST(BadProjects, AnUnknownCommandIsNamedWithTheCommands) {
    fs::path dir = scratchFolder();
    // The arguments are passed as one command line; says is a piece of the error output, so the
    // list of commands may go on after it.
    struct Case { const char* args; const char* says; };
    // A near miss gets a suggestion and a word far from any command gets none. The second text
    // proves that, because the semicolon follows directly after the quoted word.
    const Case cases[] = {
        {"biuld x", "pavo: unknown command 'biuld' (did you mean 'build'?); the commands are: build, inspect, verify"},
        {"frobnicate", "pavo: unknown command 'frobnicate'; the commands are: build,"},
    };
    for (const Case& c : cases) {
        RunResult r = runPavo(c.args, dir);
        // An unknown command is a mistake in the command line and has its own code, apart from
        // those for projects.
        EXPECT_EQ(EXIT_USAGE, r.code) << c.args << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.args << ": " << r.err;
    }
}

TEST(BadProjects, UnwritableOutputIsAnOutputError) {
    fs::path dir = scratchFolder();
    writeFile(dir / "p.toml", "[product]\nname = \"P\"\n");
    // A regular file in the place of a folder makes the path impossible for any user. Removing
    // write permission would be a weaker test, since an administrator can write regardless.
    writeFile(dir / "blocker", "a file where a folder should be");
    RunResult r = runPavo("build " + quoted(dir / "p.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                              quoted(dir / "blocker/setup.exe"), dir);
    // The project and the runtime are good, so the failure must be blamed on the output and not on
    // an input.
    EXPECT_EQ(EXIT_OUTPUT, r.code) << r.err;
}

// An output that is one of the build's own inputs would replace it.
TEST(BadProjects, AnOutputThatIsAnInputIsRefusedAndTheInputStays) {
    fs::path dir = scratchFolder();
    writeFile(dir / "src/a.txt", "the source");
    writeFile(dir / "licence.txt", "the licence");
    // The project reads two further files, so that the loop below can aim the output at each kind
    // of input: project, source, runtime and licence.
    writeFile(dir / "p.toml", "[product]\nname = \"P\"\n[[language]]\nlicence_file = \"licence.txt\"\n"
                              "[[files]]\nsource = \"src/a.txt\"\n");
    fs::path runtime = fakeRuntime(dir);
    // A second name for the source file, with the ending an installer would have.
    fs::create_symlink(dir / "src/a.txt", dir / "link-to-source.exe");
    // The last two paths are other spellings of inputs, one through "..", one through the link.
    // Comparing the paths as text would miss both; they have to be resolved to the file they lead
    // to.
    for (const fs::path& out : {dir / "p.toml", dir / "src/a.txt", runtime, dir / "licence.txt",
                                dir / "src/../p.toml", dir / "link-to-source.exe"}) {
        // For the link this reads the file behind it, so the comparison after the build covers the
        // source itself.
        Bytes before = readBytes(out);
        RunResult r = runPavo("build -q --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " + quoted(runtime) +
                                  " -o " + quoted(out), dir);
        EXPECT_EQ(EXIT_OUTPUT, r.code) << out << ": " << r.err;
        // The wording matters as much as the code: EXIT_OUTPUT is also what an output that cannot
        // be written gives, so the message shows that the build refused for the right reason.
        EXPECT_NE(std::string::npos, r.err.find("which the build reads")) << r.err;
        EXPECT_EQ(before, readBytes(out)) << out;
    }
    // A volume file over an input: setup.D01 is the source here.
    writeFile(dir / "big/setup.D01", std::string(300000, 'x'));
    // The output, big/setup.exe, is not an input itself. With a volume size set, the installer is
    // split, and a volume takes the output's name with the ending D01, which is the source. The
    // check must therefore cover the volumes' names too.
    writeFile(dir / "v.toml", "[product]\nname = \"P\"\n[build]\nvolume_size = 65536\n[[files]]\nsource = \"big/setup.D01\"\n"
                              "compression = \"bzip2\"\nlevel = 1\n");
    RunResult r = runPavo("build -q --no-uninstaller " + quoted(dir / "v.toml") + " --runtime " + quoted(runtime) +
                              " -o " + quoted(dir / "big/setup.exe"), dir);
    EXPECT_EQ(EXIT_OUTPUT, r.code) << r.err;
    // The content is compared and not just the existence of the file, as a volume written over it
    // would bear the same name.
    EXPECT_EQ(std::string(300000, 'x'), readText(dir / "big/setup.D01"));
}

// A link at the temporary name is never written through: the target stays,
// and the installer is written under another temporary name.
TEST(AtomicOutput, ALinkAtTheTemporaryNameIsLeftAlone) {
    fs::path dir = scratchFolder();
    writeFile(dir / "victim.txt", "not to be overwritten");
    // The link has to be there before the build starts, at the name the build tries first for its
    // temporary file. Opening that name in the ordinary way would follow the link and overwrite
    // victim.txt.
    fs::create_symlink(dir / "victim.txt", dir / "setup.exe.pavo-tmp");
    writeFile(dir / "p.toml", "[product]\nname = \"P\"\n");
    RunResult r = runPavo("build -q --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " +
                              quoted(fakeRuntime(dir)) + " -o " + quoted(dir / "setup.exe"), dir);
    // The occupied name is no reason to fail: the build must move on to another one and succeed.
    // The checks after this have no meaning without an installer.
    ASSERT_EQ(EXIT_OK, r.code) << r.err;
    EXPECT_EQ("not to be overwritten", readText(dir / "victim.txt"));
    // The build must not remove or replace what it did not create, so the link is still a link.
    EXPECT_TRUE(fs::is_symlink(dir / "setup.exe.pavo-tmp"));
    // The second name was used in place of the first, and it must be gone once the installer has
    // its final name.
    EXPECT_FALSE(fs::exists(dir / "setup.exe.pavo-tmp.1"));
    // Shows that the detour through the other name still produced a complete installer.
    EXPECT_EQ(0, runPavo("verify " + quoted(dir / "setup.exe"), dir).code);
}

// SOURCE_DATE_EPOCH is whole seconds up to the end of 9999, or the build stops
// before it starts; a larger number used to wrap into a negative time.
TEST(BadProjects, ASourceDateEpochThatIsNoTimeIsACommandLineError) {
    fs::path dir = scratchFolder();
    writeFile(dir / "a.txt", "a");
    writeFile(dir / "p.toml", "[product]\nname = \"P\"\n[[files]]\nsource = \"a.txt\"\n");
    // One command serves for all the values, so the variable is the only thing that changes
    // between a refusal and a success.
    std::string command = "build -q --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " +
                          quoted(fakeRuntime(dir)) + " -o " + quoted(dir / "setup.exe");
    // Each value fails in its own way. The first does not fit 64 bits at all, the second is 2^63,
    // one more than a signed 64-bit number holds, and the third is the first second of the year
    // 10000. Then come a negative number, digits followed by letters, and a leading space, which
    // the C library's number functions would skip.
    for (const char* bad : {"99999999999999999999", "9223372036854775808", "253402300800", "-1", "12abc", " 1", ""}) {
        // The variable is set in the test's own process and reaches the tool through its
        // environment. The last argument lets each round replace the value of the one before.
        setenv("SOURCE_DATE_EPOCH", bad, 1);
        RunResult r = runPavo(command, dir);
        EXPECT_EQ(EXIT_USAGE, r.code) << "\"" << bad << "\": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find("SOURCE_DATE_EPOCH must be a number of seconds")) << r.err;
        // The installer must not exist after any of these runs; the first one to be written is
        // that of the accepted value below.
        EXPECT_FALSE(fs::exists(dir / "setup.exe")) << bad;
    }
    // The largest value accepted, one less than the third one refused above: 253402300799 is the
    // last second of 9999.
    setenv("SOURCE_DATE_EPOCH", "253402300799", 1);
    RunResult last = runPavo(command, dir);
    // Cleared before the assertion, because a failed assertion leaves the test at once and would
    // pass the variable on to later tests in the same process.
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(EXIT_OK, last.code) << last.err;
    RunResult inspect = runPavo("inspect " + quoted(dir / "setup.exe"), dir);
    // The variable is no longer set when inspect runs, so the time it prints has to come from the
    // installer.
    EXPECT_NE(std::string::npos, inspect.out.find("9999-12-31T23:59:59Z")) << inspect.out;
}

// Only Pavo's own runtime and uninstaller, of the version this pavo writes
// for, go into an installer; the message says what the file is instead.
TEST(BadProjects, ARuntimeOrUninstallerThatIsNotPavosIsRefused) {
    // Each case owns the bytes of its program. The field says is what the message must report the
    // file to be.
    struct ProgramCase { const char* name; Bytes program; const char* says; };
    Bytes dll = fakeProgram("Pavo.Setup");
    // The three changes patch single header fields of a good program. The offsets fit a PE
    // signature at 0x40: the file header follows at 0x44, its characteristics at 0x56 and the
    // optional header at 0x58. The value 0x2102 includes the 0x2000 flag that marks a DLL.
    putU16(dll.data() + 0x56, 0x2102);
    Bytes pe64 = fakeProgram("Pavo.Setup");
    // The first field of the optional header is its magic number, and 0x20B is the 64-bit form,
    // PE32+. The rest of the header stays as it was, so the refusal must rest on this field.
    putU16(pe64.data() + 0x58, 0x20B);
    Bytes console = fakeProgram("Pavo.Setup");
    // The subsystem lies 68 bytes into the optional header, and 3 is a console program.
    putU16(console.data() + 0x58 + 68, 3);
    // The first rows get the identity wrong, the last three keep the right identity and get the
    // kind of program wrong, so a matching manifest alone is not enough. The row without a
    // manifest does have a resource, but of type 16, version information, where a manifest is type
    // 24.
    const ProgramCase runtimes[] = {
        {"text", Bytes{'n', 'o', 't', 'p', 'e', '\n'}, "not a Windows program"},
        {"uninstaller", fakeProgram("Pavo.Uninstaller"), "\"Pavo.Uninstaller\" of version 1.0.0.0"},
        {"another version", fakeProgram("Pavo.Setup", "2.0.0.0"), "\"Pavo.Setup\" of version 2.0.0.0"},
        {"another program", fakeProgram("Contoso.Tool"), "\"Contoso.Tool\""},
        {"no manifest", peWithResource(16, 1, Bytes(60, 0)), "without a manifest"},
        {"a library", dll, "a library"},
        {"64-bit", pe64, "not a 32-bit x86 Windows program"},
        {"a console program", console, "not a Windows GUI program"},
    };
    for (const ProgramCase& c : runtimes) {
        fs::path dir = scratchFolder() / "case";
        writeBytes(dir / "rt.exe", c.program);
        writeFile(dir / "p.toml", "[product]\nname = \"P\"\n");
        // Without an uninstaller the runtime is the only program the build has to judge, so the
        // error cannot come from the other one.
        RunResult r = runPavo("build --no-uninstaller " + quoted(dir / "p.toml") + " --runtime " + quoted(dir / "rt.exe") +
                                  " -o " + quoted(dir / "setup.exe"), dir);
        // A wrong program counts as a bad input, the same code as for a file that is not found.
        EXPECT_EQ(EXIT_INPUT, r.code) << c.name << ": " << r.err;
        // The first fragment is the same for each case and says what was expected, with name and
        // version; the second says what was found.
        for (const char* fragment : {"rt.exe: not the runtime this pavo builds for (Pavo.Setup 1.0.0.0)", c.says})
            EXPECT_NE(std::string::npos, r.err.find(fragment)) << c.name << ": \"" << fragment << "\" not in: " << r.err;
        fs::remove_all(dir);
    }
    // Fewer rows than for the runtime, but with the roles swapped: a valid Pavo.Setup is refused
    // here just as Pavo.Uninstaller was above. A lower version is refused as well as a higher one,
    // so only the exact version passes.
    const ProgramCase uninstallers[] = {
        {"text", Bytes{'n', 'o', 't', 'p', 'e', '\n'}, "not a Windows program"},
        {"the runtime", fakeProgram("Pavo.Setup"), "\"Pavo.Setup\" of version 1.0.0.0"},
        {"another version", fakeProgram("Pavo.Uninstaller", "0.9.0.0"), "of version 0.9.0.0"},
    };
    for (const ProgramCase& c : uninstallers) {
        fs::path dir = scratchFolder() / "case";
        writeBytes(dir / "un.exe", c.program);
        // The uninstaller is named in the project and not on the command line, which tests the
        // other way a program gets into a build.
        writeFile(dir / "p.toml", "[product]\nname = \"P\"\n[uninstaller]\nexecutable = \"un.exe\"\n");
        // This command leaves out --no-uninstaller, or un.exe would not be needed, and it passes a
        // valid runtime so that the uninstaller is the only program at fault.
        RunResult r = runPavo("build " + quoted(dir / "p.toml") + " --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                                  quoted(dir / "setup.exe"), dir);
        EXPECT_EQ(EXIT_INPUT, r.code) << c.name << ": " << r.err;
        for (const char* fragment : {"not the uninstaller this pavo builds for (Pavo.Uninstaller 1.0.0.0)", c.says})
            EXPECT_NE(std::string::npos, r.err.find(fragment)) << c.name << ": \"" << fragment << "\" not in: " << r.err;
        fs::remove_all(dir);
    }
}

// The identities pavo expects are the ones the programs' manifests give.
TEST(BadProjects, TheManifestsNameTheProgramsAsPavoExpects) {
    // Ties the constants in the tool to the files the real programs are built from. If a version
    // is raised in one place only, this test fails before any build refuses its own runtime.
    for (const char* file : {"runtime/resources/runtime.manifest", "uninstaller/resources/uninstaller.manifest"}) {
        std::string manifest = readText(fs::path(PAVO_SOURCE_DIR) / file);
        // The first such tag is taken as the program's own. A Windows manifest may hold further
        // ones for the assemblies it depends on, so an own tag placed after those would make this
        // test read the wrong one.
        size_t own = manifest.find("<assemblyIdentity");
        ASSERT_NE(std::string::npos, own) << file;
        // Cutting at the closing bracket keeps the search inside this one tag, so a name or
        // version further down cannot satisfy it.
        std::string tag = manifest.substr(own, manifest.find('>', own) - own);
        // The choice goes by the path: only the first contains "runtime".
        std::string name = std::string(file).find("runtime") != std::string::npos ? RUNTIME_IDENTITY : UNINSTALLER_IDENTITY;
        // The space in front and the quotes around the value make it a match of the whole
        // attribute, so a longer name that merely starts or ends alike does not pass.
        EXPECT_NE(std::string::npos, tag.find(" name=\"" + name + "\"")) << file << ": " << tag;
        EXPECT_NE(std::string::npos, tag.find(" version=\"" + std::string(PROGRAM_VERSION) + "\"")) << file << ": " << tag;
    }
}

TEST(AtomicOutput, AnUncommittedOutputLeavesNothing) {
    fs::path dir = scratchFolder();
    {
        // The inner braces end the object's life before the check. Nothing commits it, so its
        // destructor is what has to clean up.
        AtomicOutput out((dir / "setup.exe").string());
        out.write(Bytes(1000, 1));
    }
    // An empty folder rules out the final name and also a temporary file under whatever name was
    // used.
    EXPECT_TRUE(fs::is_empty(dir));
    writeFile(dir / "setup.exe", "old");
    {
        // The same again with an installer already in place. Data goes to the final name only on a
        // commit, so neither opening nor writing may touch the old file.
        AtomicOutput out((dir / "setup.exe").string());
        out.write(Bytes(10, 2));
    }
    EXPECT_EQ("old", readText(dir / "setup.exe"));   // a failed build keeps the previous installer
}
