// Fuzz target: the paths the wizard's pages show and take: the progress page's
// shortened path of the file being copied (item names come from the package)
// and the directory page's typed folder with its spaces trimmed. The first
// byte gives the shortening's limit, the rest is the path.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "runtime/wizard/pages/page_logic.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t limit = data[0];
    std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);
    path.resize(strlen(path.c_str()));

    // Exactly sized: shortening must never grow the text.
    std::vector<char> shown(path.c_str(), path.c_str() + path.size() + 1);
    shortenPath(shown.data(), limit);
    std::string result(shown.data());
    check(result.size() <= path.size());
    if (result != path) {
        // The first folder level and the file name stay, "..." stands for the middle.
        size_t first = path.find('\\'), last = path.rfind('\\');
        check(result.compare(0, first + 1, path, 0, first + 1) == 0);
        check(result.compare(first + 1, 3, "...") == 0 || result.find("\\...\\") != std::string::npos);
        check(result.size() >= path.size() - last && result.compare(result.size() - (path.size() - last), std::string::npos, path, last) == 0);
    }

    std::vector<char> typed(path.c_str(), path.c_str() + path.size() + 1);
    trimSpaces(typed.data());
    std::string trimmed(typed.data());
    check(path.find(trimmed) != std::string::npos);
    check(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
    return 0;
}
