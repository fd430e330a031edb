// `pavo build`: project -> items -> parallel compression -> records -> setup.exe
// and its volume files, all written under temporary names and renamed at the end.
#pragma once
#include <stdint.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tool/project/project.h"

struct BuildOptions {
    std::string output;          // empty: the project's, else setup.exe beside the project
    std::string runtime;         // empty: the project's, $PAVO_RUNTIME, or ownRuntime()
    std::string toolDirectory;   // where the runtime and the uninstaller are looked for last
    std::string uninstaller;     // empty: the project's, $PAVO_UNINSTALLER, or uninstaller.exe beside the runtime or pavo
    bool noUninstaller = false;
    unsigned threads = 0;        // 0 = all cores
    std::optional<uint64_t> volumeSize;
    std::optional<std::pair<uint16_t, uint16_t>> preview;
    bool progress = false;
};

struct BuildResult {
    std::vector<std::string> files;   // setup.exe first, then .D01 ...
    uint64_t bytes = 0;               // all files together
    size_t items = 0;
    unsigned threads = 0;
    size_t storedFiles = 0;           // streams stored as they are: they did not compress
    std::string uninstaller;          // the uninstaller carried, empty = none
    std::vector<std::string> warnings;
    std::string runtime;              // the runtime the installer carries
};

BuildResult buildInstaller(const Project& project, const BuildOptions& options);

// One runtime per method (setup_zlib.exe ...), and the mixed one that decodes
// all three: the names, in the order --version lists them. The bzip2 and LZMA
// runtimes read zlib streams of stored blocks only.
const std::vector<std::string>& runtimeMethods();
// The runtime a project takes before its streams are made: its method's when
// the files, the records and the uninstaller's data use one method, else
// "mixed". A build takes the one of the streams it made (stored ones need none).
std::string projectRuntimeMethod(const Project& project);

// The runtime of a method pavo was built with: setup_METHOD.exe beside the
// tool, in the data folder beside its bin folder (share/pavo), or in the build
// tree it came from. Empty when none is there. The uninstaller is looked for beside it.
std::string ownRuntime(const std::string& toolDirectory, const std::string& method = "zlib");

// The payload of the uninstaller's data stream: its texts record, its place
// below the destination and an end header.
Bytes uninstallerData(const std::vector<std::string>& texts, const std::string& place);
