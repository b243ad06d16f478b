/*
 * Checks what one block change sets off in a small loaded world: the write itself, the
 * notification of neighbours, the queue of timed ticks and the records left for drops, sounds and
 * primed blocks. The scene is usually laid out with put and fillBox, which write silently, and
 * then a call such as setBlockAndMetadata makes the change whose effects are read back from the
 * world. Because silent writes notify nobody, a scene can hold states that a normal placement
 * would alter at once, such as lava under water. Time stands still unless a test moves world.time,
 * so a queued tick waits until the clock reaches it and runScheduledTicks is called. With
 * instantUpdates on, a tick runs inside the scheduling call instead.
 */
#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/blocks/block_update_fixture.h"
#include "core/blocks/mechanisms.h"
#include "core/blocks/scheduled_ticks.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

using testing::fillBox;
using testing::loadChunks;
using testing::pendingTicks;
using testing::put;
using testing::runUntilSettled;

// A position outside the world is not an error: both setters report success yet leave no change
// record, no hook call and no modified flag.
TEST(SetBlock, OutsideTheWorldDoesNothing) {
    World world;
    loadChunks(world, 0);
    int hookCalls = 0;
    world.renderHook.blockChanged = [&](BlockPos) -> Result<void> {
        ++hookCalls;
        return kOk;
    };
    // The first two lie just below and just above the valid heights 0 to 127. The third is at a
    // valid height, but x 40 belongs to chunk 2 and only chunk 0 is loaded.
    for (BlockPos p : {BlockPos{3, -1, 3}, BlockPos{3, 128, 3}, BlockPos{40, 64, 3}}) {
        EXPECT_TRUE(setBlockAndMetadata(world, p, block::kStone, 0));
        EXPECT_TRUE(setBlockMetadata(world, p, 3));
    }
    EXPECT_TRUE(world.changedPositions.empty());
    EXPECT_EQ(hookCalls, 0);
    EXPECT_FALSE(getChunk(world, 0, 0)->modified);
}

// Follows one position through a full write, a metadata write that changes nothing and a write
// whose hook fails.
TEST(SetBlock, WritesRecordsAnnouncesAndPassesHookErrors) {
    World world;
    loadChunks(world, 0);
    std::vector<BlockPos> announced;
    world.renderHook.blockChanged = [&](BlockPos p) -> Result<void> {
        announced.push_back(p);
        return kOk;
    };
    const BlockPos p{3, 64, 5};
    ASSERT_TRUE(setBlockAndMetadata(world, p, block::kStone, 9));
    EXPECT_EQ(blockIdAt(world, p), block::kStone);
    EXPECT_EQ(blockMetadataAt(world, p), 9);
    EXPECT_TRUE(getChunk(world, 0, 0)->modified);
    ASSERT_TRUE(setBlockMetadata(world, p, 9)); // unchanged nibble still announces
    // Both lists hold p twice, so neither the change record nor the hook call is skipped when the
    // new nibble equals the old one.
    EXPECT_EQ(world.changedPositions, (std::vector<BlockPos>{p, p}));
    EXPECT_EQ(announced, (std::vector<BlockPos>{p, p}));

    world.renderHook.blockChanged = [](BlockPos) -> Result<void> { return std::unexpected(Error::OutOfMemory); };
    // The hook runs after the block is stored, so its error reaches the caller while the new id is
    // already in the chunk. Callers cannot take a failure to mean that nothing changed.
    auto r = setBlockAndMetadata(world, p, block::kCobblestone, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Error::OutOfMemory);
    EXPECT_EQ(blockIdAt(world, p), block::kCobblestone); // no undo
}

