// Free-space figures above 4 GB and the cluster-rounded space a product needs.
#include <gtest/gtest.h>

#include "runtime/engine/free_space.h"

namespace {

TEST(FreeSpace, KilobytesFromBytesAndClusters) {
    EXPECT_EQ(freeKbFromBytes(0), 0);
    EXPECT_EQ(freeKbFromBytes(1023), 0);
    EXPECT_EQ(freeKbFromBytes(uint64_t(5) << 30), 5 * 1024 * 1024) << "5 GiB must not wrap";
    EXPECT_EQ(freeKbFromBytes((uint64_t(4) << 40) - 1), int32_t(0xFFFFFFFFu));
    EXPECT_EQ(freeKbFromBytes(uint64_t(4) << 40), FREE_SPACE_HUGE);
    // Wine's figures in NT mode: 19 M clusters of 4 KiB, 76 GB.
    EXPECT_EQ(freeKbFromClusters(8, 512, 19000000), 76000000);
    EXPECT_EQ(clusterKbFrom(8, 512), 4u);
    EXPECT_EQ(clusterKbFrom(1, 512), 1u);
    EXPECT_EQ(clusterKbFrom(0, 0), 1u);
}

TEST(FreeSpace, ItemsCountWholeClustersLessWhatExistingFilesHold) {
    EXPECT_EQ(roundUpToCluster(1, 4096), 4096u);
    EXPECT_EQ(roundUpToCluster(0, 4096), 0u);
    EXPECT_EQ(roundUpToCluster(0xFFFFFFFFu, 4096), uint64_t(0x100000000));
    SpaceTally t = {0, 0};
    tallyItem(t, 1, false, 0, 4096);
    tallyItem(t, 10000, true, 5000, 4096);   // 12288 against 8192 already there
    tallyItem(t, 100, true, 90000, 4096);    // smaller than what is there: nothing
    EXPECT_EQ(t.total, 4096u + 4096u);
    EXPECT_EQ(t.largest, 12288u);
    // Totals beyond 4 GB add up in 64 bits.
    SpaceTally big = {0, 0};
    for (int i = 0; i < 3; ++i) tallyItem(big, 0xFFFFF000u, false, 0, 4096);
    EXPECT_EQ(big.total, 3 * uint64_t(0xFFFFF000u));
}

TEST(FreeSpace, ExactlyEnoughIsNotEnoughAndUnknownAlwaysPasses) {
    SpaceTally t = {3072, 1024};   // 4 KB
    EXPECT_TRUE(spaceIsShort(t, 4));
    EXPECT_FALSE(spaceIsShort(t, 5));
    EXPECT_FALSE(spaceIsShort(t, FREE_SPACE_UNKNOWN));
    EXPECT_FALSE(spaceIsShort(t, FREE_SPACE_HUGE));
    SpaceTally huge = {uint64_t(12) << 30, 0};   // 12 GiB
    EXPECT_TRUE(spaceIsShort(huge, 10 * 1024 * 1024));
    EXPECT_FALSE(spaceIsShort(huge, int32_t(20u * 1024 * 1024)));
}

}  // namespace
