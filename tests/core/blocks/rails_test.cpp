/*
 * Checks how rails pick a shape from the rails around them, and how redstone power changes that
 * shape or the power bit. The fixture supplies the world and its helpers: scenery is laid with
 * put, often with explicit metadata, and the rail under test is then added with set so that it and
 * its neighbours react. Later tests pull a lever or let ticks pass and read the metadata again.
 */
#include <gtest/gtest.h>

#include "core/blocks/rails.h"
#include "core/blocks/redstone.h"
#include "core/blocks/redstone_components.h"
#include "mechanism_fixture.h"

namespace quarrow::mechtest {
namespace {

using RailTest = MechanismTest;

// Shape 0 lies along z and 1 along x, 3 and 5 climb toward x-1 and z+1, and 6, 7 and 9 are curves.
// A T-junction has three candidates for two ends, so power picks the curve: 6 joins x+1 and z+1, 7
// joins x-1 and z+1.
TEST_F(RailTest, PlacedRailTakesItsShapeFromTheRailsAround) {
    struct Case {
        const char* name;
        uint8_t railId;
        std::vector<BlockPos> rails; // offsets of rails already there
        bool powered;
        uint8_t expected;
    };
    const Case cases[] = {
        {"lone", block::kRail, {}, false, 0},
        {"line along z", block::kRail, {{0, 0, -1}, {0, 0, 1}}, false, 0},
        {"line along x", block::kRail, {{-1, 0, 0}}, false, 1},
        {"curve x-1 and z+1", block::kRail, {{-1, 0, 0}, {0, 0, 1}}, false, 7},
        {"curve x+1 and z-1", block::kRail, {{1, 0, 0}, {0, 0, -1}}, false, 9},
        {"powered rail never curves", block::kPoweredRail, {{-1, 0, 0}, {0, 0, 1}}, false, 1},
        {"T-junction bends south-east unpowered", block::kRail, {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}}, false, 6},
        {"T-junction bends south-west powered", block::kRail, {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}}, true, 7},
        {"slope up toward z+1", block::kRail, {{0, 1, 1}}, false, 5},
        {"slope up toward x-1", block::kRail, {{-1, 1, 0}}, false, 3},
    };
    const BlockPos p{8, 64, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's world, so the box around p is emptied first; otherwise
        // rails, stones or the lever of the previous case would shape this one.
        for (int x = 5; x <= 11; ++x)
            for (int z = 5; z <= 11; ++z)
                for (int y = 64; y <= 65; ++y) put({x, y, z}, block::kAir);
        for (BlockPos o : c.rails) {
            const BlockPos q = p.offset(o.x, o.y, o.z);
            if (o.y > 0) put(q.offset(0, -1, 0), block::kStone);
            put(q, block::kRail);
        }
        if (c.powered) put(p.offset(0, 0, -1), block::kLever, 8 | 5);
        set(p, c.railId);
        // Plain rails use all four bits, since curves reach 9. A powered rail keeps its power in
        // bit 8, so only the low three bits are its shape.
        EXPECT_EQ(meta(p) & (c.railId == block::kRail ? 15 : 7), c.expected);
    }
}

TEST_F(RailTest, NeighboursTurnTowardTheNewRail) {
    const BlockPos p{8, 64, 8};
    put({7, 64, 8}, block::kRail, 0); // lone, lying along z
    put({8, 64, 9}, block::kRail, 0);
    set(p, block::kRail);
    EXPECT_EQ(meta(p), 7);
    EXPECT_EQ(meta({7, 64, 8}), 1) << "turned to point at the new rail";
    EXPECT_EQ(meta({8, 64, 9}), 0);
}

// The middle rail of the line already has both ends joined, so it does not accept a third. The new
// rail therefore stays at 0, although a lone rail at x-1 would have given it 1.
TEST_F(RailTest, FinishedLineIsNotTurned) {
    for (int z = 7; z <= 9; ++z) put({7, 64, z}, block::kRail, 0);
    set({8, 64, 8}, block::kRail);
    EXPECT_EQ(meta({7, 64, 8}), 0);
    EXPECT_EQ(meta({8, 64, 8}), 0);
}

TEST_F(RailTest, JunctionRebendsWhenThePowerBesideItChanges) {
    const BlockPos p{8, 64, 8};
    put({7, 64, 8}, block::kRail);
    put({9, 64, 8}, block::kRail);
    put({8, 64, 9}, block::kRail);
    const BlockPos lever{8, 64, 7};
    put(lever, block::kLever, 5);
    set(p, block::kRail);
    EXPECT_EQ(meta(p), 6);
    ASSERT_TRUE(activateBlock(world, lever));
    EXPECT_EQ(meta(p), 7);
}

// The rail at x = 2 is beside the lever and takes power directly; eight more, x = 3 to 10, get it
// through the chain, and 11 and 12 stay off. Switching the lever back must clear the bit along the
// whole chain.
TEST_F(RailTest, PoweredRailChainCarriesEightRails) {
    for (int x = 2; x <= 12; ++x) put({x, 64, 8}, block::kPoweredRail, 1);
    const BlockPos lever{2, 64, 7};
    put(lever, block::kLever, 5);
    ASSERT_TRUE(activateBlock(world, lever));
    for (int x = 2; x <= 12; ++x) EXPECT_EQ((meta({x, 64, 8}) & 8) != 0, x <= 10) << x;
    ASSERT_TRUE(activateBlock(world, lever));
    for (int x = 2; x <= 12; ++x) EXPECT_EQ(meta({x, 64, 8}), 1) << x;
}

// A slope is found by a rail one block higher, and above y 127 there is no cell to look at, so
// both flat shapes must come back unchanged.
TEST_F(RailTest, RailsAtTheTopDoNotSlope) {
    const BlockPos p{8, 127, 8};
    put(p.offset(0, -1, 0), block::kStone);
    put(p, block::kRail);
    RailLogic logic = initRailLogic(world, p);
    EXPECT_EQ(applyRailSlope(world, logic, 0), 0);
    EXPECT_EQ(applyRailSlope(world, logic, 1), 1);
}

TEST_F(RailTest, DetectorRailPowersWhileOccupied) {
    const BlockPos p{8, 64, 8};
    put(p, block::kDetectorRail, 1);
    ASSERT_TRUE(updateDetectorRail(world, p, true));
    EXPECT_EQ(meta(p), 8 | 1);
    EXPECT_TRUE(isStronglyPowered(world, {8, kFloorY, 8}));
    tick(21); // no entity hook: nothing is found at the recheck
    EXPECT_EQ(meta(p), 1);
}

} // namespace
} // namespace quarrow::mechtest