// Still liquid has no pending tick of its own. A change beside it turns it into the flowing id,
// keeps its level and queues a tick, and that is what lets it move again.
TEST(SetBlock, NeighbourChangeStirsStillLiquid) {
    World world;
    loadChunks(world, 1);
    const BlockPos p{8, 64, 8};
    put(world, p.offset(-1, 0, 0), block::kStillWater, 3);
    put(world, p.offset(0, 1, 0), block::kStillLava, 6);
    ASSERT_TRUE(setBlockAndMetadata(world, p, block::kStone, 0));
    EXPECT_EQ(blockIdAt(world, p.offset(-1, 0, 0)), block::kFlowingWater);
    EXPECT_EQ(blockMetadataAt(world, p.offset(-1, 0, 0)), 3);
    EXPECT_EQ(blockIdAt(world, p.offset(0, 1, 0)), block::kFlowingLava);
    EXPECT_EQ(blockMetadataAt(world, p.offset(0, 1, 0)), 6);
    // With the clock at 0 the due ticks equal the delays: 5 for water and 30 for lava. The run
    // order follows the due tick, so water comes first.
    const auto pending = pendingTicks(world);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].pos, p.offset(-1, 0, 0));
    EXPECT_EQ(pending[0].dueTick, 5);
    EXPECT_EQ(pending[1].blockId, block::kFlowingLava);
    EXPECT_EQ(pending[1].dueTick, 30);
}

// While the flag is set the block is written but its neighbours hear nothing. Clearing the flag
// does not replay the lost notification, so notifyBlockChanged has to be called for the water to
// react.
TEST(SetBlock, SuppressedNotificationsLeaveNeighboursAlone) {
    World world;
    loadChunks(world, 1);
    const BlockPos p{8, 64, 8};
    put(world, p.offset(1, 0, 0), block::kStillWater, 0);
    world.suppressNeighborUpdates = true;
    ASSERT_TRUE(setBlockAndMetadata(world, p, block::kStone, 0));
    EXPECT_EQ(blockIdAt(world, p.offset(1, 0, 0)), block::kStillWater);
    world.suppressNeighborUpdates = false;
    ASSERT_TRUE(notifyBlockChanged(world, p));
    EXPECT_EQ(blockIdAt(world, p.offset(1, 0, 0)), block::kFlowingWater);
}

// Placing the same id again must still reach the scheduling step, but there the record already
// pending for this position and id wins.
TEST(SetBlock, SameIdStillSchedulesItsTickOnce) {
    World world;
    loadChunks(world, 1);
    const BlockPos p{8, 64, 8};
    ASSERT_TRUE(setBlockAndMetadata(world, p, block::kFlowingWater, 2));
    world.time = 3;
    // A fresh record made now would be due at 3 + 5 = 8. The expected 5 shows that the first one
    // was neither replaced nor doubled, although the metadata did change.
    ASSERT_TRUE(setBlockAndMetadata(world, p, block::kFlowingWater, 4));
    EXPECT_EQ(blockMetadataAt(world, p), 4);
    ASSERT_EQ(world.scheduledTicks.size(), 1u);
    EXPECT_EQ(world.scheduledTicks.top().dueTick, 5); // the pending tick keeps its time
}

// Metadata 4 faces -x, 5 faces +x, 2 faces -z and 3 faces +z. An axis decides only when exactly
// one of its two sides is opaque, and 3 is the default when neither axis does.
TEST(SetBlock, DispenserFacesAwayFromALoneOpaqueNeighbour) {
    struct Case {
        std::vector<BlockPos> opaque;
        uint8_t facing;
    };
    const Case cases[] = {
        {{{1, 0, 0}}, 4},
        {{{-1, 0, 0}}, 5},
        {{{0, 0, 1}}, 2},
        {{{0, 0, -1}}, 3},
        {{}, 3},
        {{{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}}, 2}, // both x sides: the z test decides
        {{{1, 0, 0}, {0, 0, 1}}, 4},             // x wins over z
    };
    for (const Case& c : cases) {
        World world;
        loadChunks(world, 1);
        const BlockPos p{8, 64, 8};
        for (BlockPos d : c.opaque) put(world, p.offset(d.x, d.y, d.z), block::kStone);
        ASSERT_TRUE(setBlockAndMetadata(world, p, block::kDispenser, 0));
        EXPECT_EQ(blockMetadataAt(world, p), c.facing);
        // This write passes metadata 0 over a block that already has its facing. If facing were
        // worked out only on a change of id, the 0 would stay.
        ASSERT_TRUE(setBlockAndMetadata(world, p, block::kDispenser, 0)); // the same id is re-faced
        EXPECT_EQ(blockMetadataAt(world, p), c.facing);
    }
}

