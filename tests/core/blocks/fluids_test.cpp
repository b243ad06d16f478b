/*
 * Drives the liquid rules in fresh worlds and reads back block ids and metadata. Most tests build
 * a scene with put and call tickFluid on one chosen cell, so each check describes a single step.
 * Tests about the final shape place their source with setBlockAndMetadata and call
 * runUntilSettled. Metadata 0 is a source and higher levels are thinner liquid. A flowing id and
 * its still id differ by one, and writes beside a settled cell can turn it back to flowing, so
 * some checks accept either form.
 */
#include "core/blocks/fluids.h"
#include "core/registry/block_ids.h"

#include <gtest/gtest.h>

#include "core/blocks/block_update.h"
#include "core/blocks/block_update_fixture.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

using testing::fillBox;
using testing::loadChunks;
using testing::put;
using testing::runUntilSettled;

// A stone floor at y 63 over three chunks square; liquids go at y 64.
void floorWorld(World& world) {
    // Radius 1 loads chunks -1 to 1 on both axes, which is x and z from -16 to 31, exactly the
    // span the floor covers.
    loadChunks(world, 1);
    fillBox(world, {-16, 63, -16}, {31, 63, 31}, block::kStone);
}

TEST(Fluids, SourceOnOpenFloorSettlesAndSpreadsFourWays) {
    World world;
    floorWorld(world);
    const BlockPos p{8, 64, 8};
    put(world, p, block::kFlowingWater, 0);
    ASSERT_TRUE(tickFluid(world, p));
    // Settled, then stirred back to flowing by the writes beside it.
    EXPECT_EQ(blockIdAt(world, p), block::kFlowingWater);
    EXPECT_EQ(blockMetadataAt(world, p), 0);
    for (BlockPos d : {BlockPos{-1, 0, 0}, BlockPos{1, 0, 0}, BlockPos{0, 0, -1}, BlockPos{0, 0, 1}}) {
        const BlockPos n = p.offset(d.x, 0, d.z);
        EXPECT_EQ(blockIdAt(world, n), block::kFlowingWater);
        EXPECT_EQ(blockMetadataAt(world, n), 1);
    }
    // One tick reaches only the four side neighbours. A diagonal cell has to wait for one of those
    // neighbours to tick.
    EXPECT_EQ(blockIdAt(world, p.offset(1, 0, 1)), 0);

    const BlockPos walled{-8, 64, -8};
    // The box fills the middle cell with stone too, so the source must be put after it.
    fillBox(world, walled.offset(-1, 0, -1), walled.offset(1, 0, 1), block::kStone);
    put(world, walled, block::kFlowingWater, 0);
    // Drops whatever the first half queued, so the empty check below speaks for the walled source
    // alone. With no neighbour to write to, nothing stirs it back to flowing.
    world.scheduledTicks.clear();
    ASSERT_TRUE(tickFluid(world, walled));
    EXPECT_EQ(blockIdAt(world, walled), block::kStillWater);
    EXPECT_TRUE(world.scheduledTicks.empty());
}

