// The program entry: start-up, the choice of run mode, and the exit code.
#include <windows.h>
#include "runtime/package/language.h"
#include "runtime/package/loader.h"
#include "runtime/startup/command_line.h"
#include "runtime/startup/installer_state.h"
#include "runtime/startup/startup.h"
#include "runtime/startup/unattended_win.h"

static void applyCommandLine(const CommandLine& line) {
    state.afterRestartLanguage = line.afterRestartLanguage;
    state.isTemporaryCopy = line.isTemporaryCopy;
    state.ignoreDataErrors = line.ignoreDataErrors;
    state.forceWizard = line.forceWizard;
    if (line.noLaunchAtEnd) state.launchAtEnd = false;
    if (line.packagePathGiven) lstrcpynA(state.packagePath, line.packagePath, PATH_CAPACITY);
}

int runInstaller(HINSTANCE instance, const char* commandLine, int showCommand) {
    (void)showCommand;
    int started = startUp(instance);
    if (started == 0) return 0;
    int exitCode = 0;
    bool loaded = false;
    if (started < 0) {
        exitCode = -1;
    } else {
        state.screenWidth = GetSystemMetrics(SM_CXSCREEN);
        state.screenHeight = GetSystemMetrics(SM_CYSCREEN);
        CommandLine line;
        parseCommandLine(commandLine, line);
        applyCommandLine(line);

        loaded = loadPackage();
        if (!loaded) exitCode = -1;
        else if (state.silentMode) runUnattendedInstallation();
    }
    if (loaded) freePackageData();
    shutDown();
    if (exitCode == 0) exitCode = state.installResult;
    if (state.restartRequired) exitCode = -2;
    return exitCode;
}
