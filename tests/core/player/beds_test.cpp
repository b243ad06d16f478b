#include "core/player/beds.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

using namespace block;

// A bed facing 0 (head at +z of the foot) on a stone floor in open air.
struct BedWorld {
    World world;
    BlockPos head{4, 64, 5};
    BedWorld() {
        Chunk& chunk = getOrCreateChunk(world, 0, 0);
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) chunk.blocks[static_cast<size_t>(blockIndex(x, 63, z))] = kStone;
        }
        set(head.offset(0, 0, -1), kBed, 0);
        set(head, kBed, 8);
    }
    void set(BlockPos p, uint8_t id, uint8_t metadata = 0) {
        Chunk& chunk = *getChunk(world, 0, 0);
        chunk.blocks[static_cast<size_t>(blockIndexOf(p))] = id;
        setNibble(chunk.metadata, blockIndexOf(p), metadata);
    }
    // Every column around the head but those listed gets a wall.
    void wallHeadAreaExcept(std::initializer_list<BlockPos> open) {
        for (int x = head.x - 1; x <= head.x + 1; ++x) {
            for (int z = head.z - 1; z <= head.z + 1; ++z) {
                const BlockPos p{x, head.y, z};
                if (p == head || p == head.offset(0, 0, -1)) continue;
                if (std::find(open.begin(), open.end(), p) == open.end()) set(p, kStone);
            }
        }
    }
};

TEST(BedSpawnSpot, HeadAreaFirstXMajorThenTheFootArea) {
    BedWorld b;
    EXPECT_EQ(findBedSpawnSpot(b.world, b.head, SkipFirst::No), (BlockPos{3, 64, 4}));
    EXPECT_EQ(findBedSpawnSpot(b.world, b.head, SkipFirst::Yes), (BlockPos{3, 64, 5}));
    b.wallHeadAreaExcept({});
    // The foot area starts at (head x - 1, head z - 2) for facing 0.
    b.set({3, 64, 3}, kStone);
    EXPECT_EQ(findBedSpawnSpot(b.world, b.head, SkipFirst::No), (BlockPos{4, 64, 3}));
}

TEST(BedSpawnSpot, NoneWithoutABedOrAFloorOrHeadroom) {
    BedWorld b;
    EXPECT_EQ(findBedSpawnSpot(b.world, b.head.offset(0, 1, 0), SkipFirst::No), std::nullopt); // air, no bed
    b.wallHeadAreaExcept({{5, 64, 6}});
    b.set({5, 65, 6}, kGlass); // no headroom there
    for (int x = 3; x <= 5; ++x) {
        for (int z = 2; z <= 4; ++z) {
            if (BlockPos{x, 64, z} != b.head.offset(0, 0, -1)) b.set({x, 63, z}, kAir); // no floor by the foot
        }
    }
    EXPECT_EQ(findBedSpawnSpot(b.world, b.head, SkipFirst::No), std::nullopt);
}

} // namespace
} // namespace quarrow
