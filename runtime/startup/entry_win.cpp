// The program entry: start-up, the choice of run mode, the end of the run
// (screen saver, restart, the items due at exit) and the exit code.
#include <windows.h>

#include "runtime/base/program_arguments.h"
#include "format/byte_order.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/finish_text.h"
#include "runtime/base/path_logic.h"
#include "runtime/package/language.h"
#include "runtime/package/loader.h"
#include "runtime/resources/resource_ids.h"
#include "runtime/startup/command_line.h"
#include "runtime/engine/deferred_replace_win.h"
#include "runtime/state/installer_state.h"
#include "runtime/startup/relaunch_win.h"
#include "runtime/startup/startup.h"
#include "runtime/engine/install_loop_win.h"
#include "runtime/engine/run_log_win.h"
#include "runtime/text/message_box.h"
#include "runtime/wizard/main_window.h"
#include "runtime/wizard/wizard.h"

namespace {

// Another instance was brought forward: 0, or 1618 under /Q.
constexpr int OTHER_INSTANCE = 1618;

// Under /Q the codes deployment tools read without a table (the run log keeps
// the runtime's own); every other run ends with the runtime's code.
int quietExitCode(int code) {
    static const int16_t codes[][2] = {{0, 0}, {-2, 3010}, {15, 1602}, {OTHER_INSTANCE, 1618}};
    for (const auto& row : codes)
        if (row[0] == code) return row[1];
    return 1603;
}

void applyCommandLine(CommandLine& line) {
    state.afterRestartLanguage = line.afterRestartLanguage;
    state.isTemporaryCopy = line.isTemporaryCopy;
    state.ignoreDataErrors = line.ignoreDataErrors;
    state.forceWizard = line.forceWizard;
    if (line.noLaunchAtEnd) state.launchAtEnd = false;
    if (line.packagePathGiven) copyTruncated(state.packagePath, PATH_CAPACITY, line.packagePath);
    state.unattended = line.unattended;
    if (line.unattended) state.silentMode = true;
    // A relative destination is taken from where the user started; the
    // loader moves the current directory before the destination is used.
    if (line.destination[0]) {
        char full[PATH_CAPACITY];
        DWORD n = GetFullPathNameA(line.destination, PATH_CAPACITY, full, nullptr);
        copyText(line.destination, PATH_CAPACITY, n && n < PATH_CAPACITY ? full : "");
    }
}

void moduleFileName(char* out) {
    DWORD n = GetModuleFileNameA(state.appInstance, out, PATH_CAPACITY);
    if (n == 0 || n >= PATH_CAPACITY) out[0] = 0;
}

// The items of the four launch groups that wait for the restart.
void runAfterRestartItems() {
    selectLanguage(state.afterRestartLanguage - 1);
    runLaunchGroup(RUN_AT_END, LAUNCH_ALL, LAUNCH_AFTER_RESTART);
    runLaunchGroup(RUN_AT_FINISH_PAGE, LAUNCH_ALL, LAUNCH_AFTER_RESTART);
    runLaunchGroup(RUN_AT_EXIT, LAUNCH_ALL, LAUNCH_AFTER_RESTART);
    if (state.launchAtEnd) runLaunchGroup(RUN_ON_REQUEST, LAUNCH_PROGRAMS, LAUNCH_AFTER_RESTART);
}

// A program started from a floppy or CD-ROM continues in a temporary copy, so
// the medium can be changed. True when the copy has taken over.
bool handedOverFromMedia(int showCommand) {
    if (state.isTemporaryCopy) return false;
    char root[PATH_CAPACITY];
    moduleFileName(root);
    if (!root[0]) return false;
    // A network path is tested as it is; only "X:..." is cut to its root.
    if (!(root[0] == '\\' && root[1] == '\\') && root[1] == ':') cutToDriveRoot(root);
    UINT type = GetDriveTypeA(root);
    if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM) return false;
    return relaunchFromTemp(showCommand, RELAUNCH_HAND_OVER) == 1;
}

void installScreenSaver() {
    if (state.previewMode || state.installResult != 0 || !state.screenSaverItem) return;
    resolveDestination(state.screenSaverItem);
    if (!state.workPath[0]) return;
    char command[WORK_PATH_CAPACITY + 40];
    if (buildCommandLine(command, sizeof command, "rundll32", "desk.cpl,InstallScreenSaver") &&
        appendText(command, sizeof command, " ") && appendCommandPath(command, sizeof command, state.workPath))
        WinExec(command, SW_SHOWNORMAL);
}

// The shutdown privilege on NT; false when the process token cannot be opened.
bool enableShutdownPrivilege() {
    if (!state.isWindowsNT) return true;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
    return true;
}