// Removing a log marks leaves up to 4 blocks away on each axis, corners included, while removing
// leaves reaches 1 block. The table has a leaf at the edge of each range and one just past it.
TEST(SetBlock, RemovingLogOrLeavesMarksLeavesNearby) {
    struct Case {
        uint8_t removed;
        BlockPos leaf;
        bool marked;
    };
    const Case cases[] = {
        {block::kLog, {4, 4, -4}, true},   {block::kLog, {5, 0, 0}, false},    {block::kLog, {0, -4, 4}, true},
        {block::kLeaves, {1, 1, 1}, true}, {block::kLeaves, {2, 0, 0}, false},
    };
    for (const Case& c : cases) {
        World world;
        loadChunks(world, 1);
        const BlockPos p{8, 64, 8};
        // Placed silently, so that the only change the leaf can react to is the removal below.
        put(world, p, c.removed);
        const BlockPos leaf = p.offset(c.leaf.x, c.leaf.y, c.leaf.z);
        put(world, leaf, block::kLeaves, 2);
        ASSERT_TRUE(setBlockAndMetadata(world, p, 0, 0));
        // The mark is bit 8 added to the metadata that was there: 2 becomes 10, and the lower bits
        // survive.
        EXPECT_EQ(blockMetadataAt(world, leaf), c.marked ? 10 : 2) << int(c.removed) << " " << c.leaf.x;
    }
}

// Marking is all or nothing. The leaf here is one block from the log and in a loaded chunk, yet it
// stays unmarked because part of the area around the log is not loaded.
TEST(SetBlock, LeavesAreNotMarkedNextToAMissingChunk) {
    World world;
    getOrCreateChunk(world, 0, 0);
    const BlockPos p{2, 64, 8}; // the 11 by 11 area reaches chunk -1
    put(world, p, block::kLog);
    put(world, p.offset(1, 0, 0), block::kLeaves, 0);
    ASSERT_TRUE(setBlockAndMetadata(world, p, 0, 0));
    EXPECT_EQ(blockMetadataAt(world, p.offset(1, 0, 0)), 0);
}

// Obsidian frame in the x-y plane: edge columns x0-1 and x0+2, opening 2 by 3 above y.
void buildFrame(World& world, BlockPos inner) {
    // The four corners are left as air, so the tests that light this frame also show that a portal
    // does not need them.
    for (int dy = 0; dy <= 2; ++dy) {
        put(world, inner.offset(-1, dy, 0), block::kObsidian);
        put(world, inner.offset(2, dy, 0), block::kObsidian);
    }
    for (int dx = 0; dx <= 1; ++dx) {
        put(world, inner.offset(dx, -1, 0), block::kObsidian);
        put(world, inner.offset(dx, 3, 0), block::kObsidian);
    }
}

// Counts over the frame as well as the opening, 4 by 5 cells in all. A portal block that replaced
// part of the frame would push the count above the 6 that the opening holds.
int countPortals(World& world, BlockPos inner) {
    int n = 0;
    for (int dx = -1; dx <= 2; ++dx)
        for (int dy = -1; dy <= 3; ++dy) n += blockIdAt(world, inner.offset(dx, dy, 0)) == block::kPortal;
    return n;
}

// Fire may start in either of the two bottom cells, so the search has to find the left edge of the
// opening by itself.
TEST(Portal, FireInAFrameLightsTwoByThree) {
    for (int fireColumn : {0, 1}) {
        World world;
        loadChunks(world, 1);
        const BlockPos inner{6, 64, 8};
        buildFrame(world, inner);
        ASSERT_TRUE(setBlockAndMetadata(world, inner.offset(fireColumn, 0, 0), block::kFire, 0));
        EXPECT_EQ(countPortals(world, inner), 6) << fireColumn;
        // Suppression must be off again after lighting, or later changes in this world would no
        // longer reach their neighbours.
        EXPECT_FALSE(world.suppressNeighborUpdates);
    }
}

