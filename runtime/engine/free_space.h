// The arithmetic of the free-space check, in 64 bits where sizes add up:
// drives report more than 4 GB free, and a product may hold more than 4 GB.
#pragma once
#include <stdint.h>

constexpr int32_t FREE_SPACE_UNKNOWN = -1;
constexpr int32_t FREE_SPACE_HUGE = -2;   // 4 TiB or more: the KB count would not fit

// Free KB from a byte count: FREE_SPACE_HUGE from 4 TiB on.
int32_t freeKbFromBytes(uint64_t bytes);
// Free KB from GetDiskFreeSpaceA's figures.
int32_t freeKbFromClusters(uint32_t sectorsPerCluster, uint32_t bytesPerSector, uint32_t freeClusters);
// Cluster size in KB, rounded up; 1 when the figures give none.
uint32_t clusterKbFrom(uint32_t sectorsPerCluster, uint32_t bytesPerSector);

// size rounded up to a multiple of clusterBytes (0 stays 0).
uint64_t roundUpToCluster(uint32_t size, uint32_t clusterBytes);

struct SpaceTally {
    uint64_t total;
    uint64_t largest;
};
// Adds one item: its size on disk, less what an existing file there already
// occupies when `existing` is true.
void tallyItem(SpaceTally& tally, uint32_t fileSize, bool existing, uint32_t existingSize, uint32_t clusterBytes);
// True when the total plus the largest file, in KB, reaches the free KB.
// Unknown free space never stops the installation; FREE_SPACE_HUGE always passes.
bool spaceIsShort(const SpaceTally& tally, int32_t freeKb);