// The restart prompt, after the after-restart run is registered. True when
// Windows is being restarted: the run then ends at once.
bool offerRestart(int showCommand) {
    if (!state.restartRequired || state.installResult != 0) return false;
    if (!state.previewMode && !state.installAborted && hasAfterRestartItems())
        relaunchFromTemp(showCommand, RELAUNCH_AFTER_RESTART);
    // Unattended: the exit code -2 tells the deployment tool to restart.
    if (state.unattended) return false;
    INT_PTR answer = DialogBoxParamA(state.appInstance, MAKEINTRESOURCEA(IDD_RESTART_PROMPT), state.frameDialog,
                                     restartPromptProc, 0);
    if (answer != IDOK || state.previewMode || !enableShutdownPrivilege()) return false;
    ExitWindowsEx(EWX_REBOOT, 0);
    return true;
}

void closeMainWindow() {
    if (!state.mainWindow) return;
    DestroyWindow(state.mainWindow);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    state.mainWindow = nullptr;
    state.frameDialog = nullptr;
}

void runItemsDueAtExit() {
    if (state.previewMode || state.restartRequired || state.installAborted || state.installResult != 0) return;
    runLaunchGroup(RUN_AT_EXIT, LAUNCH_ALL, LAUNCH_INSTALLING);
    if (state.launchAtEnd) runLaunchGroup(RUN_ON_REQUEST, LAUNCH_PROGRAMS, LAUNCH_INSTALLING);
}

// Everything between the command line and the clean-up; returns the exit
// code so far (0 unless a load failed).
int runModes(int showCommand, bool* loaded, const CommandLine& line) {
    if (state.isTemporaryCopy) {
        char self[PATH_CAPACITY];
        moduleFileName(self);
        if (self[0]) scheduleReplace(nullptr, self);
    }
    if (state.afterRestartLanguage != 0) {
        *loaded = loadPackage();
        if (!*loaded) return -1;
        runAfterRestartItems();
        return 0;
    }
    if (!registerMainClass()) return -1;
    if (handedOverFromMedia(showCommand)) return 0;
    openRunLog(line.logPath);
    *loaded = loadPackage();
    if (!*loaded) return -1;
    // As the user typed it: the directory page shows it, the engine checks it
    // as the page would, and no path variable in it is expanded.
    if (line.destinationGiven) copyText(state.destinationDir, PATH_CAPACITY, line.destination);
    if (state.silentMode) {
        if (!state.previewMode) runInstallation(nullptr);
    } else {
        // Visual styles for the window frames only, unless the package wants themed controls.
        if (!(getU32(state.appearanceBlockData + appearance::STYLE_BITS) & appearance::STYLE_THEMED_CONTROLS) &&
            state.setThemeAppProperties)
            reinterpret_cast<void(WINAPI*)(DWORD)>(state.setThemeAppProperties)(1);   // STAP_ALLOW_NONCLIENT
        if (!createMainWindow()) return -1;
        runWizard();
    }
    // An installation cancelled between two steps, or a destination folder
    // made for one that never ran: undone before anything follows.
    endJournal(false);
    installScreenSaver();
    if (state.mainWindow) ShowWindow(state.mainWindow, SW_HIDE);
    if (offerRestart(showCommand)) return 0;
    closeMainWindow();
    runItemsDueAtExit();
    return 0;
}

}  // namespace

int runInstaller(HINSTANCE instance, const char* commandLine, int showCommand) {
    CommandLine line;
    parseCommandLine(commandLine, line);
    int started = startUp(instance);
    int exitCode = -1;
    bool loaded = false;
    if (started > 0) {
        state.screenWidth = GetSystemMetrics(SM_CXSCREEN);
        state.screenHeight = GetSystemMetrics(SM_CYSCREEN);
        state.commandLine = commandLine;
        applyCommandLine(line);
        exitCode = runModes(showCommand, &loaded, line);
    }
    if (started != 0) {
        if (exitCode == 0) exitCode = state.installResult;
        if (state.restartRequired) exitCode = -2;
        writeRunLog(exitCode, loaded);
        if (loaded) freePackageData();
        shutDown();
    } else {
        exitCode = OTHER_INSTANCE;
    }
    return line.unattended ? quietExitCode(exitCode) : exitCode == OTHER_INSTANCE ? 0 : exitCode;
}

// The process entry: the runtime links no C runtime, so nothing runs before this.
extern "C" void WINAPI pavoStart() {
    STARTUPINFOA startup;
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int show = startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : SW_SHOWDEFAULT;
    const char* arguments = skipProgramName(GetCommandLineA());
    while (*arguments == ' ' || *arguments == '\t') ++arguments;
    ExitProcess(DWORD(runInstaller(GetModuleHandleA(nullptr), arguments, show)));
}