TEST(Portal, NothingLightsWithObsidianOnBothAxesOrAnIncompleteFrame) {
    {
        World world;
        loadChunks(world, 1);
        const BlockPos inner{6, 64, 8};
        buildFrame(world, inner);
        // The fire now has obsidian beside it on x, from the frame, and on z, from this block. The
        // direction of the portal is then ambiguous, so the fire simply stays fire.
        put(world, inner.offset(0, 0, 1), block::kObsidian);
        ASSERT_TRUE(setBlockAndMetadata(world, inner, block::kFire, 0));
        EXPECT_EQ(countPortals(world, inner), 0);
        EXPECT_EQ(blockIdAt(world, inner), block::kFire);
    }
    {
        World world;
        loadChunks(world, 1);
        const BlockPos inner{6, 64, 8};
        buildFrame(world, inner);
        put(world, inner.offset(2, 2, 0), 0); // a gap in an edge column
        ASSERT_TRUE(setBlockAndMetadata(world, inner, block::kFire, 0));
        EXPECT_EQ(countPortals(world, inner), 0);
    }
}

// One changed block touches one portal cell, yet all six must be gone when the call returns, so
// the removal has to travel from cell to cell.
TEST(Portal, BreakingTheFrameRemovesThePortal) {
    World world;
    loadChunks(world, 1);
    const BlockPos inner{6, 64, 8};
    buildFrame(world, inner);
    ASSERT_TRUE(setBlockAndMetadata(world, inner, block::kFire, 0));
    ASSERT_EQ(countPortals(world, inner), 6);
    // The sill is replaced by stone, not by air: the portal needs obsidian below it, and another
    // solid block will not hold it.
    ASSERT_TRUE(setBlockAndMetadata(world, inner.offset(1, -1, 0), block::kStone, 0));
    EXPECT_EQ(countPortals(world, inner), 0);
}

// Level 0 turns to obsidian and levels 1 to 4 to cobblestone. Level 5 stays lava but still fizzes,
// and ends as the flowing id because the neighbour change stirred it.
TEST(LavaHardening, WaterBesideOrAboveHardensByLevel) {
    struct Case {
        uint8_t level;
        BlockPos water;
        uint8_t result;
        bool fizz;
    };
    const Case cases[] = {
        {0, {1, 0, 0}, block::kObsidian, true},      {1, {0, 0, -1}, block::kCobblestone, true},
        {4, {0, 1, 0}, block::kCobblestone, true},   {5, {-1, 0, 0}, block::kFlowingLava, true},
        {0, {0, -1, 0}, block::kFlowingLava, false}, // water below does not count
    };
    for (const Case& c : cases) {
        World world;
        loadChunks(world, 1);
        std::vector<float> pitches;
        world.soundHook.playSound = [&](std::string_view name, Vec3, float volume, float pitch) {
            EXPECT_EQ(name, "random.fizz");
            EXPECT_EQ(volume, 0.5f);
            pitches.push_back(pitch);
        };
        world.random.setSeed(77);
        // A copy taken before the change lets the test replay the same random draws afterwards.
        GameRandom expected = world.random;
        const BlockPos lava{8, 64, 8};
        put(world, lava, block::kStillLava, c.level);
        ASSERT_TRUE(setBlockAndMetadata(world, lava.offset(c.water.x, c.water.y, c.water.z), block::kStillWater, 0));
        EXPECT_EQ(blockIdAt(world, lava), c.result) << int(c.level);
        if (c.fizz) {
            // The two draws stand in separate statements because their order matters and C++ does
            // not fix the order of calls inside one expression.
            const float f1 = expected.nextFloat();
            const float f2 = expected.nextFloat();
            ASSERT_EQ(pitches.size(), 1u);
            EXPECT_EQ(pitches[0], 2.6f + (f1 - f2) * 0.8f);
        } else {
            EXPECT_TRUE(pitches.empty());
        }
        // Checks the number of draws as well as their values: two when lava fizzes, none when it
        // does not. An extra draw would shift every later random result in the world.
        EXPECT_EQ(world.random.state, expected.state);
    }
}

