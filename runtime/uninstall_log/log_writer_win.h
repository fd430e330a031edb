// The file writes of the uninstall log appended to the installed uninstaller.
// Write results are not looked at: a log that cannot be written stays
// incomplete, and the installation still succeeds.
#pragma once
#include <windows.h>
#include <stdint.h>

// Opens the uninstaller for reading and writing, positioned at its end (in
// *start); the invalid handle when it cannot be opened.
HANDLE openLogForAppend(const char* uninstallerPath, uint32_t* start);
void writeBytes(HANDLE file, const void* bytes, size_t n);
void writeU32(HANDLE file, uint32_t value);
void writeCountedString(HANDLE file, const char* text);
// A file record for path, split against destinationDir (which ends with a backslash).
void writeFileRecord(HANDLE file, const char* path, const char* destinationDir, uint8_t attributes);
void writeShortcutRecord(HANDLE file, uint8_t depth, const char* folder, const char* name);
// The registry list, where this installation put the uninstaller (so that a
// copy elsewhere refuses to run), the end header marking a completed log, and
// the file closed.
void writeLogEnd(HANDLE file, const uint8_t* registryList, uint32_t registryListSize, const char* uninstallerPath);
// The installed-files section: its count field written at the end of the
// uninstaller's data (start), its records written by the caller, and its
// header put over the end header before it with their count at the end.
HANDLE beginInstalledFiles(const char* uninstallerPath, uint32_t* start);
void endInstalledFiles(HANDLE file, uint32_t start, uint32_t count);
// The installations an earlier uninstaller at path logged, with its end
// header, in place of file's last 8 bytes, when its log is complete: the new
// uninstaller removes what they installed too, and until this installation
// writes its own log it is as complete as the earlier one.
void carryEarlierLog(HANDLE file, const char* path);
// A section header (type, flags 0, length) and its u32 count at `at`; the file
// is left at its previous position.
void patchSectionHeader(HANDLE file, uint32_t at, uint16_t type, uint32_t length, uint32_t count);
