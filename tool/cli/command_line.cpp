// pavo's command line.
#include "tool/cli/command_line.h"

#include <cstdlib>
#include <filesystem>

#include "tool/build/build.h"
#include "tool/defaults/names.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"

namespace fs = std::filesystem;

namespace {

// The version, and the runtime and uninstaller a build without options would take.
std::string versionText(const std::string& folder) {
    std::string text = "pavo " PAVO_VERSION;
    const char* env = std::getenv("PAVO_RUNTIME");
    std::string first;
    for (const std::string& method : runtimeMethods()) {
        // PAVO_RUNTIME, when set and not empty, stands in for every method, so each line then
        // names the same runtime. An empty variable counts as unset, and each method gets its own
        // lookup.
        std::string runtime = env && *env ? env : ownRuntime(folder, method);
        if (runtime.empty()) {
            text += "\nruntime (" + method + "): none found (give --runtime)";
            continue;
        }
        // The first runtime found decides which folder is searched for uninstaller.exe below. When
        // no method has one, first stays empty and the text ends without an uninstaller line.
        if (first.empty()) first = runtime;
        text += "\nruntime (" + method + "): " + runtime;
        uint64_t size = 0;
        // A size that cannot be read is left out; the path is still printed, so a wrong
        // PAVO_RUNTIME shows up in the output.
        if (fileSize(runtime, size)) text += " (" + std::to_string(size) + " bytes)";
    }
    if (first.empty()) return text;
    fs::path uninstaller = fs::u8path(first).parent_path() / "uninstaller.exe";
    std::error_code ec;
    if (fs::is_regular_file(uninstaller, ec)) text += "\nuninstaller: " + uninstaller.string();
    return text;
}

// A first word that names no command would otherwise read as "a subcommand
// is required"; it is named, with the commands there are.
void refuseUnknownCommand(const CLI::App& app, int argc, char** argv) {
    // No word at all, or one that starts with a dash, is left to CLI11, which answers --help and
    // --version and reports a missing subcommand itself.
    if (argc < 2 || argv[1][0] == '-') return;
    std::string word = argv[1];
    std::vector<std::string> names;
    // The empty filter makes CLI11 return the subcommands that are defined; the overload without
    // an argument returns those already parsed, and nothing has been parsed yet.
    for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
    for (const std::string& n : names)
        if (n == word) return;
    throw ToolError(EXIT_USAGE, "unknown command '" + word + "'" + didYouMean(word, names) +
                                    "; the commands are: " + nameList(names) + " (pavo --help says more)");
}

}  // namespace

// Splits at the first colon and turns the page name into its index in PAGE_NAMES. "welcome" gives
// language 0 and "welcome:3" gives language 3. An unknown page and a bad language both end at the
// one throw at the bottom.
std::pair<uint16_t, uint16_t> parsePreview(const std::string& text) {
    std::string page = text, language = "0";
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        page = text.substr(0, colon);
        language = text.substr(colon + 1);
    }
    for (size_t i = 0; i < PAGE_NAMES.size(); ++i)
        if (PAGE_NAMES[i] == page) {
            char* end = nullptr;
            long l = std::strtol(language.c_str(), &end, 10);
            // The empty test is needed because strtol reads "" as 0 with *end at the terminator,
            // so "welcome:" would pass as language 0. *end refuses trailing text such as "1:2",
            // and a number too large for long comes back as LONG_MAX, which is above 15. The break
            // leaves the loop for the throw.
            if (language.empty() || *end || l < 0 || l > 15) break;
            return {uint16_t(i), uint16_t(l)};
        }
    throw ToolError(EXIT_USAGE, "--preview takes PAGE or PAGE:LANGUAGE, PAGE one of welcome, information, licence, "
                                "directory, confirmation, progress, finish");
}

