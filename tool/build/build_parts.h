// The stages of `pavo build` and what they hand each other: the planned items
// and their data sources, the records, and the installer's files.
#pragma once
#include <stdint.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "format/uninstall_log.h"
#include "tool/build/build.h"
#include "tool/compress/compress.h"

struct PlannedItem {
    ItemSpec desc;
    int source = -1;             // index into the data sources, -1 = no data
    std::string place;
};

// The data area's streams, each distinct file (with its method and level) or
// byte string once, in order of first use.
class DataSources {
public:
    int file(const std::string& path, uint8_t method, int level);
    int bytes(const Bytes& data, uint8_t method);
    const std::vector<DataSource>& list() const { return list_; }
    // Once every item is planned: the index that finds a file's stream again
    // would only hold a second copy of every path.
    void endPlanning() { std::map<std::tuple<std::string, uint8_t, int>, int>().swap(files_); }

private:
    int add(DataSource s);
    std::vector<DataSource> list_;
    std::map<std::tuple<std::string, uint8_t, int>, int> files_;
    std::map<Bytes, int> bytes_;
};

struct ItemPlan {
    DataSources sources;
    bool carryUninstaller = false;
    Bytes uninstallerImage;
    std::vector<PlannedItem> uninstallerItems;           // one per language when carried
    std::vector<std::vector<PlannedItem>> ruleItems;     // by file rule
};

inline LogText logText(const std::string& s) { return LogText{s.data(), uint16_t(s.size())}; }

// ---- setup_resources.cpp ----
// `image` (the runtime, or the uninstaller it carries) with the project's
// manifest, version resource and icon; ToolError naming `path` when its
// resources cannot be rewritten.
enum class ProgramRole { SETUP, UNINSTALLER };
Bytes withProjectResources(const Bytes& image, const Project& p, ProgramRole role, const std::string& path);
// Whether the uninstaller's resources change: only for a project that uses
// one of the keys they follow (scope, architecture, registry values,
// description, copyright, setup_icon), so that an older project's package
// keeps its bytes.
bool uninstallerResourcesChange(const Project& p);

// ---- build_items.cpp ----
// The uninstaller (when carried) and every item the file rules match, with
// their data sources; warns in `result` when no uninstaller is found.
ItemPlan planItems(const Project& p, const BuildOptions& o, const std::string& runtimePath, BuildResult& result);
// Where each data source went: its own stream, or member `member` of a
// solid block (stream index) at `offset` of the block's decoded bytes.
struct SourcePlace {
    size_t stream = 0;
    int member = -1;
    uint32_t offset = 0;
};
// The streams of the data area: the sources, with consecutive LZMA files
// grouped into solid blocks of at most blockBytes (0: none).
std::vector<DataSource> solidStreams(const std::vector<DataSource>& sources, uint64_t blockBytes,
                                     std::vector<SourcePlace>& places);
// Puts each stream's place, sizes and checksum into the items that use it;
// returns the data area's length. A solid member's item gives its block's
// offset and, as its stream length, its place in the block's decoded bytes.
uint64_t placeStreams(ItemPlan& plan, const std::vector<CompressedData>& packed, const std::vector<SourcePlace>& places);

// ---- build_records.cpp ----
// Every record between the marker and the end record.
Bytes buildRecords(const Project& p, const BuildOptions& o, const ItemPlan& plan);

// ---- build_volumes.cpp ----
// Writes the installer and its volume files under temporary names, renames
// them, and removes volume files an earlier build left beyond them.
void writeInstallerFiles(const std::string& output, const Bytes& runtime, const Bytes& records,
                         SpillFile& data, uint64_t dataLength, uint64_t volumeSize,
                         const SigningPlan& signing, BuildResult& result);
