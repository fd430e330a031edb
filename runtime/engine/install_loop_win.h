// The one installation loop: preparation, one item per step, finalisation.
// Its hosts are the silent run and the wizard's progress page; each brings
// its own pump, progress display and answer to a cancel.
#pragma once
#include <windows.h>

struct InstallHost {
    // Lets the interface run between items and inside long reads; null: the
    // plain dispatch of waiting messages.
    void (*pump)();
    // The file being installed, and the share of the items done (0 to 100).
    // Null shows nothing.
    void (*showFile)(const char* path);
    void (*showPercent)(unsigned percent);
    // Asked after the host has run: true when the user stopped the run there.
    // Null: never.
    bool (*cancelled)();
};

// Preparation with this host; false when it failed or was declined
// (installResult says which) and nothing is running.
bool beginInstallation(const InstallHost* host);
// Installs the next item; true while items remain. When none remain, or a
// cancel or failure stopped the run, it finalises (or only closes the reader
// after a cancel) and returns false; a failed or cancelled installation is
// then undone (endJournal). A host that stops calling after a cancel leaves
// that to the end of the run.
bool continueInstallation();
// The silent host's whole run: beginInstallation, then steps until done.
void runInstallation(const InstallHost* host);

// The run's outcome, for the layers above: a failure with its file (null
// keeps the name), a cancel (or an Exit after the run: nothing due at exit
// runs), and a restart, which no failed run asks for.
void failInstallation(int code, const char* file);
void cancelInstallation();
void requireRestart();
// The directory page's verdict on the destination, which preparation then
// checks no more (or again).
void setDestinationValidated(bool validated);

// Items that run after the restart, or at an event other than the end of the
// installation and the finish page: the after-restart run must be registered.
bool hasAfterRestartItems();