// Binds each option to a field of line_ or to preview_, which CLI11 fills during parse. The
// bindings refer to this object's own members, so it has to stay in place as long as app_ is used.
CommandLine::CommandLine(const std::string& self) : app_("pavo: builds Windows installers from a TOML project file") {
    app_.require_subcommand(1);
    // Paths such as /tmp/x are arguments, not Windows-style switches, on every system.
    app_.allow_windows_style_options(false);
    // The folder is captured by value because the callback runs later, during parse, when the
    // constructor's argument may be gone. The runtime lookup therefore costs nothing unless
    // --version is given.
    app_.set_version_flag("--version", [self] { return versionText(self); });
    Invocation& l = line_;

    CLI::App* build = build_ = app_.add_subcommand("build", "build an installer from a project file");
    build->add_option("PROJECT", l.project, "the project file (TOML)")->required();
    build->add_option("-o,--output", l.output, "the installer to write (default: [build] output, or setup.exe beside the project)");
    build->add_option("--runtime", l.runtime, "the runtime executable (default: [build] runtime, $PAVO_RUNTIME, or the one pavo was installed with)");
    build->add_option("--uninstaller", l.uninstaller, "the uninstaller to carry (default: [uninstaller] executable, $PAVO_UNINSTALLER, or uninstaller.exe beside the runtime or pavo)");
    build->add_flag("--no-uninstaller", l.noUninstaller, "carry no uninstaller");
    build->add_option("--threads", l.threads, "compression threads (default: all cores)");
    build->add_option("--volume-size", l.volumeSize, "split the data into volume files of at most this many bytes");
    // Kept as text in preview_ and converted in parse(), so that a bad value is reported as a
    // ToolError with the list of pages.
    build->add_option("--preview", preview_, "write a PreviewRecord: PAGE[:LANGUAGE]");
    build->add_flag("--silent", l.silent, "install without a wizard (as [options] silent = true)");
    build->add_flag("-q,--quiet", l.quiet, "no progress bar and no summary");
    build->add_option("--metadata", l.metadata, "also write winget, Intune and Chocolatey metadata of the setup into this folder");

    CLI::App* inspect = inspect_ = app_.add_subcommand("inspect", "list the records, languages, texts, layouts and items of an installer");
    // inspect, verify and extract share l.installer, and extract and new share l.folder. They
    // cannot collide, since exactly one subcommand is required per run.
    inspect->add_option("SETUP", l.installer, "the installer")->required();
    inspect->add_flag("--json", l.json, "JSON output");

    CLI::App* verify = verify_ = app_.add_subcommand("verify", "decode every record and stream and check sizes and checksums");
    verify->add_option("SETUP", l.installer, "the installer")->required();

    CLI::App* extract = extract_ = app_.add_subcommand("extract", "write the items of an installer into a folder");
    extract->add_option("SETUP", l.installer, "the installer")->required();
    extract->add_option("DIR", l.folder, "the folder to write into")->required();
    extract->add_option("--language", l.language, "the language whose items are written (default 0)");

    CLI::App* fresh = new_ = app_.add_subcommand("new", "write a commented project that builds as it stands");
    fresh->add_option("DIR", l.folder, "the project's folder (made when missing)")->required();

    CLI::App* check = check_ = app_.add_subcommand("check", "install and uninstall a setup in a throw-away Wine prefix and report what differs");
    check->add_option("SETUP", l.checking.setup, "the installer")->required();
    check->add_option("--json", l.checking.jsonFile, "also write the report as JSON to this file");
    check->add_flag("--keep", l.checking.keep, "keep the prefix and print its path");
    check->add_option("--scope", l.checking.scope, "machine or user (default machine)");
    check->add_option("--arch", l.checking.arch, "x86, or x64 for a 64-bit prefix (default x86)");
}

Invocation CommandLine::parse(int argc, char** argv) {
    // Has to come before app_.parse, which would otherwise throw its own, less helpful error for
    // an unknown word.
    refuseUnknownCommand(app_, argc, argv);
    app_.parse(argc, argv);
    // --help, --version and CLI11's refusals have left by exception before this point, so the copy
    // starts from a completed parse. The command and the converted preview are set in the copy;
    // line_ keeps what CLI11 stored.
    Invocation l = line_;
    if (*build_) {
        l.command = Invocation::BUILD;
        // count() tells an explicit "--volume-size 0" from an absent option. Both leave 0 in the
        // field, but the explicit one is refused, while the absent one keeps its meaning of one
        // file.
        if (build_->count("--volume-size") && l.volumeSize < 65536)
            throw ToolError(EXIT_USAGE, "--volume-size must be at least 65536");
        if (!preview_.empty()) {
            l.preview = parsePreview(preview_);
            l.previewGiven = true;
        }
    }
    if (*inspect_) l.command = Invocation::INSPECT;
    if (*verify_) l.command = Invocation::VERIFY;
    if (*extract_) l.command = Invocation::EXTRACT;
    if (*new_) l.command = Invocation::NEW;
    if (*check_) l.command = Invocation::CHECK;
    return l;
}

int CommandLine::exit(const CLI::ParseError& e) { return app_.exit(e); }
