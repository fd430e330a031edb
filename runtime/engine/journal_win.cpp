// The installation's journal: what this run changed, undone in reverse order
// when the installation fails or is cancelled, kept when it finishes.
#include "runtime/engine/journal_win.h"

#include <windows.h>
#include <string.h>

#include "runtime/base/buffers.h"
#include "runtime/base/bounded_text.h"
#include "runtime/engine/deferred_replace_win.h"
#include "runtime/engine/fonts_win.h"
#include "runtime/engine/install_item_win.h"
#include "runtime/engine/own_state.h"
#include "runtime/base/file_ops_win.h"
#include "runtime/uninstall_log/log_writer_win.h"
#include "format/log_layout.h"
#include "format/records.h"

namespace {

// One change; its path, a NUL, then the second path (empty for most kinds).
struct Entry {
    Entry* previous;
    uint8_t kind, detail;
    char paths[2];
};

// The newest entry. The journal is the engine's own and lives only in this file.
Entry* newest;

void undo(Entry* e) {
    char* path = e->paths;
    const char* aside = path + strlen(path) + 1;
    switch (e->kind) {
    case JOURNAL_FOLDER: RemoveDirectoryA(path); break;
    case JOURNAL_DEFERRED: DeleteFileA(path); break;
    case JOURNAL_SHARED: lowerSharedReference(path, (e->detail & JOURNAL_NEW_VALUE) != 0); break;
    default:
        if (e->detail & JOURNAL_FONT) removeFont(path);
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path);
        if (e->kind != JOURNAL_REPLACED || !MoveFileA(aside, path)) break;
        if (e->detail & JOURNAL_FONT) installFont(path);
        if (e->detail & JOURNAL_SELF_REGISTER) {
            // The old version unregistered itself before it was replaced.
            copyTruncated(startupState().workPath, WORK_PATH_CAPACITY, path);
            callRegistrationEntry(1);
        }
    }
}

}  // namespace

void journalRecord(uint8_t kind, uint8_t detail, const char* path, const char* aside) {
    if (!aside) aside = "";
    size_t first = strlen(path) + 1, second = strlen(aside) + 1;
    Entry* e = nullptr;
    // Without memory for the entry the change stays whatever happens later;
    // a hundred bytes are there whenever the installation itself could run.
    if (!allocateBuffer(sizeof(Entry) + first + second, &e)) return;
    e->previous = newest;
    e->kind = kind;
    e->detail = detail;
    memcpy(e->paths, path, first);
    memcpy(e->paths + first, aside, second);
    newest = e;
}

void writeMadeFolders(HANDLE file) {
    uint8_t head[LOG_HEADER_SIZE + 4] = {};
    uint32_t start = filePosition(file), count = 0;
    writeBytes(file, head, sizeof head);
    // Newest first: a folder is made after its parent, so it goes before it.
    for (Entry* e = newest; e; e = e->previous)
        if (e->kind == JOURNAL_FOLDER && strlen(e->paths) < PATH_CAPACITY) {
            writeCountedString(file, e->paths);
            ++count;
        }
    patchSectionHeader(file, start, LOG_CREATED_FOLDERS, filePosition(file) - start - LOG_HEADER_SIZE, count);
}

void endJournal(bool keep) {
    if (!newest) return;
    if (!keep) {
        // The current directory is one of the folders made; it cannot go while it is current.
        char windows[PATH_CAPACITY];
        UINT n = GetWindowsDirectoryA(windows, PATH_CAPACITY);
        if (n > 0 && n < PATH_CAPACITY) SetCurrentDirectoryA(windows);
        // Every replacement left for the restart is cancelled with its temporary file.
        ownOutcome().restartRequired = false;
    }
    while (Entry* e = newest) {
        newest = e->previous;
        if (!keep) {
            undo(e);
        } else if (e->kind == JOURNAL_REPLACED) {
            const char* aside = e->paths + strlen(e->paths) + 1;
            SetFileAttributesA(aside, FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileA(aside)) scheduleReplace(nullptr, aside);
        }
        releaseBuffer(&e);
    }
}
