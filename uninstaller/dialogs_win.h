// The uninstaller's questions, notes and progress; every text comes from the
// log, and quiet mode shows nothing.
#pragma once
#include <windows.h>

#include "uninstaller/uninstaller_win.h"

bool askToRemove();
// Yes / Yes to all / No / No to all about one file; an "all" answer is kept in
// *remembered and answers the later questions. Quiet mode answers Yes.
bool askAboutFile(int textIndex, const char* path, Answer* remembered);
void showNote(int textIndex, UINT icon);
void openProgress();
void showProgress(int textIndex, const char* path);
void stepProgress();
void closeProgress();
