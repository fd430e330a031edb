// Fuzz target: the uninstaller's command line as its entry receives it. What
// parses as a hand-over is written again by the temporary copy's formatter and
// must parse to the same arguments.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "runtime/base/program_arguments.h"
#include "uninstaller/command_line.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    text.push_back(0);
    UninstallerArguments a;
    bool ok = parseUninstallerArguments(skipProgramName(text.data()), a);
    check(memchr(a.originalPath, 0, sizeof a.originalPath) != nullptr);
    if (!ok || !a.finish) return 0;
    check(a.originalPath[0] != 0 && strchr(a.originalPath, '"') == nullptr);

    // The formatter at the size the copy uses, and cut short at every size below it.
    char line[3 * ARGUMENT_PATH_CAPACITY];
    check(formatFinishArguments(line, sizeof line, a.waitForProcess, a.originalPath, a.restartPending, a.quiet));
    size_t length = strlen(line);
    UninstallerArguments again;
    check(parseUninstallerArguments(line, again));
    check(again.finish && again.quiet == a.quiet && again.restartPending == a.restartPending &&
          again.waitForProcess == a.waitForProcess && strcmp(again.originalPath, a.originalPath) == 0);
    for (size_t capacity = 0; capacity <= length; capacity += 1 + capacity / 8) {
        std::vector<char> cut(capacity ? capacity : 1);
        check(!formatFinishArguments(cut.data(), capacity, a.waitForProcess, a.originalPath, a.restartPending,
                                     a.quiet));
    }
    return 0;
}
