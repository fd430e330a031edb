// The run's text log, written in one go at the end, so that it also tells
// how a failed or declined installation ended.
#include "runtime/engine/run_log_win.h"

#include <windows.h>
#include <string.h>

#include "format/byte_order.h"
#include "format/language_block.h"
#include "format/records.h"
#include "runtime/base/bounded_text.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/engine/destination_win.h"
#include "runtime/engine/item_list.h"
#include "runtime/text/message_box_win.h"
#include "runtime/engine/own_state.h"

namespace {

HANDLE runLog;   // null: no log
const char* refusedSwitch;

void put(const char* text) { writeExact(runLog, text, uint32_t(strlen(text))); }

void logLine(const char* label, const char* value) {
    put(label);
    put(value);
    put("\r\n");
}

// What became of an item (whose path is in workPath) at the end of the run:
// its status, or why it was not copied. A failed run was undone, so nothing
// it made or replaced is logged as installed.
const char* outcome(const uint8_t* entry) {
    uint32_t flags = itemFlags(entry);
    const char* path = startupState().workPath;
    bool failed = runOutcome().installResult != 0 && !runOutcome().completed;
    if (failed && lstrcmpiA(path, startupState().errorFileName) == 0) return "failed: ";
    if (flags & ITEM_FOLDER) return failed ? "rolled back: " : "folder: ";
    const char* done;
    switch (itemStatus(entry)) {
    case STATUS_INSTALLED: done = "installed: "; break;
    case STATUS_UPDATED: done = "updated: "; break;
    case STATUS_DEFERRED: done = "replaced at the restart: "; break;
    case STATUS_ACCESS_DENIED: return "access denied: ";
    default:
        // The uninstaller's status is cleared once it is written: it logs no record of itself.
        if (!startupState().uninstallerPath[0] || lstrcmpiA(path, startupState().uninstallerPath) != 0)
            return flags & ITEM_KEPT_EXISTING ? "kept existing: " : "not installed: ";
        done = "installed: ";
    }
    return failed ? "rolled back: " : done;
}

}  // namespace

void openRunLog(const char* path) {
    HANDLE file = path[0] ? createOutputFile(path) : INVALID_HANDLE_VALUE;
    runLog = file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void logRefusedSwitch(const char* name) { refusedSwitch = name; }

void writeRunLog(int exitCode, bool loaded) {
    if (!runLog) return;
    logLine("Pavo setup log of ", startupState().packagePath);
    logLine("mode: ", startupState().unattended ? "unattended" : packageState().silentMode ? "silent" : "wizard");
    if (loaded) {
        if (const uint8_t* block = packageState().currentLanguageBlock) {
            const char* name = blockString(block, lang::LANGUAGE_NAME);
            uint32_t language = getU32(block + lang::LANGUAGE_ID);
            char id[] = " (0x0000";
            for (int i = 0; i < 4; ++i) id[4 + i] = "0123456789ABCDEF"[(language >> (12 - 4 * i)) & 15];
            put("language: ");
            put(name ? name : "");
            logLine(id, ")");
        }
        logLine("destination: ", startupState().destinationDir);
        const uint8_t* end = itemListEnd();
        const uint8_t* entry = firstItem();
        for (uint32_t i = 0; i < packageState().currentItemCount && entry && entry < end; ++i, entry = nextItem(entry, end)) {
            resolveDestination(entry);
            const char* what = outcome(entry);
            logLine(what, startupState().workPath);
        }
    }
    if (ownOutcome().installResult != 0) {
        char message[ERROR_MESSAGE_CAPACITY];
        formatErrorMessage(message, sizeof message, ownOutcome().installResult);
        for (char* c = message; *c; ++c)
            if (*c == '\r' || *c == '\n') *c = ' ';
        logLine("failed: ", message);
    }
    if (refusedSwitch) logLine("refused: the value of ", refusedSwitch);
    if (ownOutcome().restartRequired) logLine("restart required", "");
    if (loaded && startupState().unattended) logLine("started: nothing (unattended)", "");
    char number[12] = "-";
    formatUnsigned(number + (exitCode < 0), unsigned(exitCode < 0 ? -exitCode : exitCode));
    logLine("exit code: ", number);
    closeFile(runLog);
    runLog = nullptr;
}