// A second request for the same position and id is dropped even when it asks for an earlier time,
// so stone stays due at 100 + 10 = 110. Another id at the same position gets its own record, due
// at 102.
TEST(ScheduleBlockTick, OneRecordPerPositionAndId) {
    World world;
    loadChunks(world, 1);
    const BlockPos p{8, 64, 8};
    world.time = 100;
    ASSERT_TRUE(scheduleBlockTick(world, p, block::kStone, 10));
    ASSERT_TRUE(scheduleBlockTick(world, p, block::kStone, 2));
    ASSERT_TRUE(scheduleBlockTick(world, p, block::kCobblestone, 2));
    const auto pending = pendingTicks(world);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].blockId, block::kCobblestone); // due first
    EXPECT_EQ(pending[0].dueTick, 102);
    EXPECT_EQ(pending[1].dueTick, 110);
    // The set is what detects duplicates, so it must hold as many entries as the queue.
    EXPECT_EQ(world.scheduledTickSet.size(), 2u);
}

// A tick is accepted only if the box reaching 8 blocks each way is loaded. For y it is enough that
// the box touches heights 0 to 127: -8 + 8 = 0 passes and -9 + 8 = -1 fails, 135 - 8 = 127 passes
// and 136 - 8 = 128 fails.
TEST(ScheduleBlockTick, NeedsTheAreaAroundLoaded) {
    struct Case {
        BlockPos p;
        bool scheduled;
    };
    const Case cases[] = {
        {{8, -8, 8}, true},   {{8, 135, 8}, true}, {{8, -9, 8}, false},
        {{8, 136, 8}, false}, {{20, 64, 8}, true}, {{25, 64, 8}, false}, // x+8 reaches chunk 2
    };
    for (const Case& c : cases) {
        World world;
        loadChunks(world, 1);
        // The refusal is silent: the call succeeds either way, and just the queue shows whether a
        // record was made.
        ASSERT_TRUE(scheduleBlockTick(world, c.p, block::kStone, 1));
        EXPECT_EQ(world.scheduledTicks.size(), c.scheduled ? 1u : 0u) << c.p.x << "," << c.p.y;
    }
}

TEST(RunScheduledTicks, RunsAtMostTheLimitInDueOrder) {
    World world;
    loadChunks(world, 1);
    for (int i = 0; i < 1005; ++i) {
        // Each i gives its own cell, with x 0 to 15 and y 1 to 63. Repeated cells would be merged
        // by the rule of one record per position and id.
        const BlockPos p{i % 16, 1 + i / 16 % 100, 3};
        put(world, p, block::kStone);
        // The five late ticks go in first, so a run that followed insertion order and not due time
        // would take them too early.
        ASSERT_TRUE(scheduleBlockTick(world, p, block::kStone, static_cast<uint32_t>(i < 5 ? 50 : 1)));
    }
    world.time = 1;
    ASSERT_TRUE(runScheduledTicks(world));
    EXPECT_EQ(world.scheduledTicks.size(), 5u); // 1000 due ones ran
    for (const ScheduledTick& t : world.scheduledTicks) EXPECT_EQ(t.dueTick, 50);
    EXPECT_EQ(world.scheduledTickSet.size(), 5u);
    // The batch list is working space for one run and has to be empty between runs.
    EXPECT_TRUE(world.dueTicks.empty());
    ASSERT_TRUE(runScheduledTicks(world));
    EXPECT_EQ(world.scheduledTicks.size(), 5u); // not yet due
}

TEST(RunScheduledTicks, DueTickRunsOnlyIfTheBlockIsStillThere) {
    World world;
    loadChunks(world, 1);
    const BlockPos lone{8, 64, 8}, replaced{4, 64, 4};
    fillBox(world, {0, 63, 0}, {15, 63, 15}, block::kStone);
    put(world, lone, block::kFlowingWater, 3);
    put(world, replaced, block::kFlowingWater, 3);
    ASSERT_TRUE(scheduleBlockTick(world, lone, block::kFlowingWater, 5));
    ASSERT_TRUE(scheduleBlockTick(world, replaced, block::kFlowingWater, 5));
    // A silent overwrite does not cancel the pending record. It is still taken from the queue at
    // tick 5, but the id no longer matches, so it has no effect.
    put(world, replaced, block::kStone);
    world.time = 4;
    ASSERT_TRUE(runScheduledTicks(world));
    EXPECT_EQ(blockIdAt(world, lone), block::kFlowingWater);
    world.time = 5;
    ASSERT_TRUE(runScheduledTicks(world));
    EXPECT_EQ(blockIdAt(world, lone), 0); // dried up: nothing feeds it
    EXPECT_EQ(blockIdAt(world, replaced), block::kStone);
    EXPECT_TRUE(world.scheduledTicks.empty());
}

