// pavo: builds installers from project files, and inspects, verifies and
// extracts existing ones.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "format/records.h"
#include "tool/build/build.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/defaults/names.h"
#include "tool/project/project.h"
#include "tool/check/check.h"
#include "tool/metadata/metadata.h"

namespace fs = std::filesystem;

namespace {

// The version, and the runtime and uninstaller a build without options would take.
std::string versionText(const std::string& folder) {
    std::string text = "pavo " PAVO_VERSION;
    const char* env = std::getenv("PAVO_RUNTIME");
    std::string first;
    for (const std::string& method : runtimeMethods()) {
        std::string runtime = env && *env ? env : ownRuntime(folder, method);
        if (runtime.empty()) {
            text += "\nruntime (" + method + "): none found (give --runtime)";
            continue;
        }
        if (first.empty()) first = runtime;
        text += "\nruntime (" + method + "): " + runtime;
        uint64_t size = 0;
        if (fileSize(runtime, size)) text += " (" + std::to_string(size) + " bytes)";
    }
    if (first.empty()) return text;
    fs::path uninstaller = fs::u8path(first).parent_path() / "uninstaller.exe";
    std::error_code ec;
    if (fs::is_regular_file(uninstaller, ec)) text += "\nuninstaller: " + uninstaller.string();
    return text;
}

// The project file's JSON Schema: installed beside the runtime, or the source
// tree's for pavo run where it was built. Empty when neither is there.
std::string projectSchema(const std::string& folder) {
    std::error_code ec;
    std::string runtime = ownRuntime(folder);
    fs::path installed = fs::u8path(runtime).parent_path() / "pavo-project.schema.json";
    if (!runtime.empty() && fs::is_regular_file(installed, ec)) return installed.string();
#ifdef PAVO_SOURCE_SCHEMA
    if (fs::is_regular_file(fs::u8path(PAVO_SOURCE_SCHEMA), ec)) return PAVO_SOURCE_SCHEMA;
#endif
    return "";
}

// "welcome" or "welcome:1" (page, language).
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
            if (language.empty() || *end || l < 0 || l > 15) break;
            return {uint16_t(i), uint16_t(l)};
        }
    throw ToolError(EXIT_USAGE, "--preview takes PAGE or PAGE:LANGUAGE, PAGE one of welcome, information, licence, "
                                "directory, confirmation, progress, finish");
}

