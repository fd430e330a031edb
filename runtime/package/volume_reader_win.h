// The package's data area read as one stream across its volume files.
#pragma once
#include <windows.h>
#include <stdint.h>

// Reads of a volume shorter than its length field before it counts as missing.
constexpr int VOLUME_OPEN_TRIES = 3;
constexpr int DISK_PROMPT_CAPACITY = 200;

// 0 or 1. When *fileRef is the open volume, the read continues in the next
// volumes and *fileRef follows; any other handle is read plainly.
int readPackageData(HANDLE* fileRef, void* buffer, uint32_t n);
// Positions the volume at offset of the logical data area: 0, or a group 7
// index (15 cancelled disk prompt, 18 missing volume with errorFileName set).
int seekPackageData(uint32_t offset);
// The offset the last seekPackageData was given (a solid block's members share theirs).
uint32_t seekedDataOffset();
// Start-up's: no volume open.
void initVolumeCursor();
// The package's first volume, positioned at the first byte of its data area,
// and the installation running; false when it cannot be opened there.
bool openFirstVolume();
// The next volume's handle, or the invalid handle.
HANDLE openNextVolume();
// Stops the reader: the volume closed, the installation no longer running.
void closeVolume();