// Both ticks are due at 1, and the one scheduled first runs first. Its error ends the run before
// the second is tried.
TEST(RunScheduledTicks, ErrorOfATickEndsTheRun) {
    World world;
    loadChunks(world, 1);
    fillBox(world, {0, 63, 0}, {15, 63, 15}, block::kStone);
    put(world, {8, 64, 8}, block::kFlowingWater, 0);
    put(world, {3, 64, 3}, block::kFlowingWater, 0);
    ASSERT_TRUE(scheduleBlockTick(world, {8, 64, 8}, block::kFlowingWater, 1));
    ASSERT_TRUE(scheduleBlockTick(world, {3, 64, 3}, block::kFlowingWater, 1));
    world.renderHook.blockChanged = [](BlockPos) -> Result<void> { return std::unexpected(Error::OutOfMemory); };
    world.time = 1;
    auto r = runScheduledTicks(world);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Error::OutOfMemory);
    EXPECT_EQ(blockIdAt(world, {8, 64, 8}), block::kStillWater); // settled, then the hook failed
    EXPECT_EQ(blockIdAt(world, {3, 64, 3}), block::kFlowingWater);
    // The second tick is dropped with the batch, not put back, so that water stays flowing with
    // nothing pending for it.
    EXPECT_TRUE(world.dueTicks.empty());
    EXPECT_TRUE(world.scheduledTicks.empty());
}

// In instant mode nothing is ever queued here: a tick for a block that is not at the position is
// discarded, and a matching one runs within the call.
TEST(InstantUpdates, TickRunsAtOnceOnlyForTheSameBlock) {
    World world;
    loadChunks(world, 1);
    fillBox(world, {0, 63, 0}, {15, 63, 15}, block::kStone);
    const BlockPos p{8, 64, 8};
    world.instantUpdates = true;
    put(world, p, block::kStone);
    ASSERT_TRUE(scheduleBlockTick(world, p, block::kFlowingWater, 5));
    EXPECT_TRUE(world.scheduledTicks.empty());
    put(world, p, block::kFlowingWater, 0);
    ASSERT_TRUE(scheduleBlockTick(world, p, block::kFlowingWater, 5));
    EXPECT_TRUE(world.scheduledTicks.empty());
    EXPECT_EQ(blockIdAt(world, p), block::kStillWater); // the source settled
    // One call carries the whole spread. The level grows by one per block, so level 7 at x 15 is
    // the last water and x 16 stays air.
    for (int d = 1; d <= 7; ++d) EXPECT_EQ(blockMetadataAt(world, p.offset(d, 0, 0)), d) << d;
    EXPECT_EQ(blockIdAt(world, p.offset(8, 0, 0)), 0);
}

