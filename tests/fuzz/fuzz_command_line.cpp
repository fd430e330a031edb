// Fuzz target: the runtime's command line as its entry receives it, program
// name first, and the argument reader at every small capacity.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "runtime/base/program_arguments.h"
#include "runtime/startup/command_line.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Windows hands over a terminated text; a NUL in the input ends it.
    std::vector<char> text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    text.push_back(0);
    const char* end = text.data() + strlen(text.data());

    const char* arguments = skipProgramName(text.data());
    check(arguments >= text.data() && arguments <= end);
    while (*arguments == ' ' || *arguments == '\t') ++arguments;
    CommandLine line;
    parseCommandLine(arguments, line);
    check(memchr(line.packagePath, 0, sizeof line.packagePath) != nullptr);
    check(line.afterRestartLanguage >= 0 && line.afterRestartLanguage <= 99);
    check(line.packagePathGiven || line.packagePath[0] == 0);

    check(line.logGiven || line.logPath[0] == 0);
    for (size_t capacity = 1; capacity <= 4; ++capacity) {
        std::vector<char> token(capacity, 'x');
        bool fits;
        const char* after = readArgument(arguments, token.data(), capacity, &fits);
        check(after >= arguments && after <= end);
        check(memchr(token.data(), 0, capacity) != nullptr);
    }
    return 0;
}
