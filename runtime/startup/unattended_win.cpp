// The silent installation loop.
#include "runtime/startup/unattended_win.h"

#include <windows.h>

#include "runtime/engine/engine.h"
#include "runtime/engine/item_list.h"
#include "runtime/package/volume_reader_win.h"

namespace {

// Every message already waiting; a quit message is put back for the loop that owns it.
void dispatchWaitingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessageA(&message, nullptr, 0, 0)) {
            PostQuitMessage(int(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

void runUnattendedInstallation() {
    if (!prepareInstallation()) return;
    while (installNextItem()) dispatchWaitingMessages();
    // A cancel has closed the reader already and clears installRunning.
    if (state.installRunning) finaliseInstallation();
    else closeVolume();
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