// A spring high above a floor floods in one call in instant mode; the result
// must be what ticking the same placement to rest gives.
TEST(InstantUpdates, TallFloodSettlesAsTickedFlowWould) {
    auto build = [](World& world) {
        loadChunks(world, 2);
        fillBox(world, {-24, 0, -24}, {39, 0, 39}, block::kStone);
        fillBox(world, {7, 110, 7}, {9, 110, 9}, block::kStone); // a ledge the spring sits on
    };
    const BlockPos spring{8, 111, 8};
    World instant;
    build(instant);
    instant.instantUpdates = true;
    ASSERT_TRUE(setBlockAndMetadata(instant, spring, block::kFlowingWater, 0));
    // Switched off before the checks. The deferred list and the depth counter must both be back at
    // zero, or part of the flood would not have run yet.
    instant.instantUpdates = false;
    EXPECT_TRUE(instant.scheduledTicks.empty());
    EXPECT_TRUE(instant.deferredInstantTicks.empty());
    EXPECT_EQ(instant.instantTickDepth, 0u);

    World ticked;
    build(ticked);
    ASSERT_TRUE(setBlockAndMetadata(ticked, spring, block::kFlowingWater, 0));
    runUntilSettled(ticked);

    int mismatches = 0, water = 0;
    for (int x = -24; x <= 39; ++x)
        for (int z = -24; z <= 39; ++z)
            for (int y = 0; y <= 112; ++y) {
                const BlockPos p{x, y, z};
                // Clearing the low bit makes flowing and still water compare equal, so the check
                // is about where the water is and not which of the two forms it took. The metadata
                // must still match exactly.
                const uint8_t a = blockIdAt(instant, p), b = blockIdAt(ticked, p);
                water += a == block::kFlowingWater || a == block::kStillWater;
                mismatches += (a & ~1) != (b & ~1) || blockMetadataAt(instant, p) != blockMetadataAt(ticked, p);
            }
    EXPECT_EQ(mismatches, 0);
    // Guards against a hollow match, since two worlds without water would also have no mismatches.
    EXPECT_GT(water, 400); // the falls and the pools on the floor
}

// Queuing a drop and removing the block are separate steps, so the caller has to clear the block
// itself. The item comes from the block's drop rule, which gives cobblestone for stone.
TEST(QueueBlockDrops, QueuesTheDropAndKeepsTheBlock) {
    World world;
    loadChunks(world, 0);
    const BlockPos p{2, 10, 2};
    put(world, p, block::kStone);
    queueBlockDrops(world, p);
    ASSERT_EQ(world.pendingDrops.size(), 1u);
    EXPECT_EQ(world.pendingDrops[0].pos, p);
    EXPECT_EQ(world.pendingDrops[0].stack, ItemStack::of(block::kCobblestone, 1));
    EXPECT_EQ(blockIdAt(world, p), block::kStone);
    queueBlockDrops(world, p.offset(0, 1, 0)); // air drops nothing
    EXPECT_EQ(world.pendingDrops.size(), 1u);
}

TEST(PistonHead, RemovingTheHeadBreaksOnlyAnExtendedBase) {
    // The low bits 5 point to +x, where the head stands, and bit 8 says that the piston is
    // extended. Without that bit the base does not own the head and must stay, with no drop.
    for (uint8_t baseMeta : {uint8_t(8 | 5), uint8_t(5)}) {
        World world;
        loadChunks(world, 1);
        const BlockPos base{8, 64, 8}, head{9, 64, 8};
        put(world, base, block::kPiston, baseMeta);
        put(world, head, block::kPistonHead, 5);
        ASSERT_TRUE(setBlockAndMetadata(world, head, 0, 0));
        const bool extended = baseMeta & 8;
        EXPECT_EQ(blockIdAt(world, base), extended ? 0 : block::kPiston);
        EXPECT_EQ(world.pendingDrops.size(), extended ? 1u : 0u);
    }
}

TEST(PistonHead, HeadWithoutBaseGoesOnNeighbourChange) {
    World world;
    loadChunks(world, 1);
    const BlockPos head{9, 64, 8};
    // Direction 5 means that the base belongs at -x. Stone is there instead, and since both blocks
    // are put silently, the head is first tested when the block above it changes.
    put(world, head.offset(-1, 0, 0), block::kStone);
    put(world, head, block::kPistonHead, 5);
    ASSERT_TRUE(setBlockAndMetadata(world, head.offset(0, 1, 0), block::kStone, 0));
    EXPECT_EQ(blockIdAt(world, head), 0);
}

