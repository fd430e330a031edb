// Fuzz target: pavo build --metadata's inputs, a project file and the setup it
// built. The input is the project, then "PAVO/SETUP" and the package that
// follows a fixed runtime stub. Only a ToolError may come out, and the files
// written are the ones returned, all inside the metadata folder.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "format/bytes.h"
#include "fuzz_files.h"
#include "tool/defaults/ansi.h"
#include "tool/metadata/metadata.h"
#include "tool/platform/errors.h"
#include "tool/project/project.h"

namespace fs = std::filesystem;

namespace {

constexpr char SETUP_SEPARATOR[] = "PAVO/SETUP";
constexpr size_t STUB_SIZE = 1024;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = fuzzFolder() / "metadata", project = folder / "pavo.toml",
                          setup = folder / "setup.exe", meta = folder / "meta";
    fs::remove_all(folder);
    fs::create_directories(folder);

    const uint8_t* end = data + size;
    const uint8_t* split = std::search(data, end, SETUP_SEPARATOR, SETUP_SEPARATOR + sizeof SETUP_SEPARATOR - 1);
    writeFuzzFile(project, data, size_t(split - data));
    Bytes file(STUB_SIZE, 0);
    file[0] = 'M';
    file[1] = 'Z';
    if (split != end) file.insert(file.end(), split + sizeof SETUP_SEPARATOR - 1, end);
    writeFuzzFile(setup, file.data(), file.size());

    Project p;
    try {
        p = readProject(project.string());
    } catch (const ToolError&) {
        return 0;
    }
    std::string id = packageIdentifier(p);
    check(id.empty() || validPackageId(id));

    std::vector<std::string> warnings, written;
    try {
        written = writeMetadata(p, setup.string(), meta.string(), warnings);
    } catch (const ToolError&) {
    }
    std::set<std::string> names;
    for (const std::string& w : written) {
        fs::path path = fs::u8path(w);
        check(path.parent_path() == meta && fs::is_regular_file(path));
        // Package managers read these as UTF-8.
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), same, bad;
        check(utf8ToCodePage(CODE_PAGE_UTF8, text, same, bad));
        names.insert(path.filename().string());
    }
    std::set<std::string> beside;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) beside.insert(e.path().filename().string());
    check(beside.size() <= 3 && beside.count("pavo.toml") && beside.count("setup.exe"));
    if (fs::exists(meta))
        for (const fs::directory_entry& e : fs::directory_iterator(meta))
            check(names.count(e.path().filename().string()) == 1);
    return 0;
}
