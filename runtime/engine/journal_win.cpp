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

// Its copy on disk, in the temporary folder under a name made from the
// destination: a run that was killed leaves it for the next run into the same
// folder, which undoes it first. Opened without sharing: a second setup into
// the same folder at the same time keeps its journal in memory alone.
HANDLE diskJournal;   // null while no journal file is open (kept out of .data)
char diskJournalPath[PATH_CAPACITY];

void noteOnDisk(uint8_t kind, uint8_t detail, const char* path, const char* aside) {
    uint8_t head[2] = {kind, detail};
    writeBytes(diskJournal, head, 2);
    writeBytes(diskJournal, path, strlen(path) + 1);
    writeBytes(diskJournal, aside, strlen(aside) + 1);
}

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
    noteOnDisk(kind, detail, path, aside);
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
    // The header and count, written over this placeholder at the end.
    static const uint8_t placeholder[LOG_HEADER_SIZE + 4] = {};
    uint32_t start = filePosition(file), count = 0;
    writeBytes(file, placeholder, sizeof placeholder);
    // Newest first: a folder is made after its parent, so it goes before it.
    for (Entry* e = newest; e; e = e->previous)
        // Each fits a path buffer: createFolderChain makes no longer one.
        if (e->kind == JOURNAL_FOLDER) {
            writeCountedString(file, e->paths);
            ++count;
        }
    patchSectionHeader(file, start, LOG_CREATED_FOLDERS, filePosition(file) - start - LOG_HEADER_SIZE, count);
}

void journalTemporaryFile(const char* path) { noteOnDisk(JOURNAL_DEFERRED, 0, path, ""); }

void beginJournal() {
    uint32_t hash = 0;
    for (const char* p = startupState().destinationDir; *p; ++p) hash = hash * 33 + uint8_t(*p | 0x20);
    DWORD n = GetTempPathA(PATH_CAPACITY - 20, diskJournalPath);
    if (n == 0 || n >= PATH_CAPACITY - 20) return;
    char* q = diskJournalPath + n;
    for (int i = 0; i < 8; ++i, hash >>= 4) *q++ = char('a' + (hash & 15));
    copyText(q, 8, "pv.$$J");
    HANDLE file = CreateFileA(diskJournalPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    uint32_t size = fileLength(file);
    char* bytes = nullptr;
    if (size && size != INVALID_FILE_SIZE && allocateZeroed(size + 4, &bytes) && readExact(file, bytes, size) == 0) {
        // What a run that never ended changed is undone, newest first, as its own
        // failure would have; what this run made before (the directory page's folder) stays.
        Entry* ours = newest;
        newest = nullptr;
        // A line cut by the kill (both NULs not yet written) names nothing yet.
        for (char* p = bytes; uint8_t(p[0]) <= JOURNAL_SHARED;) {
            char* aside = p + 2 + strlen(p + 2) + 1;
            char* next = aside + strlen(aside) + 1;
            if (next > bytes + size) break;
            journalRecord(uint8_t(p[0]), uint8_t(p[1]), p + 2, aside);
            p = next;
        }
        endJournal(false);
        newest = ours;
    }
    releaseBuffer(&bytes);
    seekTo(file, 0);
    SetEndOfFile(file);
    diskJournal = file;
}

void endJournal(bool keep) {
    if (diskJournal) {
        // Kept or undone below: nothing is left for a later run to undo.
        closeFile(diskJournal);
        diskJournal = nullptr;
        DeleteFileA(diskJournalPath);
    }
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
