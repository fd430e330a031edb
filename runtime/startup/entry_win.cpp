// The program entry: start-up, the choice of run mode, the end of the run
// (screen saver, restart, the items due at exit) and the exit code.
#include <windows.h>

#include "runtime/base/program_arguments.h"
#include "format/byte_order.h"
#include "format/destination_rules.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/journal_win.h"
#include "runtime/engine/launcher_win.h"
#include "runtime/engine/finish_text.h"
#include "runtime/base/path_logic.h"
#include "runtime/package/language.h"
#include "runtime/package/loader_win.h"
#include "runtime/package/volume_name.h"
#include "runtime/resources/resource_ids.h"
#include "runtime/startup/command_line.h"
#include "runtime/engine/deferred_replace_win.h"
#include "runtime/state/installer_state_win.h"
#include "runtime/startup/own_state.h"
#include "runtime/startup/language_choice_win.h"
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
// /D= or /L= with a value the run cannot use (Windows' own code for an
// invalid parameter); nothing was installed or written but the log.
constexpr int SWITCH_VALUE_UNUSABLE = 87;
// runModes: the run continued in its temporary copy. A mark inside the
// program, never an exit code, so it cannot stand for one (-3 is a UTF-8
// package on a system that does not use UTF-8).
constexpr int HANDED_OVER = -0x7000;
// A 64-bit product on 32-bit Windows: nothing was changed.
constexpr int NEEDS_64_BIT_WINDOWS = -4;

// Under /Q the codes deployment tools read without a table (the run log keeps
// the runtime's own); every other run ends with the runtime's code.
int quietExitCode(int code) {
    static const int16_t codes[][2] = {{0, 0}, {-2, 3010}, {15, 1602}, {OTHER_INSTANCE, 1618}, {NEEDS_64_BIT_WINDOWS, 1633}};
    for (const auto& row : codes)
        if (row[0] == code) return row[1];
    return 1603;
}

void moduleFileName(char* out) {
    DWORD n = GetModuleFileNameA(ownStartup().appInstance, out, PATH_CAPACITY);
    if (n == 0 || n >= PATH_CAPACITY) out[0] = 0;
}

// The full, normalised form of a path given on the command line, taken from
// where the user started (the loader moves the current directory later); false
// when it is not a plain local or network path below a drive or share.
bool normalisedFull(char* path) {
    char full[PATH_CAPACITY];
    DWORD n = GetFullPathNameA(path, PATH_CAPACITY, full, nullptr);
    return path[0] && n && n < PATH_CAPACITY && normaliseDestination(full, path, PATH_CAPACITY) == 0;
}

// The package, the running program or one of the package's volumes
// (SETUP.D01 ...), compared as normalised full paths without regard to case.
bool namesOwnFile(const char* log) {
    char own[PATH_CAPACITY];
    for (int which = 0; which < 2; ++which) {
        if (which) moduleFileName(own);
        else copyText(own, PATH_CAPACITY, ownStartup().packagePath);
        if (!normalisedFull(own)) continue;
        char volume[PATH_CAPACITY];
        for (int number = 0; number < 1000; ++number) {
            copyText(volume, PATH_CAPACITY, own);
            if (number && !makeVolumeName(volume, PATH_CAPACITY, number)) break;
            if (lstrcmpiA(volume, log) == 0) return true;
        }
    }
    return false;
}

// False when /D= or /L= was given a value the run cannot use: empty, too
// long, a device, a root or relative to nothing, or a log that would replace
// the package or the program.
bool applyCommandLine(CommandLine& line) {
    ownStartup().afterRestartLanguage = line.afterRestartLanguage;
    ownStartup().isTemporaryCopy = line.isTemporaryCopy;
    ownStartup().ignoreDataErrors = line.ignoreDataErrors;
    ownStartup().forceWizard = line.forceWizard;
    // An unattended run starts nothing it installed: as SYSTEM it would run on
    // a server or in the system's session.
    if (line.noLaunchAtEnd || line.unattended) offerLaunchAtEnd(false);
    if (line.packagePathGiven) copyTruncated(ownStartup().packagePath, PATH_CAPACITY, line.packagePath);
    ownStartup().unattended = line.unattended;
    ownStartup().forAllUsers = line.scopeChoice == SCOPE_CHOICE_ALL_USERS;
    ownStartup().forCurrentUser = line.scopeChoice == SCOPE_CHOICE_CURRENT_USER;
    bool usable = true;
    if (line.logGiven && (!normalisedFull(line.logPath) || namesOwnFile(line.logPath))) {
        line.logPath[0] = 0;
        usable = false;
    }
    if (line.destinationGiven && !normalisedFull(line.destination)) usable = false;
    return usable;
}

// The items of the four launch groups that wait for the restart.
void runAfterRestartItems() {
    selectLanguage(ownStartup().afterRestartLanguage - 1);
    runLaunchGroup(RUN_AT_END, LAUNCH_ALL, LAUNCH_AFTER_RESTART);
    runLaunchGroup(RUN_AT_FINISH_PAGE, LAUNCH_ALL, LAUNCH_AFTER_RESTART);
    runLaunchGroup(RUN_AT_EXIT, LAUNCH_ALL, LAUNCH_AFTER_RESTART);
    if (wizardState().launchAtEnd) runLaunchGroup(RUN_ON_REQUEST, LAUNCH_PROGRAMS, LAUNCH_AFTER_RESTART);
}

// The exit code of the copy an unattended run handed over to, already the
// one deployment tools read.
DWORD copyExitCode;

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
    return relaunchFromTemp(showCommand, RELAUNCH_HAND_OVER, &copyExitCode) == 1;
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
    if (!packageState().previewMode && !runOutcome().installAborted && !ownStartup().unattended && hasAfterRestartItems())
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
// code so far: 0, -1 when a load failed, SWITCH_VALUE_UNUSABLE, or HANDED_OVER.
int runModes(int showCommand, bool* loaded, const CommandLine& line, bool usable) {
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
    if (handedOverFromMedia(showCommand)) return HANDED_OVER;
    openRunLog(line.logPath);
    if (!usable) {
        logRefusedSwitch(line.destinationGiven && !line.destination[0] ? "/D=" : "/L=");
        return SWITCH_VALUE_UNUSABLE;
    }
    *loaded = loadPackage();
    if (!*loaded) return -1;
    if (refuseUtf8Package()) return UTF8_NOT_ACTIVE;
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
    if (!packageState().previewMode && !chooseRunLanguage(line.language)) {
        cancelInstallation();
        return 0;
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
        // The screen's DPI: the system's for a program that declares itself
        // aware of it, 96 (Windows scales the bitmap) for one that does not.
        HDC screen = GetDC(nullptr);
        scaleAppearance(unsigned(GetDeviceCaps(screen, LOGPIXELSY)));
        ReleaseDC(nullptr, screen);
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
        bool usable = applyCommandLine(line);
        exitCode = runModes(showCommand, &loaded, line, usable);
        if (exitCode == HANDED_OVER) {
            shutDown();
            return line.unattended ? int(copyExitCode) : 0;
        }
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
