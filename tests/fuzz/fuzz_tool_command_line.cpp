// Fuzz target: pavo's command line, the words NUL-separated after the program
// name. A refusal is a ToolError with the usage code or CLI11's own; what is
// accepted names one command with the values its options allow.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tool/cli/command_line.h"
#include "tool/platform/errors.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"pavo"};
    const char* text = reinterpret_cast<const char*>(data);
    for (size_t at = 0; at < size && words.size() < 16;) {
        size_t n = strnlen(text + at, size - at);
        words.emplace_back(text + at, n);
        at += n + 1;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);

    CommandLine line("/nonexistent");
    Invocation a;
    try {
        a = line.parse(int(argv.size()), argv.data());
    } catch (const ToolError& e) {
        check(e.code == EXIT_USAGE && *e.what());
        return 0;
    } catch (const CLI::ParseError&) {
        return 0;
    }
    check(a.command != Invocation::NONE);
    if (a.command == Invocation::BUILD) {
        check(!a.project.empty() || words.size() > 2);
        check(a.volumeSize == 0 || a.volumeSize >= 65536);
        if (a.previewGiven) check(a.preview.first < 7 && a.preview.second <= 15);
    }
    return 0;
}
