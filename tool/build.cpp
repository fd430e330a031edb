// Assembles the installer from a checked Project: the runtime, the planned
// items (build_items.cpp), their compressed data, the records
// (build_records.cpp) and the files (build_volumes.cpp).
#include "tool/build.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "format/package_marker.h"
#include "format/records.h"
#include "tool/build_parts.h"
#include "tool/errors.h"
#include "tool/file_util.h"

namespace fs = std::filesystem;

namespace {

std::string findRuntime(const Project& p, const BuildOptions& o) {
    if (!o.runtime.empty()) return o.runtime;
    if (!p.runtime.empty()) return p.runtime;
    if (const char* env = std::getenv("PAVO_RUNTIME")) return env;
    fs::path beside = fs::u8path(o.toolDirectory) / "setup_runtime.exe";
    std::error_code ec;
    if (!o.toolDirectory.empty() && fs::is_regular_file(beside, ec)) return beside.string();
    throw ToolError(EXIT_INPUT, "no runtime: give --runtime, [build] runtime, $PAVO_RUNTIME, or put setup_runtime.exe beside pavo");
}

// The runtime, refused when the marker after it would lie beyond its search
// or when it holds the marker itself: it takes the first it finds as the package.
Bytes readRuntime(const std::string& runtimePath) {
    Bytes runtime;
    if (!readWholeFile(runtimePath, runtime) || runtime.empty())
        throw ToolError(EXIT_INPUT, runtimePath + ": cannot read the runtime");
    if (runtime.size() > SCAN_START + SCAN_LIMIT - PACKAGE_MARKER_SIZE)
        throw ToolError(EXIT_LIMIT, runtimePath + ": the runtime is larger than 199,994 bytes; the marker after it would not be found");
    long marker = findPackageMarker(runtime.data(), runtime.size(), 0);
    if (marker >= 0)
        throw ToolError(EXIT_INPUT, runtimePath + ": the runtime itself holds the package marker (at offset " +
                                        std::to_string(marker) + "), so it would never find its package");
    return runtime;
}

}  // namespace

BuildResult buildInstaller(const Project& p, const BuildOptions& o) {
    BuildResult result;
    std::string output = !o.output.empty() ? o.output
                         : !p.output.empty() ? p.output
                                             : (fs::u8path(p.folder) / "setup.exe").string();
    std::string runtimePath = findRuntime(p, o);
    Bytes runtime = readRuntime(runtimePath);
    ItemPlan plan = planItems(p, o, runtimePath, result);

    unsigned threads = o.threads ? o.threads : std::max(1u, std::thread::hardware_concurrency());
    CompressOptions co;
    co.threads = threads;
    co.blockSize = p.blockSize;
    co.progress = o.progress;
    // The data area goes out to a file beside the output as it is made; the
    // records, which need its offsets and sizes, are written before it.
    std::error_code dirError;
    fs::path outputFolder = fs::u8path(output).parent_path();
    if (!outputFolder.empty()) fs::create_directories(outputFolder, dirError);
    SpillFile data(output);
    std::vector<CompressedData> packed = compressAll(plan.sources.list(), co, data);
    result.threads = threads;
    for (const CompressedData& c : packed) result.storedFiles += c.stored;
    uint64_t dataLength = placeStreams(plan, packed);

    Bytes records = buildRecords(p, o, plan, result);
    for (auto& list : plan.ruleItems) result.items += list.size();
    if (plan.carryUninstaller) ++result.items;

    uint64_t volumeSize = o.volumeSize ? *o.volumeSize : p.volumeSize;
    writeInstallerFiles(output, runtime, records, data, dataLength, volumeSize, result);
    return result;
}