// A first word that names no command would otherwise read as "a subcommand
// is required"; it is named, with the commands there are.
void refuseUnknownCommand(const CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return;
    std::string word = argv[1];
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
    for (const std::string& n : names)
        if (n == word) return;
    throw ToolError(EXIT_USAGE, "unknown command '" + word + "'" + didYouMean(word, names) +
                                    "; the commands are: " + nameList(names) + " (pavo --help says more)");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"pavo: builds Windows installers from a TOML project file"};
    app.require_subcommand(1);
    // Paths such as /tmp/x are arguments, not Windows-style switches, on every system.
    app.allow_windows_style_options(false);
    std::string self = toolFolder(argv[0]);
    app.set_version_flag("--version", [&self] { return versionText(self); });

    CLI::App* build = app.add_subcommand("build", "build an installer from a project file");
    std::string project, output, runtime, preview, uninstaller, metadata;
    unsigned threads = 0;
    uint64_t volumeSize = 0;
    bool quiet = false, silent = false, noUninstaller = false;
    build->add_option("PROJECT", project, "the project file (TOML)")->required();
    build->add_option("-o,--output", output, "the installer to write (default: [build] output, or setup.exe beside the project)");
    build->add_option("--runtime", runtime, "the runtime executable (default: [build] runtime, $PAVO_RUNTIME, or the one pavo was installed with)");
    build->add_option("--uninstaller", uninstaller, "the uninstaller to carry (default: [uninstaller] executable, $PAVO_UNINSTALLER, or uninstaller.exe beside the runtime or pavo)");
    build->add_flag("--no-uninstaller", noUninstaller, "carry no uninstaller");
    build->add_option("--threads", threads, "compression threads (default: all cores)");
    build->add_option("--volume-size", volumeSize, "split the data into volume files of at most this many bytes");
    build->add_option("--preview", preview, "write a PreviewRecord: PAGE[:LANGUAGE]");
    build->add_flag("--silent", silent, "install without a wizard (as [options] silent = true)");
    build->add_flag("-q,--quiet", quiet, "no progress bar and no summary");
    build->add_option("--metadata", metadata, "also write winget, Intune and Chocolatey metadata of the setup into this folder");

    CLI::App* inspect = app.add_subcommand("inspect", "list the records, languages, texts, layouts and items of an installer");
    std::string installer;
    bool json = false;
    inspect->add_option("SETUP", installer, "the installer")->required();
    inspect->add_flag("--json", json, "JSON output");

    CLI::App* verify = app.add_subcommand("verify", "decode every record and stream and check sizes and checksums");
    verify->add_option("SETUP", installer, "the installer")->required();

    CLI::App* extract = app.add_subcommand("extract", "write the items of an installer into a folder");
    std::string folder;
    int language = 0;
    extract->add_option("SETUP", installer, "the installer")->required();
    extract->add_option("DIR", folder, "the folder to write into")->required();
    extract->add_option("--language", language, "the language whose items are written (default 0)");

    CLI::App* fresh = app.add_subcommand("new", "write a commented project that builds as it stands");
    fresh->add_option("DIR", folder, "the project's folder (made when missing)")->required();

    CLI::App* check = app.add_subcommand("check", "install and uninstall a setup in a throw-away Wine prefix and report what differs");
    CheckOptions checking;
    check->add_option("SETUP", checking.setup, "the installer")->required();
    check->add_option("--json", checking.jsonFile, "also write the report as JSON to this file");
    check->add_flag("--keep", checking.keep, "keep the prefix and print its path");
    check->add_option("--scope", checking.scope, "machine or user (default machine)");
    check->add_option("--arch", checking.arch, "x86, or x64 for a 64-bit prefix (default x86)");

    // Arguments are UTF-8 from here on, on Windows too.
    std::vector<std::string> words = utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv{argv[0]};
    for (std::string& w : words) utf8Argv.push_back(&w[0]);
    try {
        refuseUnknownCommand(app, int(utf8Argv.size()), utf8Argv.data());
        app.parse(int(utf8Argv.size()), utf8Argv.data());
    } catch (const ToolError& e) {
        std::fprintf(stderr, "pavo: %s\n", e.what());
        return e.code;
    } catch (const CLI::ParseError& e) {
        int rc = app.exit(e);
        return rc == 0 ? 0 : EXIT_USAGE;
    }

    try {
        if (*build) {
            auto start = std::chrono::steady_clock::now();
            Project p = readProject(project);
            if (silent) p.appearance.flags |= appearance::FLAG_SILENT;
            BuildOptions o;
            o.output = output;
            o.runtime = runtime;
            o.toolDirectory = self;
            o.uninstaller = uninstaller;
            o.noUninstaller = noUninstaller;
            o.threads = threads;
            if (build->count("--volume-size")) {
                if (volumeSize < 65536) throw ToolError(EXIT_USAGE, "--volume-size must be at least 65536");
                o.volumeSize = volumeSize;
            }
            if (!preview.empty()) o.preview = parsePreview(preview);
            o.progress = !quiet && stderrIsTerminal();
            BuildResult r = buildInstaller(p, o);
            if (!metadata.empty()) writeMetadata(p, r.files[0], metadata, r.warnings);
            for (const std::string& w : r.warnings) std::fprintf(stderr, "pavo: warning: %s\n", w.c_str());
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!quiet) {
                std::printf("%s: %llu bytes in %zu file(s), %zu items (%zu stored: they do not compress), %u threads, "
                            "%.2f s\n", r.files[0].c_str(), (unsigned long long)r.bytes, r.files.size(), r.items,
                            r.storedFiles, r.threads, seconds);
            }
            return EXIT_OK;
        }
        if (*inspect) return runInspect(installer, json, std::cout);
        if (*verify) return runVerify(installer, std::cout);
        if (*extract) return runExtract(installer, folder, language, std::cout);
        if (*check) return runCheck(checking, std::cout);
        if (*fresh) return runNew(folder, projectSchema(self), std::cout);
    } catch (const ToolError& e) {
        std::fprintf(stderr, "pavo: %s\n", e.what());
        return e.code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pavo: %s\n", e.what());
        return EXIT_INTERNAL;
    }
    return EXIT_INTERNAL;
}
