// The uninstaller's process entry: no C runtime, like the setup runtime.
#include <windows.h>

#include "uninstaller/uninstaller.h"

namespace {

// The command line without the program name.
const char* argumentsOf(const char* line) {
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    return line;
}

}  // namespace

extern "C" void WINAPI pavoUninstallStart() { ExitProcess(DWORD(runUninstaller(argumentsOf(GetCommandLineA())))); }
