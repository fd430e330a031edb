// Temporary: the installation loop over today's engine calls, until the shared
// loop lands.
#include "runtime/engine/install_loop.h"
#include "runtime/engine/engine.h"
#include "runtime/package/volume_reader_win.h"

// Runs an installation by forwarding the host's progress hooks to the engine, then installing one
// item per step until none is left or the run stops. The host must not be null, since its hooks
// are read at once.
static const InstallHost* currentHost;

bool beginInstallation(const InstallHost* host) {
    currentHost = host;
    installCallbacks.showProgressFile = host->showFile;
    installCallbacks.showProgressPercent = host->showPercent;
    return prepareInstallation() != 0;
}

bool continueInstallation() {
    if (state.installRunning && installNextItem()) return true;
    // Tested again because the run may have ended during the item step.
    if (state.installRunning) finaliseInstallation();
    else closeVolume();
    return false;
}

void runInstallation(const InstallHost* host) {
    if (!beginInstallation(host)) return;
    while (continueInstallation())
        if (currentHost->pump) currentHost->pump();
}
