// The one installation loop and its hosts' hooks.
#include "runtime/engine/install_loop_win.h"

#include "runtime/base/message_pump_win.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/item_list.h"
#include "runtime/package/volume_reader_win.h"

bool beginInstallation(const InstallHost* host) {
    setMessagePump(host ? host->pump : nullptr);
    installHost = host;
    if (prepareInstallation()) return true;
    // The destination folder may have been made before the check that failed.
    endJournal(false);
    return false;
}

bool continueInstallation() {
    if (state.installRunning && installNextItem() == INSTALL_STEP_DONE) return true;
    // A cancel has closed the reader already and cleared installRunning.
    bool cancelled = !state.installRunning;
    if (cancelled) closeVolume();
    else finaliseInstallation();
    endJournal(!cancelled && state.installResult == 0);
    return false;
}

void runInstallation(const InstallHost* host) {
    if (!beginInstallation(host)) return;
    while (continueInstallation()) pumpMessagesWhenDue();
}

bool hasAfterRestartItems() {
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    for (uint32_t i = 0; i < state.currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
        uint32_t flags = itemFlags(entry);
        uint32_t event = flags & ITEM_RUN_EVENT;
        if (event == 0) continue;
        if (event == RUN_AT_END || event == RUN_AT_FINISH_PAGE) {
            if (flags & ITEM_AFTER_RESTART) return true;
            continue;
        }
        return true;
    }
    return false;
}
