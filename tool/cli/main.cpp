// pavo: builds installers from project files, and inspects, verifies and
// extracts existing ones.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "format/records.h"
#include "tool/build/build.h"
#include "tool/cli/command_line.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/defaults/names.h"
#include "tool/project/project.h"
#include "tool/check/check.h"
#include "tool/metadata/metadata.h"

namespace fs = std::filesystem;

namespace {

// The project file's JSON Schema: installed beside the runtime, or the source
// tree's for pavo run where it was built. Empty when neither is there.
std::string projectSchema(const std::string& folder) {
    std::error_code ec;
    std::string runtime = ownRuntime(folder);
    fs::path installed = fs::u8path(runtime).parent_path() / "pavo-project.schema.json";
    // With no runtime found, the path above shrinks to the bare file name and would match a file
    // in the current folder, so the empty case is tested first.
    if (!runtime.empty() && fs::is_regular_file(installed, ec)) return installed.string();
#ifdef PAVO_SOURCE_SCHEMA
    if (fs::is_regular_file(fs::u8path(PAVO_SOURCE_SCHEMA), ec)) return PAVO_SOURCE_SCHEMA;
#endif
    // An empty result makes `pavo new` leave out the #:schema line of the project it writes.
    return "";
}

}  // namespace

// Parses first, then runs one command, with separate handlers for the two stages. Errors go to
// stderr with the prefix "pavo:", and a ToolError carries its own exit code.
int main(int argc, char** argv) {
    std::string self = toolFolder(argv[0]);
    CommandLine line(self);
    // Arguments are UTF-8 from here on, on Windows too.
    std::vector<std::string> words = utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv{argv[0]};
    // The pointers lead into the strings of words, so the loop goes by reference and words must
    // neither change nor go out of scope before parse returns. argv[0] is passed on as it came.
    for (std::string& w : words) utf8Argv.push_back(&w[0]);
    Invocation a;
    try {
        a = line.parse(int(utf8Argv.size()), utf8Argv.data());
    } catch (const ToolError& e) {
        std::fprintf(stderr, "pavo: %s\n", e.what());
        return e.code;
    } catch (const CLI::ParseError& e) {
        int rc = line.exit(e);
        // CLI11 returns 0 for --help and --version; its various non-zero codes are all folded into
        // EXIT_USAGE.
        return rc == 0 ? 0 : EXIT_USAGE;
    }

    try {
        switch (a.command) {
        case Invocation::BUILD: {
            // Started before the project is read, so the time in the summary covers reading,
            // building and writing metadata.
            auto start = std::chrono::steady_clock::now();
            Project p = readProject(a.project);
            // The option can only add the flag: a project that is silent already stays so without
            // it.
            if (a.silent) p.appearance.flags |= appearance::FLAG_SILENT;
            BuildOptions o;
            o.output = a.output;
            o.runtime = a.runtime;
            o.toolDirectory = self;
            o.uninstaller = a.uninstaller;
            o.noUninstaller = a.noUninstaller;
            o.threads = a.threads;
            // Zero means that the option was not given, and the default of BuildOptions stands.
            // The preview below is handled alike through previewGiven.
            if (a.volumeSize) o.volumeSize = a.volumeSize;
            if (a.previewGiven) o.preview = a.preview;
            // Progress needs a terminal on stderr, so redirected output gets no progress bar even
            // without --quiet.
            o.progress = !a.quiet && stderrIsTerminal();
            BuildResult r = buildInstaller(p, o);
            // Runs after the build, since it is handed the finished setup, r.files[0], and before
            // the loop that prints r.warnings, the list it also receives.
            if (!a.metadata.empty()) writeMetadata(p, r.files[0], a.metadata, r.warnings);
            for (const std::string& w : r.warnings) std::fprintf(stderr, "pavo: warning: %s\n", w.c_str());
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!a.quiet) {
                std::printf("%s: %llu bytes in %zu file(s), %zu items (%zu stored: they do not compress), %u threads, "
                            "%.2f s\n", r.files[0].c_str(), (unsigned long long)r.bytes, r.files.size(), r.items,
                            r.storedFiles, r.threads, seconds);
            }
            return EXIT_OK;
        }
        case Invocation::INSPECT: return runInspect(a.installer, a.json, std::cout);
        case Invocation::VERIFY: return runVerify(a.installer, std::cout);
        case Invocation::EXTRACT: return runExtract(a.installer, a.folder, a.language, std::cout);
        case Invocation::CHECK: return runCheck(a.checking, std::cout);
        case Invocation::NEW: return runNew(a.folder, projectSchema(self), std::cout);
        case Invocation::NONE: break;
        }
    } catch (const ToolError& e) {
        std::fprintf(stderr, "pavo: %s\n", e.what());
        return e.code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pavo: %s\n", e.what());
        // Exceptions other than ToolError carry no exit code of their own and count as internal
        // errors.
        return EXIT_INTERNAL;
    }
    // Reached only with Command NONE, which a successful parse does not leave behind because a
    // subcommand is required.
    return EXIT_INTERNAL;
}
