// Destinations and their checks: where each item goes, the destination
// folder made and measured.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "runtime/state/installer_state_win.h"

// Named results of the checks.
enum DestinationCheck { DESTINATION_OK = 0, DESTINATION_DECLINED = -1, DESTINATION_INVALID = MSG_INVALID_DIRECTORY };
enum FolderChain { FOLDER_CHAIN_MADE = 0, FOLDER_CHAIN_FAILED = 1, FOLDER_CHAIN_NO_MEMORY = -1 };

// The current language's item list: its first entry (writable: the engine
// records statuses and marks in it) and the end of its record.
uint8_t* firstItem();
const uint8_t* itemListEnd();

// Writes the item's full destination into workPath; returns the in-use answer,
// which is always 0: a destination in use shows itself when its replacement is
// denied, for every kind alike. An item whose name would leave its folder, or
// whose path does not fit, resolves to an empty workPath and sets the fault.
int resolveDestination(const uint8_t* item);
// After resolveDestination: 0, MSG_FILE_CORRUPT (a name that would leave its
// folder: damaged data) or MSG_CANNOT_CREATE (the path does not fit).
int resolutionFault();
// Records a resolution fault as the installation's failure.
void reportResolutionFault(const uint8_t* item);
// A file (not a folder) at path, with its attributes and the low half of its size.
bool findExistingFile(const char* path, DWORD* attributes, DWORD* sizeLow);
// A file at path that opens for reading.
bool opensForReading(const char* path);
// 1 when a file exists at path and cannot be opened for reading and writing.
int isFileLocked(const char* path);
// DESTINATION_OK (destinationDir then ends with a backslash), DESTINATION_DECLINED
// when the user declined its creation, or DESTINATION_INVALID.
int validateDestination();
// FOLDER_CHAIN_MADE, FOLDER_CHAIN_FAILED when a level could neither be entered
// nor created, FOLDER_CHAIN_NO_MEMORY.
int createFolderChain(const char* path);
// Free KB for the user on path's volume, -1 unknown, -2 for 4 TiB or more.
int queryFreeSpace(const char* path, uint32_t* clusterKb);
// 1 when the destination's drive lacks room for the installation.
int checkDiskSpace();
