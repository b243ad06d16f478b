/*
 * Exercises the tick marks, layer flags, version and stamp that ChunkBlocks keeps beside its block
 * ids. Single writes through set must show in the marks at once, while a bulk write through
 * writable shows when the marks are next read. The version follows flips of the marks, whereas the
 * stamp follows writes and copies of the ids.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/registry/block_ids.h"
#include "core/world/chunk.h"

namespace quarrow {
namespace {

TEST(ChunkBlocks, MarksFollowEachSetAndLayersCountThem) {
    struct Case {
        uint8_t id;
        bool ticks;
    };
    const Case cases[] = {
        {block::kGrass, true},   {block::kStone, false},      {block::kLeaves, true}, {block::kAir, false},
        {block::kSapling, true}, {block::kStillWater, false}, {block::kCrops, true},  {block::kDirt, false},
    };
    ChunkBlocks blocks;
    // Both cells lie in layer 70, so the neighbour's mark holds the layer at 1 whatever id the
    // tested cell takes; two marked cells still give 1, not 2.
    const size_t cell = blockIndex(3, 70, 9), neighbour = blockIndex(4, 70, 9);
    blocks.set(neighbour, block::kGrass);
    for (const Case& c : cases) {
        const uint32_t version = blocks.version();
        // The version and the mark have to be read before set, which may change both: grass over
        // air turns the mark from false to true, so the version must move.
        const bool before = blocks.ticksAt(cell);
        blocks.set(cell, c.id);
        EXPECT_EQ(blocks.ticksAt(cell), c.ticks) << int{c.id};
        EXPECT_EQ(blocks.version() != version, before != c.ticks) << "the version moves only when a mark flips";
        EXPECT_EQ(blocks.layersWithMarks()[70], 1) << "the neighbour's grass keeps the layer marked";
        EXPECT_TRUE(blocks.marksAgree());
    }
    // The last case left dirt in the tested cell, so this removes the layer's only remaining mark.
    blocks.set(neighbour, block::kAir);
    EXPECT_EQ(blocks.layersWithMarks()[70], 0);
    EXPECT_TRUE(blocks.marksAgree());
}

TEST(ChunkBlocks, BulkWritesAreMarkedWhenNextRead) {
    ChunkBlocks blocks;
    const uint32_t version = blocks.version();
    // The ids of a column lie one after another by y, so a single span fills x 5, z 5 from bottom
    // to top.
    std::ranges::fill(blocks.writable().subspan(blockIndex(5, 0, 5), kWorldHeight), block::kGrass);
    EXPECT_NE(blocks.version(), version);
    EXPECT_TRUE(blocks.ticksAt(blockIndex(5, 127, 5)));
    EXPECT_FALSE(blocks.ticksAt(blockIndex(5, 0, 6)));
    for (int y = 0; y < kWorldHeight; ++y) EXPECT_EQ(blocks.layersWithMarks()[static_cast<size_t>(y)], 1);
    EXPECT_TRUE(blocks.marksAgree());
    blocks.set(blockIndex(5, 40, 5), block::kStone); // marks are live again after the rebuild
    EXPECT_EQ(blocks.layersWithMarks()[40], 0);
    EXPECT_TRUE(blocks.marksAgree());
}

// A stamp tells every state of the ids apart: each write moves it, and a
// copy, which may go its own way, never shares one with its original.
TEST(ChunkBlocks, EveryWriteAndEveryCopyTakesANewStamp) {
    ChunkBlocks blocks;
    const BlocksStamp first = blocks.stamp();
    EXPECT_NE(first, BlocksStamp{});
    blocks.set(blockIndex(1, 2, 3), block::kStone);
    const BlocksStamp written = blocks.stamp();
    EXPECT_NE(written, first);
    (void)blocks.writable();
    // Asking for the writable span counts as a write even when nothing is stored through it.
    EXPECT_NE(blocks.stamp(), written);
    const ChunkBlocks copy = blocks;
    EXPECT_NE(copy.stamp(), blocks.stamp());
    ChunkBlocks assigned;
    const BlocksStamp before = assigned.stamp();
    assigned = blocks;
    // Assignment replaces the target's ids, so its old stamp must go, yet it may not take over the
    // source's.
    EXPECT_NE(assigned.stamp(), before);
    EXPECT_NE(assigned.stamp(), blocks.stamp());
}

} // namespace
} // namespace quarrow