TEST(Fluids, ReachDependsOnLiquidAndDimension) {
    struct Case {
        const char* name;
        uint8_t flowing;
        Dimension dimension;
        std::vector<int> levels; // along the channel from the source, then air
    };
    // Each level is the previous one plus the liquid's step, and flow stops before 8. Overworld
    // lava steps by 2, so after 6 the next cell stays air. Water and Nether lava step by 1 and
    // reach 7.
    const Case cases[] = {
        {"overworld lava", block::kFlowingLava, Dimension::Overworld, {0, 2, 4, 6}},
        {"nether lava", block::kFlowingLava, Dimension::Nether, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"water", block::kFlowingWater, Dimension::Overworld, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.dimension = c.dimension;
        floorWorld(world);
        // A channel one block wide along x from x = 0.
        fillBox(world, {-1, 64, 7}, {15, 64, 7}, block::kStone);
        fillBox(world, {-1, 64, 9}, {15, 64, 9}, block::kStone);
        // Closes the end behind the source, so that all of the flow runs along x+.
        put(world, {-1, 64, 8}, block::kStone);
        ASSERT_TRUE(setBlockAndMetadata(world, {0, 64, 8}, c.flowing, 0));
        runUntilSettled(world);
        for (size_t i = 0; i < c.levels.size(); ++i) {
            const BlockPos p{static_cast<int>(i), 64, 8};
            EXPECT_EQ(blockIdAt(world, p), c.flowing + 1) << i; // settled
            EXPECT_EQ(blockMetadataAt(world, p), c.levels[i]) << i;
        }
        // The first cell past the list must be air: x 4 for overworld lava, x 8 for the other two.
        // Without this check a flow that ran too far would pass.
        EXPECT_EQ(blockIdAt(world, {static_cast<int>(c.levels.size()), 64, 8}), 0);
    }
}

TEST(Fluids, NewSourceFormsBetweenTwoSourcesOnSolidGroundOrASource) {
    struct Case {
        uint8_t belowId, belowMeta;
        bool source;
    };
    // Solid ground or water with metadata 0, still or flowing, lets the source form. Thinner
    // water, air and a lava source below do not.
    const Case cases[] = {
        {block::kStone, 0, true},         {block::kStillWater, 0, true},    {block::kFlowingWater, 0, true},
        {block::kFlowingWater, 1, false}, {block::kFlowingWater, 9, false}, {0, 0, false},
        {block::kStillLava, 0, false},
    };
    for (const Case& c : cases) {
        World world;
        floorWorld(world);
        // One block above the floor, so that the cell underneath can be varied.
        const BlockPos p{8, 65, 8};
        put(world, p.offset(0, -1, 0), c.belowId, c.belowMeta);
        put(world, p.offset(-1, 0, 0), block::kStillWater, 0);
        put(world, p.offset(1, 0, 0), block::kStillWater, 0);
        // Stone on both z sides leaves the two still sources as the only neighbours that feed the
        // cell.
        put(world, p.offset(0, 0, -1), block::kStone);
        put(world, p.offset(0, 0, 1), block::kStone);
        put(world, p, block::kFlowingWater, 1);
        ASSERT_TRUE(tickFluid(world, p));
        // The cell starts at 1, so metadata 0 means it became a source. The other cases only need
        // a nonzero level.
        EXPECT_EQ(blockMetadataAt(world, p) == 0, c.source) << int(c.belowId) << "/" << int(c.belowMeta);
    }
}

TEST(Fluids, CostsLeadToTheNearestDrop) {
    World world;
    floorWorld(world);
    const BlockPos p{8, 64, 8};
    put(world, {10, 63, 8}, 0); // a hole two blocks along x+
    // Index 0 is x- and index 1 is x+. A cost counts the steps from the neighbour to the cell
    // above the hole: x 9 to x 10 is 1, and a z neighbour needs 3. From x- the way leads back
    // through the start or around it in 5 steps, and counts as no path.
    EXPECT_EQ(fluidSpreadCosts(world, p, Liquid::Water), (std::array<uint32_t, 4>{kNoFlowPath, 1, 3, 3}));
    put(world, p, block::kFlowingWater, 0);
    ASSERT_TRUE(tickFluid(world, p));
    EXPECT_EQ(blockIdAt(world, p.offset(1, 0, 0)), block::kFlowingWater);
    EXPECT_EQ(blockIdAt(world, p.offset(-1, 0, 0)), 0);
    EXPECT_EQ(blockIdAt(world, p.offset(0, 0, 1)), 0);
    EXPECT_EQ(blockIdAt(world, p.offset(0, 0, -1)), 0);

    put(world, {6, 63, 8}, 0); // a second hole at the same distance
    // Empties the cell the first tick filled, so that water found there afterwards must come from
    // the second tick. With both costs at 1, the tie sends water both ways.
    put(world, p.offset(1, 0, 0), 0);
    EXPECT_EQ(fluidSpreadCosts(world, p, Liquid::Water)[0], 1u);
    ASSERT_TRUE(tickFluid(world, p));
    EXPECT_EQ(blockIdAt(world, p.offset(1, 0, 0)), block::kFlowingWater);
    EXPECT_EQ(blockIdAt(world, p.offset(-1, 0, 0)), block::kFlowingWater);
}

TEST(Fluids, WhatLiquidMayFlowInto) {
    struct Case {
        uint8_t id;
        Liquid liquid;
        bool flows;
    };
    // Lava may enter water but not the reverse, and neither enters its own kind. Reed refuses
    // liquid, while a torch and a rose give way.
    const Case cases[] = {
        {0, Liquid::Water, true},
        {block::kFlowingLava, Liquid::Water, false},
        {block::kStillLava, Liquid::Water, false},
        {block::kStillWater, Liquid::Lava, true},
        {block::kFlowingWater, Liquid::Lava, true},
        {block::kStillWater, Liquid::Water, false},
        {block::kStillLava, Liquid::Lava, false},
        {block::kStone, Liquid::Lava, false},
        {block::kReed, Liquid::Water, false},
        {block::kTorch, Liquid::Water, true},
        {block::kRose, Liquid::Lava, true},
    };
    for (const Case& c : cases) {
        World world;
        loadChunks(world, 0);
        put(world, {1, 1, 1}, c.id);
        EXPECT_EQ(canFlowInto(world, {1, 1, 1}, c.liquid), c.flows) << int(c.id);
    }
}

TEST(Fluids, LavaReplacesWaterButWaterDoesNotEnterLava) {
    World world;
    floorWorld(world);
    const BlockPos p{8, 64, 8};
    put(world, p, block::kFlowingLava, 0);
    put(world, p.offset(1, 0, 0), block::kFlowingWater, 5);
    ASSERT_TRUE(tickFluid(world, p));
    EXPECT_EQ(blockIdAt(world, p.offset(1, 0, 0)), block::kFlowingLava);
    // One overworld lava step from source 0 gives 2. The 5 of the replaced water plays no part.
    EXPECT_EQ(blockMetadataAt(world, p.offset(1, 0, 0)), 2);

    World other;
    floorWorld(other);
    put(other, p, block::kFlowingWater, 0);
    put(other, p.offset(1, 0, 0), block::kStillLava, 6); // thin lava: the water beside it does not harden it
    ASSERT_TRUE(tickFluid(other, p));
    // Clearing the lowest bit turns the still id into the flowing one, so the check passes whether
    // or not the water's tick stirred the lava. Level 6 below shows that it was not replaced.
    EXPECT_EQ(blockIdAt(other, p.offset(1, 0, 0)) & ~1, block::kFlowingLava);
    EXPECT_EQ(blockMetadataAt(other, p.offset(1, 0, 0)), 6);
}

TEST(Fluids, WaterWashesAwayDropsAndLavaBurnsThem) {
    for (Liquid liquid : {Liquid::Water, Liquid::Lava}) {
        World world;
        floorWorld(world);
        const BlockPos p{8, 64, 8};
        put(world, p, liquid == Liquid::Water ? block::kFlowingWater : block::kFlowingLava, 0);
        put(world, p.offset(1, 0, 0), block::kTorch, 5);
        ASSERT_TRUE(tickFluid(world, p));
        EXPECT_EQ(blockIdAt(world, p.offset(1, 0, 0)) & ~1,
                  liquid == Liquid::Water ? block::kFlowingWater : block::kFlowingLava);
        if (liquid == Liquid::Water) {
            // Water leaves exactly one drop, in the cell where the torch stood.
            ASSERT_EQ(world.pendingDrops.size(), 1u);
            EXPECT_EQ(world.pendingDrops[0].pos, p.offset(1, 0, 0));
            EXPECT_EQ(world.pendingDrops[0].stack.id, block::kTorch);
        } else {
            EXPECT_TRUE(world.pendingDrops.empty());
        }
    }
}

TEST(Fluids, ReedStopsLiquid) {
    World world;
    floorWorld(world);
    // One above the floor, so that reed rather than stone is what lies under the source.
    const BlockPos p{8, 65, 8};
    put(world, p.offset(0, -1, 0), block::kReed);
    put(world, p.offset(1, 0, 0), block::kReed);
    put(world, p, block::kFlowingWater, 0);
    ASSERT_TRUE(tickFluid(world, p));
    EXPECT_EQ(blockIdAt(world, p.offset(0, -1, 0)), block::kReed);
    EXPECT_EQ(blockIdAt(world, p.offset(1, 0, 0)), block::kReed);
    EXPECT_EQ(blockIdAt(world, p.offset(-1, 0, 0)), block::kFlowingWater); // the source spreads sideways instead
}

TEST(Fluids, UnfedFlowDriesUpAndFeedsTheCellBelowOnce) {
    World world;
    floorWorld(world);
    const BlockPos onFloor{8, 64, 8}, inAir{4, 70, 4};
    put(world, onFloor, block::kFlowingWater, 3);
    put(world, inAir, block::kFlowingWater, 3);
    ASSERT_TRUE(tickFluid(world, onFloor));
    ASSERT_TRUE(tickFluid(world, inAir));
    EXPECT_EQ(blockIdAt(world, onFloor), 0);
    EXPECT_EQ(blockIdAt(world, inAir), 0);
    EXPECT_EQ(blockIdAt(world, inAir.offset(0, -1, 0)), block::kFlowingWater);
    // The drying cell still passes water down in the same tick. It arrives at 7, the thinnest
    // level in the channel test, not at the 3 it came from.
    EXPECT_EQ(blockMetadataAt(world, inAir.offset(0, -1, 0)), 7);
}

TEST(Fluids, StreamRecedesWhenItsSourceIsRemoved) {
    World world;
    floorWorld(world);
    const BlockPos source{8, 64, 8};
    ASSERT_TRUE(setBlockAndMetadata(world, source, block::kFlowingWater, 0));
    runUntilSettled(world);
    // Proves that the stream reached its full length first. Otherwise a source that never spread
    // would pass the sweep for air below.
    ASSERT_EQ(blockMetadataAt(world, source.offset(7, 0, 0)), 7);
    ASSERT_TRUE(setBlockAndMetadata(world, source, 0, 0));
    runUntilSettled(world);
    for (int x = -16; x <= 31; ++x)
        for (int z = -16; z <= 31; ++z) ASSERT_EQ(blockIdAt(world, {x, 64, z}), 0) << x << "," << z;
}

TEST(Fluids, LiquidAtTheBottomNeitherFallsNorSpreads) {
    World world;
    loadChunks(world, 1);
    // Nothing lies below y 0, so no floor is built. The source settles, yet its side neighbours
    // stay air.
    const BlockPos p{8, 0, 8};
    put(world, p, block::kFlowingWater, 0);
    ASSERT_TRUE(tickFluid(world, p));
    EXPECT_EQ(blockIdAt(world, p), block::kStillWater);
    EXPECT_EQ(blockIdAt(world, p.offset(1, 0, 0)), 0);
}

TEST(Fluids, LavaGrowingThinnerIsHeldBackThreeTimesInFour) {
    int held = 0;
    for (int64_t seed = 0; seed < 40; ++seed) {
        World world;
        floorWorld(world);
        const BlockPos p{8, 64, 8};
        // Lava at 2 plus the overworld step of 2 gives 4, thinner than the 2 already in the cell.
        // That is the case in which the tick draws a random number.
        put(world, p.offset(-1, 0, 0), block::kFlowingLava, 2); // its only feeder: the level should become 4
        put(world, p, block::kFlowingLava, 2);
        world.random.setSeed(
            static_cast<int64_t>(static_cast<uint64_t>(seed) * 0x5851F42D4C957F2Dull)); // nearby seeds start alike
        // A copy taken before the tick predicts the draw without advancing the world's own
        // generator. A nonzero result, three of the four values, keeps the old level.
        GameRandom expected = world.random;
        const bool keeps = expected.nextInt(4) != 0;
        ASSERT_TRUE(tickFluid(world, p));
        EXPECT_EQ(blockMetadataAt(world, p), keeps ? 2 : 4) << seed;
        EXPECT_EQ(world.random.state, expected.state) << seed; // exactly one draw
        // Held lava tries again later rather than staying unticked.
        int ownTicks = 0;
        for (const ScheduledTick& t : world.scheduledTicks) ownTicks += t.pos == p;
        EXPECT_EQ(ownTicks, 1) << seed;
        held += keeps;
    }
    // Three in four of 40 seeds is about 30. The wide bounds still catch lava that is always held
    // or held less than half the time, and fixed seeds make the count repeatable.
    EXPECT_GT(held, 20);
    EXPECT_LT(held, 40);
}

TEST(Fluids, OtherBlocksAreLeftAlone) {
    World world;
    floorWorld(world);
    put(world, {8, 64, 8}, block::kStone);
    ASSERT_TRUE(tickFluid(world, {8, 64, 8}));
    EXPECT_EQ(blockIdAt(world, {8, 64, 8}), block::kStone);
    // No recorded change means the tick wrote nothing, not even the same stone again.
    EXPECT_TRUE(world.changedPositions.empty());
}

} // namespace
} // namespace quarrow
