// The one installation loop and its hosts' hooks.
#include "runtime/engine/install_loop_win.h"

#include "runtime/base/message_pump_win.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/item_list.h"
#include "runtime/package/volume_reader_win.h"

bool beginInstallation(const InstallHost* host) {
    setMessagePump(host ? host->pump : nullptr);
    installHost = host;
    return prepareInstallation() != 0;
}

bool continueInstallation() {
    if (!state.installRunning) {
        closeVolume();
        return false;
    }
    if (installNextItem() == INSTALL_STEP_DONE) return true;
    // A cancel has closed the reader already and cleared installRunning.
    if (state.installRunning) finaliseInstallation();
    else closeVolume();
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
