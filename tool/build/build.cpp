// Assembles the installer from a checked Project: the runtime, the planned
// items (build_items.cpp), their compressed data, the records
// (build_records.cpp) and the files (build_volumes.cpp).
#include "tool/build/build.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "format/package_marker.h"
#include "format/records.h"
#include "tool/build/build_parts.h"
#include "tool/compress/lzma_stream.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/build/pe_image.h"

namespace fs = std::filesystem;

namespace {

// The runtime given by option, project or environment; empty when pavo picks its own.
std::string givenRuntime(const Project& p, const BuildOptions& o) {
    if (!o.runtime.empty()) return o.runtime;
    if (!p.runtime.empty()) return p.runtime;
    if (const char* env = std::getenv("PAVO_RUNTIME"); env && *env) return env;
    return "";
}

std::string findOwnRuntime(const BuildOptions& o, const std::string& method) {
    std::string own = ownRuntime(o.toolDirectory, method);
    if (!own.empty()) return own;
    throw ToolError(EXIT_INPUT, "no runtime: give --runtime, [build] runtime or $PAVO_RUNTIME, or install pavo with its "
                                "runtimes (share/pavo/setup_" + method + ".exe beside its bin folder)");
}

// The runtime of the methods a package's streams use: the method's own when
// there is one (or none but stored streams: the project's), else the mixed one.
std::string runtimeOfMethods(unsigned used, uint8_t projectMethod) {
    static const char* const names[] = {"zlib", "zlib", "bzip2", "lzma"};
    if (used == 0) return names[projectMethod & 3];
    if (used & (used - 1)) return "mixed";
    for (uint8_t m = STREAM_ZLIB; m <= STREAM_LZMA; ++m)
        if (used == 1u << m) return names[m];
    return "mixed";
}

// The runtime, refused unless it is the one this tool builds for, when the
// marker after it would lie beyond its search, or when it holds the marker
// itself: it takes the first it finds as the package. Its resources are the
// project's.
Bytes readRuntime(const std::string& runtimePath, const Project& p) {
    Bytes runtime = readInputFile(runtimePath, "");
    if (std::string other = programMismatch(runtime.data(), runtime.size(), RUNTIME_IDENTITY); !other.empty())
        throw ToolError(EXIT_INPUT, runtimePath + ": not the runtime this pavo builds for (" + RUNTIME_IDENTITY + " " +
                                        PROGRAM_VERSION + "): it is " + other);
    long own = findPackageMarker(runtime.data(), runtime.size(), 0);
    if (own >= 0)
        throw ToolError(EXIT_INPUT, runtimePath + ": the runtime itself holds the package marker (at offset " +
                                        std::to_string(own) + "), so it would never find its package");
    runtime = withProjectResources(runtime, p, ProgramRole::SETUP, runtimePath);
    if (runtime.size() > SCAN_START + SCAN_LIMIT - PACKAGE_MARKER_SIZE)
        throw ToolError(EXIT_LIMIT, runtimePath + ": the runtime is larger than 199,994 bytes with the project's resources; the marker after it "
                                        "would not be found");
    long marker = findPackageMarker(runtime.data(), runtime.size(), 0);
    if (marker >= 0)
        throw ToolError(EXIT_INPUT, runtimePath + ": the runtime with the project's resources holds the package marker "
                                        "(at offset " + std::to_string(marker) + "), so it would never find its package");
    return runtime;
}

// The installer and its volume files never replace a file the build reads:
// the project, the runtime, the uninstaller, a source, an image or a text.
void checkOutputsSpareInputs(const std::string& output, const std::vector<std::string>& inputs) {
    for (int v = 0; v < 100; ++v) {
        fs::path out = fs::u8path(v == 0 ? output : volumeFileName(output, v));
        std::error_code ec;
        if (!fs::exists(out, ec)) continue;
        for (const std::string& input : inputs)
            if (fs::equivalent(out, fs::u8path(input), ec))
                throw ToolError(EXIT_OUTPUT, out.string() + ": the installer would replace " + input +
                                                 ", which the build reads");
    }
}

}  // namespace

const std::vector<std::string>& runtimeMethods() {
    static const std::vector<std::string> methods{"zlib", "bzip2", "lzma", "mixed"};
    return methods;
}

