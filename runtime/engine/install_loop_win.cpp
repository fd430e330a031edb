// The one installation loop and its hosts' hooks.
#include "runtime/engine/install_loop_win.h"

#include "runtime/base/message_pump_win.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/finalisation_win.h"
#include "runtime/engine/install_item_win.h"
#include "runtime/engine/journal_win.h"
#include "runtime/engine/preparation_win.h"
#include "runtime/engine/item_list.h"
#include "runtime/package/language.h"
#include "runtime/package/volume_reader_win.h"
#include "runtime/engine/own_state.h"

// Carries an installation from preparation through one item per step to its end, where the journal
// is closed as kept or not kept. The host's pump and hooks are set before preparation, so they are
// already available while it runs. The outcome record is shared by all steps: its result code
// decides whether the run counts as completed, and the functions for failing, cancelling and
// asking for a restart write to it.
bool beginInstallation(const InstallHost* host) {
    setMessagePump(host ? host->pump : nullptr);
    installHost = host;
    if (prepareInstallation()) return true;
    // The destination folder may have been made before the check that failed.
    endJournal(false);
    return false;
}

bool continueInstallation() {
    if (volumeCursor().installRunning && installNextItem() == INSTALL_STEP_DONE) return true;
    // A cancel has closed the reader already: the wizard's, or the reader's
    // own when its disk prompt was declined.
    bool cancelled = !volumeCursor().installRunning;
    if (cancelled) {
        closeVolume();
        cancelInstallation();
    } else {
        finaliseInstallation();
    }
    // Read only after finalisation, which can still record a failure that must keep the journal
    // from being closed as a success.
    RunOutcome& outcome = ownOutcome();
    bool kept = !cancelled && outcome.installResult == 0;
    endJournal(kept);
    if (kept && !outcome.installAborted) outcome.completed = true;
    return false;
}

// A failed run asks for no restart; a null file leaves the recorded error file name as it was.
void failInstallation(int code, const char* file) {
    ownOutcome().installResult = code;
    ownOutcome().restartRequired = false;
    if (file) setErrorFileName(file);
}

void cancelInstallation() {
    RunOutcome& outcome = ownOutcome();
    outcome.installAborted = true;
    // An earlier error code is kept as the more precise reason, and a run that had already
    // completed keeps its result of 0.
    if (!outcome.completed && outcome.installResult == 0) outcome.installResult = MSG_NOT_COMPLETED;
}

void requireRestart() {
    // Ignored once a failure is recorded, so failInstallation's cleared flag stays cleared.
    if (runOutcome().installResult == 0) ownOutcome().restartRequired = true;
}

void setDestinationValidated(bool validated) { ownEngine().destinationValidated = validated; }

void runInstallation(const InstallHost* host) {
    if (!beginInstallation(host)) return;
    while (continueInstallation()) pumpMessagesWhenDue();
}

// Items run at the end or from the finish page count only with ITEM_AFTER_RESTART set; one with
// any other run event counts by itself, and one without an event never does.
bool hasAfterRestartItems() {
    const uint8_t* end = itemListEnd();
    const uint8_t* entry = firstItem();
    // The count, a null entry and the end of the list each stop the walk, so a count larger than
    // the list does not read past it.
    for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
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