// Runs through all 256 ids, so a block wrongly added to either group fails as surely as one left
// out.
TEST(BlockKinds, TimedTicksAndPowerChanges) {
    for (int id = 0; id < 256; ++id) {
        const auto b = static_cast<uint8_t>(id);
        const bool timed =
            b == 23 || b == 28 || b == 70 || b == 72 || b == 74 || b == 75 || b == 76 || b == 77 || b == 93 || b == 94;
        const bool power = b == 28 || b == 69 || b == 70 || b == 72 || b == 75 || b == 76 || b == 77 || b == 55;
        EXPECT_EQ(isTimedTickBlock(b), timed) << id;
        EXPECT_EQ(isPowerSourceChange(b), power) << id;
    }
    // This switch is a global and not part of a World, so it has to be reset or it would leak into
    // later tests. While it is set, id 55 stops counting as a power source.
    wirePowerSuppressed = true;
    EXPECT_FALSE(isPowerSourceChange(55));
    wirePowerSuppressed = false;
}

TEST(Tnt, PrimedByALeverSwitchedOnBesideIt) {
    struct Case {
        uint8_t leverMeta;
        bool primed;
    };
    // Metadata 5 is the floor lever and bit 8 its switched-on state, so the second case shows that
    // an idle lever does nothing.
    const Case cases[] = {{5 | 8, true}, {5, false}};
    for (const Case& c : cases) {
        World world;
        loadChunks(world, 1);
        int fuseSounds = 0;
        world.soundHook.playSound = [&](std::string_view name, Vec3 at, float, float) {
            fuseSounds += name == "random.fuse";
            EXPECT_EQ(at, (Vec3{8.5, 64.5, 8.5}));
        };
        fillBox(world, {0, 63, 0}, {15, 63, 15}, block::kStone);
        const BlockPos tnt{8, 64, 8};
        put(world, tnt, 46);
        ASSERT_TRUE(setBlockAndMetadata(world, tnt.offset(1, 0, 0), 69, c.leverMeta)); // a floor lever
        EXPECT_EQ(blockIdAt(world, tnt), c.primed ? 0 : 46);
        // Priming removes the block and leaves a record with an 80-tick fuse in pendingTnt.
        ASSERT_EQ(world.pendingTnt.size(), c.primed ? 1u : 0u);
        if (c.primed) {
            EXPECT_EQ(world.pendingTnt[0].pos, tnt);
            EXPECT_EQ(world.pendingTnt[0].fuse, 80);
        }
        EXPECT_EQ(fuseSounds, c.primed ? 1 : 0);
    }
}

TEST(Tnt, PlacedPoweredIsPrimedAtOnce) {
    World world;
    loadChunks(world, 1);
    fillBox(world, {0, 63, 0}, {15, 63, 15}, block::kStone);
    // The lever goes in silently while the cell beside it is still empty, so the TNT must look for
    // power when it is placed. No later notification will come.
    put(world, {9, 64, 8}, 69, 5 | 8);
    ASSERT_TRUE(setBlockAndMetadata(world, {8, 64, 8}, 46, 0));
    EXPECT_EQ(blockIdAt(world, {8, 64, 8}), 0);
    EXPECT_EQ(world.pendingTnt.size(), 1u);
}

// Lava under water hardens cell after cell, each hardening notifying the
// next: a chain as long as the lake is wide must not exhaust the stack.
TEST(Notification, LongHardeningChainCompletes) {
    World world;
    loadChunks(world, 2);
    const int lo = -32, hi = 47;
    fillBox(world, {lo, 10, lo}, {hi, 10, hi}, block::kStillLava, 0);
    fillBox(world, {lo, 11, lo}, {hi, 11, hi}, block::kStillWater, 0);
    // Rewriting the corner with the block it already holds is enough to start the chain, as the
    // write notifies even without a change. The loaded chunks span exactly -32 to 47.
    ASSERT_TRUE(setBlockAndMetadata(world, {lo, 10, lo}, block::kStillLava, 0));
    int obsidian = 0;
    for (int x = lo; x <= hi; ++x)
        for (int z = lo; z <= hi; ++z) obsidian += blockIdAt(world, {x, 10, z}) == block::kObsidian;
    // The lake is 80 by 80, so all 6400 cells must have hardened within that one call.
    EXPECT_EQ(obsidian, (hi - lo + 1) * (hi - lo + 1));
}

} // namespace
} // namespace quarrow
