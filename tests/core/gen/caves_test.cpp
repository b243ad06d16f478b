/*
 * Checks the cave carver in two ways. Whole cave systems from generateCaves show the rules that
 * hold everywhere, such as the height limits, while a single room from carveRoom, always of the
 * same shape, lets a test place one block and see what it changes. Chunks start out filled with
 * one block or with layers, so each difference afterwards comes from the carver or from a block
 * the test set itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/gen/caves.h"
#include "core/registry/block_ids.h"
#include "core/world/chunk.h"

namespace quarrow {
namespace {

// Fills the block array in one go and leaves the rest of the chunk as constructed.
std::unique_ptr<Chunk> filled(int32_t cx, int32_t cz, uint8_t id) {
    auto c = std::make_unique<Chunk>(cx, cz);
    std::ranges::fill(c->blocks.writable(), id);
    return c;
}

void setAt(Chunk& c, int x, int y, int z, uint8_t id) { c.setBlockId(blockIndex(x, y, z), id); }
uint8_t at(const Chunk& c, int x, int y, int z) { return c.blockAt(blockIndex(x, y, z)); }

// A room centred one block east of (7.5, y, 8.5) after its single move;
// width 3 gives a radius of about 4.5, so the first box covers x and z 3..13
// and heights y - 3 .. y + 3 of the carve test.
void carveRoom(Chunk& c, Dimension dimension, double y) {
    // The fixed seed gives each call with the same height the same room, which is what allows a
    // chunk with water in it to be compared with one without.
    GameRandom calling(2024);
    carveTunnel(dimension, c.cx, c.cz, c, calling,
                {.start{7.5, y, 8.5}, .width = 3.0f, .step = -1, .maxSteps = -1, .verticalScale = 0.5});
}

// Compares block ids only, cell by cell.
int changedCells(const Chunk& a, const Chunk& b) {
    int n = 0;
    for (size_t i = 0; i < a.blocks.size(); ++i) n += a.blocks[i] != b.blocks[i];
    return n;
}

// Over many real cave systems in solid stone: only heights 2..120 change,
// lava at 10 and below, air from 11 up.
TEST(Caves, CarveOnlyBetweenTwoAndOneHundredTwentyWithLavaAtTenAndBelow) {
    int lava = 0, air = 0, chunksCarved = 0;
    for (int64_t seed : {1LL, -77LL}) {
        for (int32_t cx = -3; cx <= 3; ++cx) {
            auto c = filled(cx, 2 * cx, block::kStone);
            // Cleared so that the flag checked at the end can only have been set by the carver.
            c->modified = false;
            generateCaves(Dimension::Overworld, *c, cx, 2 * cx, seed);
            bool any = false;
            for (int x = 0; x < 16; ++x) {
                for (int z = 0; z < 16; ++z) {
                    for (int y = 0; y < kWorldHeight; ++y) {
                        uint8_t id = at(*c, x, y, z);
                        if (id == block::kStone) continue;
                        any = true;
                        ASSERT_GE(y, 2);
                        ASSERT_LE(y, 120);
                        if (y <= 10) {
                            EXPECT_EQ(id, block::kFlowingLava) << y;
                            ++lava;
                        } else {
                            EXPECT_EQ(id, block::kAir) << y;
                            ++air;
                        }
                    }
                }
            }
            // The flag must be set exactly when some block changed: a chunk the caves missed stays
            // unmodified.
            EXPECT_EQ(c->modified, any);
            chunksCarved += any;
        }
    }
    // The limits above hold trivially for untouched stone, so these counts make sure that at least
    // four of the 14 chunks were carved and that both lava and air turned up.
    EXPECT_GT(chunksCarved, 3);
    EXPECT_GT(lava, 0);
    EXPECT_GT(air, 0);
}

TEST(Caves, RoomAtHeightTenMakesLavaBelowAndAirAbove) {
    auto c = filled(0, 0, block::kStone);
    // The centre lies just between the two sides of the lava limit, so the same room reaches
    // height 10, which fills with lava, and height 11, which becomes air.
    carveRoom(*c, Dimension::Overworld, 10.5);
    EXPECT_EQ(at(*c, 8, 10, 8), block::kFlowingLava);
    EXPECT_EQ(at(*c, 8, 11, 8), block::kAir);
}

TEST(Caves, OtherBlocksAreNeverCarved) {
    struct Case {
        Dimension dimension;
        uint8_t layers[4];
    };
    // Stone appears only in the Nether row, because the overworld carver does cut it.
    const Case cases[] = {
        {Dimension::Overworld, {block::kIce, block::kSand, block::kGravel, block::kBedrock}},
        {Dimension::Nether, {88 /* soul sand */, block::kGravel, block::kStone, block::kSandstone}},
    };
    for (const Case& k : cases) {
        for (int32_t cx = -2; cx <= 2; ++cx) {
            Chunk c(cx, 1);
            // Bands of four blocks that repeat every 16: heights 0..3 take the first layer, 4..7
            // the second, and 64 gives 64 / 4 % 4 = 0, the first again. Caves at different heights
            // thus meet different blocks.
            for (int y = 0; y < kWorldHeight; ++y)
                for (int x = 0; x < 16; ++x)
                    for (int z = 0; z < 16; ++z) setAt(c, x, y, z, k.layers[(y / 4) % 4]);
            Chunk before = c;
            generateCaves(k.dimension, c, cx, 1, 5);
            carveRoom(c, k.dimension, 64.5);
            EXPECT_EQ(c.blocks, before.blocks);
        }
    }
}

