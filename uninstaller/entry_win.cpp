// The uninstaller's process entry: no C runtime, like the setup runtime.
#include <windows.h>

#include "runtime/base/program_arguments.h"
#include "uninstaller/uninstaller_win.h"
#include "uninstaller/run_win.h"

extern "C" void WINAPI pavoUninstallStart() { ExitProcess(DWORD(runUninstaller(skipProgramName(GetCommandLineA())))); }
