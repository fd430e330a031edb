// The uninstaller's main flow: check the whole log, ask, remove newest
// installation first, then hand over to a temporary copy that removes this file.
#include "uninstaller/run_win.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "uninstaller/uninstaller_win.h"
#include "uninstaller/dialogs_win.h"
#include "uninstaller/registry_win.h"
#include "uninstaller/removal_win.h"
#include "uninstaller/self_copy_win.h"

Uninstaller uninstaller;

namespace {

// Shown only when the log's own texts cannot be read.
const char* const FALLBACK_TEXTS[LOG_TEXT_COUNT] = {
    "Uninstall", "Do you want to remove this product?", "The product was removed.",
    "&Yes", "Yes to &all", "&No", "No &to all", "Out of memory!",
    "The uninstall information is damaged; nothing was removed.",
    "The following file is write-protected. Do you want to remove it anyway?\n\n%s",
    "The following shared file is no longer used by any program. Do you want to remove it?\n\n%s",
    "Removing files...", "Removing shortcuts...", "Removing registry entries...", "Finishing..."};

int removeEverything() {
    Uninstaller& u = uninstaller;
    u.progressTotal = 1;
    for (int i = 0; i < u.log.installationCount; ++i) u.progressTotal += countSteps(u.log.installations[i]);
    openProgress();
    for (int i = u.log.installationCount - 1; i >= 0; --i) {
        const LogInstallation& installation = u.log.installations[i];
        useRegistryView(installation);
        removeFiles(installation);
        removeShortcuts(installation);
        removeFolders(installation);
        removeRegistryEntries(installation);
    }
    showProgress(LOG_TEXT_PROGRESS_FINISHING, "");
    stepProgress();
    closeProgress();
    // The note comes before the hand-over: the copy waits a limited time for
    // this process to end, and a note left open must not outlast that wait.
    showNote(LOG_TEXT_RESULT, u.failures || u.restartNeeded ? MB_ICONWARNING : MB_ICONINFORMATION);
    if (!handOverToCopy()) {
        // Without a copy to finish, this file and its folder go at the next restart.
        if (deleteAtRestart(u.selfPath)) u.restartNeeded = true;
        else ++u.failures;
        if (u.installFolder[0] && u.isWindowsNT && installFolderIsOurs()) deleteAtRestart(u.installFolder);
    }
    return u.failures ? EXIT_INCOMPLETE : u.restartNeeded ? EXIT_RESTART_NEEDED : EXIT_REMOVED;
}

}  // namespace

int runUninstaller(const char* commandLine) {
    Uninstaller& u = uninstaller;
    for (int i = 0; i < LOG_TEXT_COUNT; ++i) u.texts[i] = FALLBACK_TEXTS[i];
    u.isWindowsNT = GetVersion() < 0x80000000u;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (!parseUninstallerArguments(commandLine, u.arguments)) return EXIT_INVALID_LOG;
    DWORD n = GetModuleFileNameA(nullptr, u.selfPath, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return EXIT_INVALID_LOG;
    InitCommonControls();
    // The shell's link objects tell whose a shortcut is.
    CoInitialize(nullptr);
    if (u.arguments.finish) return finishFromCopy();

    if (!readOwnFile(u.selfPath)) {
        showNote(LOG_TEXT_INVALID_LOG, MB_ICONERROR);
        return EXIT_INVALID_LOG;
    }
    int rc = loadLog(u.selfPath);
    if (rc != EXIT_REMOVED) {
        showNote(rc == EXIT_NO_MEMORY ? LOG_TEXT_OUT_OF_MEMORY : LOG_TEXT_INVALID_LOG, MB_ICONERROR);
        return rc;
    }
    if (!askToRemove()) return EXIT_CANCELLED;
    return removeEverything();
}