std::string projectRuntimeMethod(const Project& p) {
    unsigned used = 1u << p.method;
    if (p.recordMethod) used |= 1u << p.recordMethod;
    for (const FileRule& r : p.files) used |= 1u << r.method;
    return runtimeOfMethods(used, p.method);
}

std::string ownRuntime(const std::string& toolDirectory, const std::string& method) {
    std::error_code ec;
    std::string name = "setup_" + method + ".exe";
    if (!toolDirectory.empty()) {
        fs::path tool = fs::u8path(toolDirectory);
        // Beside pavo (the Windows zip's old layout), then the installed layout.
        for (const fs::path& candidate : {tool / name, tool.parent_path() / PAVO_DATA_FOLDER / name})
            if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    }
#ifdef PAVO_BUILD_RUNTIMES
    // The build tree's own runtimes, for pavo run from where it was built.
    fs::path built = fs::u8path(PAVO_BUILD_RUNTIMES) / name;
    if (fs::is_regular_file(built, ec)) return built.string();
#endif
    return "";
}

BuildResult buildInstaller(const Project& p, const BuildOptions& o) {
    BuildResult result;
    std::string output = !o.output.empty() ? o.output
                         : !p.output.empty() ? p.output
                                             : (fs::u8path(p.folder) / "setup.exe").string();
    // Until the streams are made, the runtime of every method the project asks
    // for; stored streams may leave fewer to decode.
    std::string given = givenRuntime(p, o);
    std::string runtimePath = !given.empty() ? given : findOwnRuntime(o, projectRuntimeMethod(p));
    Bytes runtime = readRuntime(runtimePath, p);
    ItemPlan plan = planItems(p, o, runtimePath, result);
    std::vector<std::string> inputs = p.inputs;
    inputs.push_back(p.file);
    inputs.push_back(runtimePath);
    if (!result.uninstaller.empty()) inputs.push_back(result.uninstaller);
    for (const DataSource& s : plan.sources.list())
        if (!s.path.empty()) inputs.push_back(s.path);
    checkOutputsSpareInputs(output, inputs);

    unsigned threads = o.threads ? o.threads : std::max(1u, std::thread::hardware_concurrency());
    CompressOptions co;
    co.threads = threads;
    co.blockSize = p.blockSize;
    // A solid block is one task and weighs its dictionary's match finder: up
    // to eight of them compress at once, whatever the product's size.
    if (p.solidBlockMib) {
        uint64_t blocks = std::min<uint64_t>(threads, 8) * lzmaTaskWeight(size_t(p.solidBlockMib) << 20);
        co.memoryBudget = std::max(co.memoryBudget, size_t(std::min<uint64_t>(blocks, SIZE_MAX)));
    }
    co.progress = o.progress;
    // The data area goes out to a file beside the output as it is made; the
    // records, which need its offsets and sizes, are written before it.
    std::error_code dirError;
    fs::path outputFolder = fs::u8path(output).parent_path();
    if (!outputFolder.empty()) fs::create_directories(outputFolder, dirError);
    SpillFile data(output);
    std::vector<SourcePlace> places;
    std::vector<DataSource> streams = solidStreams(plan.sources.list(), uint64_t(p.solidBlockMib) << 20, places);
    std::vector<CompressedData> packed = compressAll(streams, co, data);
    result.threads = threads;
    unsigned used = p.recordMethod ? 1u << p.recordMethod : 0;
    for (size_t i = 0; i < packed.size(); ++i) {
        result.storedFiles += packed[i].stored;
        if (!packed[i].stored) used |= 1u << streams[i].method;
    }
    if (given.empty()) {
        std::string own = findOwnRuntime(o, runtimeOfMethods(used, p.method));
        if (own != runtimePath) runtime = readRuntime(runtimePath = own, p);
    }
    result.runtime = runtimePath;
    uint64_t dataLength = placeStreams(plan, packed, places);

    Bytes records = buildRecords(p, o, plan);
    for (auto& list : plan.ruleItems) result.items += list.size();
    if (plan.carryUninstaller) ++result.items;

    uint64_t volumeSize = o.volumeSize ? *o.volumeSize : p.volumeSize;
    writeInstallerFiles(output, runtime, records, data, dataLength, volumeSize, p.signing, result);
    return result;
}
