// Free-space arithmetic. Divisions of 64-bit values are shifts, so the runtime
// needs no helper from the compiler's library.
#include "runtime/engine/free_space.h"

// Free space travels as a KB count in an int32_t whose bits are read back as unsigned: 3 TiB gives
// 3221225472 KB, negative here, and spaceIsShort casts it back. tallyItem adds up the items in
// whole clusters, and spaceIsShort then compares that tally with the free figure.
int32_t freeKbFromBytes(uint64_t bytes) {
    if ((bytes >> 32) >= 1024) return FREE_SPACE_HUGE;
    return int32_t(uint32_t(bytes >> 10));
}

int32_t freeKbFromClusters(uint32_t sectorsPerCluster, uint32_t bytesPerSector, uint32_t freeClusters) {
    uint64_t clusterBytes = uint64_t(sectorsPerCluster) * bytesPerSector;
    return freeKbFromBytes(clusterBytes * freeClusters);
}

uint32_t clusterKbFrom(uint32_t sectorsPerCluster, uint32_t bytesPerSector) {
    uint64_t bytes = uint64_t(sectorsPerCluster) * bytesPerSector;
    uint64_t kb = (bytes + 1023) >> 10;
    if (kb == 0) return 1;
    return kb > 0xFFFFFu ? 0xFFFFFu : uint32_t(kb);
}

// Quotient and remainder avoid the 32-bit overflow that adding clusterBytes - 1 could cause: 5000
// at 4096 gives 1 + 1 clusters, 8192 bytes.
uint64_t roundUpToCluster(uint32_t size, uint32_t clusterBytes) {
    if (clusterBytes == 0) return size;
    uint32_t clusters = size / clusterBytes + (size % clusterBytes ? 1 : 0);
    return uint64_t(clusters) * clusterBytes;
}

void tallyItem(SpaceTally& tally, uint32_t fileSize, bool existing, uint32_t existingSize, uint32_t clusterBytes) {
    uint64_t r = roundUpToCluster(fileSize, clusterBytes);
    if (r > tally.largest) tally.largest = r;
    if (!existing) {
        tally.total += r;
        return;
    }
    uint64_t e = roundUpToCluster(existingSize, clusterBytes);
    // Only growth counts: 5000 bytes over 3000 at 4096 adds 8192 - 4096, while a smaller
    // replacement gives nothing back.
    if (r > e) tally.total += r - e;
}

bool spaceIsShort(const SpaceTally& tally, int32_t freeKb) {
    if (freeKb == FREE_SPACE_UNKNOWN) return false;
    uint64_t neededKb = (tally.total + tally.largest) >> 10;
    // FREE_SPACE_HUGE needs no branch, as -2 reads as 4294967294 KB.
    return neededKb >= uint64_t(uint32_t(freeKb));
}
