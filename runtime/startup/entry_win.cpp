// The program entry: start-up, the choice of run mode, the end of the run
// (screen saver, restart, the items due at exit) and the exit code.
#include <windows.h>

#include "runtime/base/program_arguments.h"
#include "format/byte_order.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/journal_win.h"
#include "runtime/engine/launcher_win.h"
#include "runtime/engine/finish_text.h"
#include "runtime/base/path_logic.h"
#include "runtime/package/language.h"
#include "runtime/package/loader_win.h"
#include "runtime/resources/resource_ids.h"
#include "runtime/startup/command_line.h"
#include "runtime/engine/deferred_replace_win.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/startup/own_state.h"
#include "runtime/startup/relaunch_win.h"
#include "runtime/startup/startup_win.h"
#include "runtime/engine/install_loop_win.h"
#include "runtime/engine/run_log_win.h"
#include "runtime/text/message_box_win.h"
#include "runtime/wizard/main_window_win.h"
#include "runtime/wizard/pages/finish_page_win.h"
#include "runtime/wizard/sequence_win.h"
#include "runtime/wizard/wizard_state_win.h"

namespace {

// Another instance was brought forward: 0, or 1618 under /Q.
constexpr int OTHER_INSTANCE = 1618;
constexpr int NEEDS_64_BIT_WINDOWS = -3;   // a 64-bit product on 32-bit Windows

// Under /Q the codes deployment tools read without a table (the run log keeps
// the runtime's own); every other run ends with the runtime's code.
int quietExitCode(int code) {
    static const int16_t codes[][2] = {{0, 0}, {-2, 3010}, {15, 1602}, {OTHER_INSTANCE, 1618}, {NEEDS_64_BIT_WINDOWS, 1633}};
    for (const auto& row : codes)
        if (row[0] == code) return row[1];
    return 1603;
}

void applyCommandLine(CommandLine& line) {
    ownStartup().afterRestartLanguage = line.afterRestartLanguage;
    ownStartup().isTemporaryCopy = line.isTemporaryCopy;
    ownStartup().ignoreDataErrors = line.ignoreDataErrors;
    ownStartup().forceWizard = line.forceWizard;
    if (line.noLaunchAtEnd) offerLaunchAtEnd(false);
    if (line.packagePathGiven) copyTruncated(ownStartup().packagePath, PATH_CAPACITY, line.packagePath);
    ownStartup().unattended = line.unattended;
    ownStartup().forAllUsers = line.scopeChoice == SCOPE_CHOICE_ALL_USERS;
    ownStartup().forCurrentUser = line.scopeChoice == SCOPE_CHOICE_CURRENT_USER;
    // A relative destination is taken from where the user started; the
    // loader moves the current directory before the destination is used.
    if (line.destination[0]) {
        char full[PATH_CAPACITY];
        DWORD n = GetFullPathNameA(line.destination, PATH_CAPACITY, full, nullptr);
        copyText(line.destination, PATH_CAPACITY, n && n < PATH_CAPACITY ? full : "");
    }
}

void moduleFileName(char* out) {
    DWORD n = GetModuleFileNameA(ownStartup().appInstance, out, PATH_CAPACITY);
    if (n == 0 || n >= PATH_CAPACITY) out[0] = 0;
}

// The items of the four launch groups that wait for the restart.
void runAfterRestartItems() {
    selectLanguage(ownStartup().afterRestartLanguage - 1);
    runLaunchGroup(RUN_AT_END, LAUNCH_ALL, LAUNCH_AFTER_RESTART);
    runLaunchGroup(RUN_AT_FINISH_PAGE, LAUNCH_ALL, LAUNCH_AFTER_RESTART);
    runLaunchGroup(RUN_AT_EXIT, LAUNCH_ALL, LAUNCH_AFTER_RESTART);
    if (wizardState().launchAtEnd) runLaunchGroup(RUN_ON_REQUEST, LAUNCH_PROGRAMS, LAUNCH_AFTER_RESTART);
}

// A program started from a floppy or CD-ROM continues in a temporary copy, so
// the medium can be changed. True when the copy has taken over.
bool handedOverFromMedia(int showCommand) {
    if (ownStartup().isTemporaryCopy) return false;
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
    if (packageState().previewMode || runOutcome().installResult != 0 || !engineState().screenSaverItem) return;
    resolveDestination(engineState().screenSaverItem);
    if (!ownStartup().workPath[0]) return;
    char command[WORK_PATH_CAPACITY + 40];
    if (buildCommandLine(command, sizeof command, "rundll32", "desk.cpl,InstallScreenSaver") &&
        appendText(command, sizeof command, " ") && appendCommandPath(command, sizeof command, ownStartup().workPath))
        WinExec(command, SW_SHOWNORMAL);
}

// The shutdown privilege on NT; false when the process token cannot be opened.
bool enableShutdownPrivilege() {
    if (!ownStartup().isWindowsNT) return true;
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
    if (!runOutcome().restartRequired || runOutcome().installResult != 0) return false;
    if (!packageState().previewMode && !runOutcome().installAborted && hasAfterRestartItems())
        relaunchFromTemp(showCommand, RELAUNCH_AFTER_RESTART);
    // Unattended: the exit code -2 tells the deployment tool to restart.
    if (ownStartup().unattended) return false;
    INT_PTR answer = DialogBoxParamA(ownStartup().appInstance, MAKEINTRESOURCEA(IDD_RESTART_PROMPT), wizardState().frameDialog,
                                     restartPromptProc, 0);
    if (answer != IDOK || packageState().previewMode || !enableShutdownPrivilege()) return false;
    ExitWindowsEx(EWX_REBOOT, 0);
    return true;
}

void runItemsDueAtExit() {
    if (packageState().previewMode || runOutcome().restartRequired || runOutcome().installAborted || runOutcome().installResult != 0) return;
    runLaunchGroup(RUN_AT_EXIT, LAUNCH_ALL, LAUNCH_INSTALLING);
    if (wizardState().launchAtEnd) runLaunchGroup(RUN_ON_REQUEST, LAUNCH_PROGRAMS, LAUNCH_INSTALLING);
}

// Everything between the command line and the clean-up; returns the exit
// code so far (0 unless a load failed).
int runModes(int showCommand, bool* loaded, const CommandLine& line) {
    if (ownStartup().isTemporaryCopy) {
        char self[PATH_CAPACITY];
        moduleFileName(self);
        if (self[0]) scheduleReplace(nullptr, self);
    }
    if (ownStartup().afterRestartLanguage != 0) {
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
    // Before anything changes: the product's programs could not run here.
    if (packageState().needs64BitWindows) {
        // Windows' own words for it, in its language.
        char* text = nullptr;
        if (!packageState().silentMode &&
            FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, ERROR_INSTALL_PLATFORM_UNSUPPORTED, 0, reinterpret_cast<char*>(&text), 0, nullptr)) {
            showMessage(text, MB_ICONSTOP);
            LocalFree(text);
        }
        return NEEDS_64_BIT_WINDOWS;
    }
    // As the user typed it: the directory page shows it, the engine checks it
    // as the page would, and no path variable in it is expanded.
    if (line.destinationGiven) copyText(ownStartup().destinationDir, PATH_CAPACITY, line.destination);
    if (packageState().silentMode) {
        if (!packageState().previewMode) runInstallation(nullptr);
    } else {
        // Visual styles for the window frames only, unless the package wants themed controls.
        if (!(getU32(packageState().appearanceBlockData + appearance::STYLE_BITS) & appearance::STYLE_THEMED_CONTROLS) &&
            ownStartup().setThemeAppProperties)
            reinterpret_cast<void(WINAPI*)(DWORD)>(ownStartup().setThemeAppProperties)(1);   // STAP_ALLOW_NONCLIENT
        if (!createMainWindow()) return -1;
        runWizard();
    }
    // An installation cancelled between two steps, or a destination folder
    // made for one that never ran: undone before anything follows.
    endJournal(false);
    installScreenSaver();
    if (wizardState().mainWindow) ShowWindow(wizardState().mainWindow, SW_HIDE);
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
        ownStartup().screenWidth = GetSystemMetrics(SM_CXSCREEN);
        ownStartup().screenHeight = GetSystemMetrics(SM_CYSCREEN);
        ownStartup().commandLine = commandLine;
        applyCommandLine(line);
        exitCode = runModes(showCommand, &loaded, line);
    }
    if (started != 0) {
        if (exitCode == 0) exitCode = runOutcome().installResult;
        if (runOutcome().restartRequired) exitCode = -2;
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
