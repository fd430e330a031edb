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

void put(const char* text) { writeExact(runLog, text, uint32_t(strlen(text))); }

void logLine(const char* label, const char* value) {
    put(label);
    put(value);
    put("\r\n");
}

// What became of an item (whose path is in workPath): its status, or why it
// was not copied.
const char* outcome(const uint8_t* entry) {
    uint32_t flags = itemFlags(entry);
    if (flags & ITEM_FOLDER) return "folder: ";
    switch (itemStatus(entry)) {
    case STATUS_INSTALLED: return "installed: ";
    case STATUS_UPDATED: return "updated: ";
    case STATUS_DEFERRED: return "replaced at the restart: ";
    case STATUS_ACCESS_DENIED: return "access denied: ";
    default:
        // The uninstaller's status is cleared once it is written: it logs no record of itself.
        if (startupState().uninstallerPath[0] && lstrcmpiA(startupState().workPath, startupState().uninstallerPath) == 0) return "installed: ";
        return flags & ITEM_KEPT_EXISTING ? "kept existing: " : "not installed: ";
    }
}

}  // namespace

void openRunLog(const char* path) {
    HANDLE file = path[0] ? createOutputFile(path) : INVALID_HANDLE_VALUE;
    runLog = file == INVALID_HANDLE_VALUE ? nullptr : file;
}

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
    if (ownOutcome().restartRequired) logLine("restart required", "");
    char number[12] = "-";
    formatUnsigned(number + (exitCode < 0), unsigned(exitCode < 0 ? -exitCode : exitCode));
    logLine("exit code: ", number);
    closeFile(runLog);
    runLog = nullptr;
}
