// The uninstall log written into the installed uninstaller at finalisation.
// Write results are not looked at: a log that cannot be written stays
// incomplete, and the installation still succeeds.
#pragma once
#include <windows.h>
#include <stdint.h>

void writeCountedString(HANDLE file, const char* text);
// A file record for workPath, split against destinationDir.
void writeFileRecord(HANDLE file, uint8_t attributes);
// Opens uninstallerPath, writes the installed-files section over the last 8
// bytes of its data and returns the open file (the invalid handle when it
// cannot be opened).
HANDLE writeInstalledFilesSection();
void writeShortcutRecord(HANDLE file, uint8_t depth, const char* folder, const char* name);
// The current language's registry list, the end header marking a completed
// log, and the file closed.
void writeLogEnd(HANDLE file);
// A section header (type, flags 0, length) and its u32 count at `at`; the file
// is left at its previous position.
void patchSectionHeader(HANDLE file, uint32_t at, uint16_t type, uint32_t length, uint32_t count);
