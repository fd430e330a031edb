// Fuzz target: an installer read by the packaging tool as inspect (text and
// JSON), verify and extract read it. The input is the package that follows a
// fixed runtime stub; each "PAVO/VOL" in it starts the next volume file
// (setup.D01, setup.D02 ...). A damaged installer may only give a ToolError,
// and extract writes below its folder only.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "format/writer/package_writer.h"
#include "fuzz_files.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/inspect/installer_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr char VOLUME_SEPARATOR[] = "PAVO/VOL";
constexpr size_t STUB_SIZE = 1024;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

template <class F>
void expectToolError(F run) {
    try {
        run();
    } catch (const ToolError&) {
    }
}

// The folder holds `expected` names and nothing else.
void holdsOnly(const fs::path& folder, const std::vector<std::string>& expected) {
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        bool known = false;
        for (const std::string& n : expected) known = known || n == name;
        check(known && !e.is_symlink());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& root = fuzzFolder();
    static const fs::path folder = root / "in", installer = folder / "setup.exe", target = folder / "out" / "x" / "y";
    fs::remove_all(folder);
    fs::create_directories(folder);

    std::vector<std::string> names = {"setup.exe", "out"};
    const uint8_t* end = data + size;
    const uint8_t* part = data;
    for (int volume = 0;; ++volume) {
        const uint8_t* next = std::search(part, end, VOLUME_SEPARATOR, VOLUME_SEPARATOR + 8);
        if (volume == 0) {
            Bytes file(STUB_SIZE, 0);
            file[0] = 'M';
            file[1] = 'Z';
            file.insert(file.end(), part, next);
            writeFuzzFile(installer, file.data(), file.size());
        } else {
            fs::path name = volumeFileName(installer.string(), volume);
            names.push_back(name.filename().string());
            writeFuzzFile(name, part, size_t(next - part));
        }
        if (next == end) break;
        part = next + 8;
    }

    const std::string path = installer.string();
    std::ostringstream out;
    expectToolError([&] { runInspect(path, false, out); });
    expectToolError([&] { runInspect(path, true, out); });
    expectToolError([&] { runVerify(path, out); });
    size_t languages = 0;
    expectToolError([&] { languages = readInstaller(path).languages.size(); });
    // The first and the last language, and one past them for the refusal.
    std::vector<size_t> choices = {0};
    if (languages > 1) choices.push_back(languages - 1);
    if (languages > 0) choices.push_back(languages);
    for (size_t language : choices) {
        fs::create_directories(target);
        expectToolError([&] { runExtract(path, target.string(), int(language), out); });
        // Nothing beside the target, at any of the four levels above it.
        holdsOnly(root, {"in"});
        holdsOnly(folder, names);
        holdsOnly(folder / "out", {"x"});
        holdsOnly(folder / "out" / "x", {"y"});
        fs::remove_all(folder / "out");
    }
    return 0;
}