TEST(Caves, NetherCarvesNetherrackDirtAndGrassIntoAirOnly) {
    for (uint8_t id : {uint8_t{block::kNetherrack}, uint8_t{block::kDirt}, uint8_t{block::kGrass}}) {
        auto c = filled(0, 0, id);
        carveRoom(*c, Dimension::Nether, 20.5);
        EXPECT_EQ(at(*c, 8, 20, 8), block::kAir);
        // Rules out lava as well as dirt turned to grass, since neither is the starting block or
        // air.
        for (uint8_t b : c->blocks) EXPECT_TRUE(b == id || b == block::kAir);
    }
}

TEST(Caves, WaterAtTheBoxEdgeStopsTheStepButNotInsideAColumn) {
    // The room without any water, against which each case is measured.
    auto plain = filled(0, 0, block::kStone);
    carveRoom(*plain, Dimension::Overworld, 64.5);
    ASSERT_EQ(at(*plain, 8, 64, 8), block::kAir);

    struct Case {
        int x, y, z;
        bool stops;
    };
    // The room's box covers heights 61..67, so 68 and 60 lie one cell outside it and still stop
    // the step. Inside an inner column only those two ends count, while a border column counts
    // over its whole height.
    const Case cases[] = {
        {8, 64, 8, false}, // middle of an inner column
        {8, 68, 8, true},  // above the top of an inner column
        {8, 60, 8, true},  // below its bottom
        {3, 64, 8, true},  // a border column, any height
    };
    for (const Case& k : cases) {
        auto c = filled(0, 0, block::kStone);
        setAt(*c, k.x, k.y, k.z, block::kStillWater);
        carveRoom(*c, Dimension::Overworld, 64.5);
        // What the chunk would look like if the water had made no difference: the plain room with
        // the one water cell put back. A stopped step leaves the stone in place and so differs
        // from it.
        Chunk expected = *plain;
        setAt(expected, k.x, k.y, k.z, block::kStillWater);
        if (k.stops) {
            EXPECT_NE(changedCells(*c, expected), 0) << k.x << "," << k.y;
        } else {
            EXPECT_EQ(changedCells(*c, expected), 0);
        }
    }
    // Flowing water is no stop.
    auto c = filled(0, 0, block::kStone);
    // The same cell where still water stops the step, so only the kind of water differs.
    setAt(*c, 8, 68, 8, 8);
    carveRoom(*c, Dimension::Overworld, 64.5);
    Chunk expected = *plain;
    setAt(expected, 8, 68, 8, 8);
    EXPECT_EQ(changedCells(*c, expected), 0);
}

TEST(Caves, DirtTurnsToGrassOnlyOnceGrassHasBeenMet) {
    auto allDirt = filled(0, 0, block::kDirt);
    carveRoom(*allDirt, Dimension::Overworld, 64.5);
    int air = 0;
    for (uint8_t b : allDirt->blocks) {
        EXPECT_NE(b, block::kGrass);
        air += b == block::kAir;
    }
    ASSERT_GT(air, 0);

    auto layered = filled(0, 0, block::kDirt);
    // Height 66 is near the top of the room, where it is narrower, so some columns are cut through
    // the grass and others only below it.
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z) setAt(*layered, x, 66, z, block::kGrass);
    carveRoom(*layered, Dimension::Overworld, 64.5);
    int regrown = 0;
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            int lowest = -1;
            // Scanning downward and overwriting the result leaves the lowest air cell; -1 means
            // the room missed this column.
            for (int y = kWorldHeight - 1; y >= 0; --y)
                if (at(*layered, x, y, z) == block::kAir) lowest = y;
            if (lowest < 0) continue;
            uint8_t under = at(*layered, x, lowest - 1, z);
            if (at(*layered, x, 66, z) == block::kAir) {
                EXPECT_EQ(under, block::kGrass); // carved through the grass: dirt under the hole regrows
                ++regrown;
            } else {
                EXPECT_EQ(under, block::kDirt);
            }
        }
    }
    EXPECT_GT(regrown, 0);
}

} // namespace
} // namespace quarrow
