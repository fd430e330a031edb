// The journal of what this run changed.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/state/installer_state_win.h"

// What this run changed, so that a failed or cancelled installation leaves
// nothing behind: folders and files it made, files it replaced (the old one
// kept aside beside it until the end), replacements left for the restart and
// shared-library counts it raised. Items that stayed are never in it.
enum JournalKind : uint8_t {
    JOURNAL_FOLDER,      // a folder this run made
    JOURNAL_CREATED,     // a file that was not there
    JOURNAL_REPLACED,    // a file put in place of another, which waits at aside
    JOURNAL_DEFERRED,    // path: the temporary file that replaces its destination at the restart
    JOURNAL_SHARED,      // a shared-library count raised for path
};
enum JournalDetail : uint8_t { JOURNAL_FONT = 1, JOURNAL_SELF_REGISTER = 2, JOURNAL_NEW_VALUE = 4 };
void journalRecord(uint8_t kind, uint8_t detail, const char* path, const char* aside = nullptr);
// Before the first change: undoes what an earlier run into the same
// destination left in its journal on disk (it was killed, or the power went),
// then keeps this run's journal there until endJournal.
void beginJournal();
// A temporary file this run made, on disk only: a run killed while it is
// being written leaves it for the next run to delete.
void journalTemporaryFile(const char* path);
// The log's record of the folders this run made, deepest first.
void writeMadeFolders(HANDLE file);
// keep: the installation finished, and the files kept aside go. Otherwise
// every change is undone, newest first, and nothing waits for the restart.
// The journal is empty afterwards.
void endJournal(bool keep);
