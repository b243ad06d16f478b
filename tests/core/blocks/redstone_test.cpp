/*
 * Checks redstone wire, torches, repeaters, levers, buttons, pressure plates and dispensers, and
 * how waiting block ticks are scheduled again after chunks load. A case builds a small layout in
 * the fixture's world, starts it with a click, a block change or a direct call, and runs ticks
 * where a block answers late. After set the cases expect the neighbours to have reacted already,
 * while after put they rely on the given metadata staying until something updates it. Cases about
 * random draws copy world.random just before the step and compare the two generators afterwards.
 */
#include <gtest/gtest.h>

#include "core/blocks/redstone.h"
#include "core/blocks/redstone_components.h"
#include "core/blocks/tick_recovery.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/stream/chunk_storage.h"
#include "core/world/storage_test_util.h"
#include "core/world/world_dir.h"
#include "mechanism_fixture.h"

namespace quarrow::mechtest {
namespace {

using RedstoneTest = MechanismTest;

TEST_F(RedstoneTest, WireLevelsFallByOnePerBlockAndDropWhenTheSourceGoes) {
    const BlockPos torch{4, 64, 8};
    set(torch, block::kRedstoneTorchOn, 5);
    for (int x = 5; x <= 8; ++x) set({x, 64, 8}, block::kRedstoneWire);
    EXPECT_EQ(meta({5, 64, 8}), 15);
    EXPECT_EQ(meta({6, 64, 8}), 14);
    EXPECT_EQ(meta({7, 64, 8}), 13);
    EXPECT_EQ(meta({8, 64, 8}), 12);

    set(torch, block::kAir);
    // All four wires must reach 0: two neighbouring wires that kept feeding each other would hold
    // a level without any source.
    for (int x = 5; x <= 8; ++x) EXPECT_EQ(meta({x, 64, 8}), 0) << x;
}

TEST_F(RedstoneTest, RemovingAWireDropsTheWiresItFed) {
    set({4, 64, 8}, block::kRedstoneTorchOn, 5);
    for (int x = 5; x <= 9; ++x) set({x, 64, 8}, block::kRedstoneWire);
    set({10, 64, 9}, block::kRedstoneTorchOn, 5); // a second source beside the far end
    set({10, 64, 8}, block::kRedstoneWire);
    // Counted from the first torch this wire would hold only 11 (15 at x 5, one less per block),
    // so 14 proves that the second torch feeds it through the full wire at x 10.
    ASSERT_EQ(meta({9, 64, 8}), 14);
    set({7, 64, 8}, block::kAir);
    EXPECT_EQ(meta({6, 64, 8}), 14);
    EXPECT_EQ(meta({8, 64, 8}), 13) << "fed from the other end now";
    EXPECT_EQ(meta({9, 64, 8}), 14);
}

// Bit 8 of the metadata is the on state and the low bits keep the mounting, so the first click
// turns 5 into 13 and the second turns it back to 5.
TEST_F(RedstoneTest, LeverClicksHigherWhenItTurnsOn) {
    const BlockPos lever{8, 64, 8};
    put(lever, block::kLever, 5);
    ASSERT_TRUE(activateBlock(world, lever));
    EXPECT_EQ(meta(lever), 8 | 5);
    ASSERT_TRUE(activateBlock(world, lever));
    EXPECT_EQ(meta(lever), 5);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_FLOAT_EQ(sounds[0].pitch, 0.6f);
    EXPECT_FLOAT_EQ(sounds[1].pitch, 0.5f);
    // Clicking a position without a lever still succeeds as a call; only the handled flag says
    // that nothing used the click.
    auto other = activateBlock(world, {8, 64, 9});
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->handled);
}

TEST_F(RedstoneTest, WireOnAStronglyPoweredBlockIsFull) {
    // A lit torch under the floor stone powers it strongly, whatever the wires beside hold.
    put({8, 61, 8}, block::kStone);
    // The torch stands at y 62, the floor stone is at y 63 and the wire at y 64, so the torch
    // never touches the wire and its power has to pass through the stone.
    put({8, 62, 8}, block::kRedstoneTorchOn, 5);
    set({8, 64, 8}, block::kRedstoneWire);
    EXPECT_EQ(meta({8, 64, 8}), 15);
}

// A wire powers the block below it and the far end of a straight run. With a single connection at
// x-1, only d 1 and d 4 are true; a bend or junction leaves just d 1, and a wire without
// connections powers all four sides. The block above never gets power.
TEST_F(RedstoneTest, WireGivesSidePowerOnlyAlongAStraightRun) {
    struct Case {
        const char* name;
        std::vector<BlockPos> neighbours; // offsets of other wires
        // The index d points from the block that asks toward the wire: 0 down, 1 up, 2 z-1, 3 z+1,
        // 4 x-1, 5 x+1. So d 4 is the question of a block standing at x+1.
        bool expected[6];                 // by direction d
    };
    const Case cases[] = {
        {"lone", {}, {false, true, true, true, true, true}},
        {"line along x", {{-1, 0, 0}, {1, 0, 0}}, {false, true, false, false, true, true}},
        {"end of a line from x-1", {{-1, 0, 0}}, {false, true, false, false, true, false}},
        {"bend z-1 and x+1", {{0, 0, -1}, {1, 0, 0}}, {false, true, false, false, false, false}},
        {"junction", {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}}, {false, true, false, false, false, false}},
        {"wire one step down beside", {{1, -1, 0}}, {false, true, false, false, false, true}},
    };
    // One block higher than in the other cases, which leaves room at y 64 for the wire one step
    // down.
    const BlockPos p{8, 65, 8};
    for (const Case& c : cases) {
        // Clears the wires of the previous case, as a leftover neighbour would change the
        // connections; the box covers every offset used in the table.
        for (int x = 6; x <= 10; ++x)
            for (int z = 6; z <= 10; ++z)
                for (int y = 64; y <= 66; ++y) put({x, y, z}, block::kAir);
        put(p, block::kRedstoneWire, 15);
        for (BlockPos o : c.neighbours) put(p.offset(o.x, o.y, o.z), block::kRedstoneWire, 14);
        for (int d = 0; d < 6; ++d) {
            EXPECT_EQ(isProvidingPower(world, p, d), c.expected[d]) << c.name << " d=" << d;
            // For wire the weak and the strong answer agree in every direction, so one expected
            // row serves both.
            EXPECT_EQ(isProvidingStrongPower(world, p, d), c.expected[d]) << c.name << " d=" << d;
        }
    }
}

// Weak power goes to neighbours directly, strong power is what a solid block can pass on. The
// table uses the same d as the wire cases: a torch on the x-1 wall gives that wall nothing (d 5)
// and strongly powers only the block above (d 0), while a lever at z+1 strongly powers only its
// support (d 2).
TEST_F(RedstoneTest, PowerOfComponentsTowardEachSide) {
    struct Case {
        const char* name;
        uint8_t id, meta;
        bool weak[6], strong[6];
    };
    const Case cases[] = {
        {"torch on x-1 wall",
         block::kRedstoneTorchOn,
         1,
         {true, true, true, true, true, false},
         {true, false, false, false, false, false}},
        {"unlit torch", block::kRedstoneTorchOff, 5, {}, {}},
        {"lever on, fixed at z+1",
         block::kLever,
         8 | 4,
         {true, true, true, true, true, true},
         {false, false, true, false, false, false}},
        {"lever off", block::kLever, 4, {}, {}},
        {"pressed plate",
         block::kStonePlate,
         1,
         {true, true, true, true, true, true},
         {false, true, false, false, false, false}},
        {"powered detector rail",
         block::kDetectorRail,
         8,
         {true, true, true, true, true, true},
         {false, true, false, false, false, false}},
        {"lit repeater facing 1",
         block::kRepeaterOn,
         1,
         {false, false, false, false, true, false},
         {false, false, false, false, true, false}},
    };
    const BlockPos p{8, 64, 8};
    for (const Case& c : cases) {
        put(p, c.id, c.meta);
        for (int d = 0; d < 6; ++d) {
            EXPECT_EQ(isProvidingPower(world, p, d), c.weak[d]) << c.name << " d=" << d;
            EXPECT_EQ(isProvidingStrongPower(world, p, d), c.strong[d]) << c.name << " d=" << d;
        }
    }
}

TEST_F(RedstoneTest, LeverFixedToStonePowersADoorOrWireBesideTheStone) {
    const BlockPos stone{8, 64, 8};
    put(stone, block::kStone);
    put({8, 64, 9}, block::kLever, 8 | 3); // fixed at z-1, on
    EXPECT_TRUE(isStronglyPowered(world, stone));
    EXPECT_TRUE(isBlockPowered(world, {9, 64, 8}));
    // The lever is diagonal to this position, so the power found above can only have come through
    // the stone, and being powered that way does not make the position strongly powered itself.
    EXPECT_FALSE(isStronglyPowered(world, {9, 64, 8}));
}

// A bent wire gives no side power, so a repeater that asked through isProvidingPower would miss
// it. The input check has to read the wire's level itself: 3 counts as lit, 0 does not.
TEST_F(RedstoneTest, RepeaterInputCountsAnyLitWireWhateverItsConnections) {
    const BlockPos r{8, 64, 8};
    put(r, block::kRepeaterOff, 1);           // input at x-1
    put({7, 64, 8}, block::kRedstoneWire, 3); // a bend toward z
    put({7, 64, 7}, block::kRedstoneWire, 2);
    put({6, 64, 8}, block::kRedstoneWire, 2);
    EXPECT_TRUE(isRepeaterInputPowered(world, r, 1));
    put({7, 64, 8}, block::kRedstoneWire, 0);
    EXPECT_FALSE(isRepeaterInputPowered(world, r, 1));
    // The wire does connect to a repeater whose input faces it, not to its output.
    EXPECT_TRUE(wireConnectsTo(world, r, 3, RepeaterAllowed::Yes));
    EXPECT_FALSE(wireConnectsTo(world, r, 1, RepeaterAllowed::Yes));
}

// The wires are put down unsettled, so one updateWire call at the corner has to work out all 576
// of them. The level falls with the distance along x plus z: (3, 4) holds 8, and from x + z = 15
// on it is 0.
TEST_F(RedstoneTest, WholeGridSettlesAndClearsWithoutDeepRecursion) {
    constexpr int kSide = 24;
    set({-1, 64, 0}, block::kRedstoneTorchOn, 5);
    for (int x = 0; x < kSide; ++x)
        for (int z = 0; z < kSide; ++z) put({x, 64, z}, block::kRedstoneWire);
    ASSERT_TRUE(updateWire(world, {0, 64, 0}));
    for (int x = 0; x < kSide; ++x)
        for (int z = 0; z < kSide; ++z) ASSERT_EQ(meta({x, 64, z}), std::max(0, 15 - x - z)) << x << "," << z;
    set({-1, 64, 0}, block::kAir);
    for (int x = 0; x < kSide; ++x)
        for (int z = 0; z < kSide; ++z) ASSERT_EQ(meta({x, 64, z}), 0) << x << "," << z;
}

// A torch on the side of a stone that a lever on top switches.
class TorchClock : public MechanismTest {
protected:
    const BlockPos stone{8, 64, 8};
    const BlockPos torch{9, 64, 8};
    const BlockPos lever{8, 65, 8};
    void SetUp() override {
        MechanismTest::SetUp();
        put(stone, block::kStone);
        put(torch, block::kRedstoneTorchOn, 1);
        put(lever, block::kLever, 5);
    }
    // The lever strongly powers the stone under it, which switches the torch on the stone's side:
    // lever on means torch off, after a delay that tick(3) covers.
    void flipLever() {
        auto used = activateBlock(world, lever);
        ASSERT_TRUE(used);
        ASSERT_TRUE(used->handled);
    }
};

// Each cycle takes 6 ticks, so the first and the eighth switch-off lie 42 ticks apart and all
// eight still count together. The seventh must not burn the torch out yet, which is why the fizz
// list is checked before the last flip.
TEST_F(TorchClock, EighthSwitchOffWithinTheWindowBurnsTheTorchOut) {
    for (int cycle = 1; cycle <= 7; ++cycle) {
        flipLever();
        tick(3);
        ASSERT_EQ(id(torch), block::kRedstoneTorchOff) << cycle;
        flipLever();
        tick(3);
        ASSERT_EQ(id(torch), block::kRedstoneTorchOn) << cycle;
    }
    EXPECT_TRUE(world.torchFizzPositions.empty());

    flipLever();
    // A copy, taken after the click so that it covers only the draws made during the ticks.
    GameRandom expected = world.random;
    tick(3);
    ASSERT_EQ(id(torch), block::kRedstoneTorchOff);
    // Two separate statements keep the draw order fixed; inside one expression C++ may evaluate
    // the two calls in either order, and the pitch depends on which value comes first.
    const float f1 = expected.nextFloat();
    const float f2 = expected.nextFloat();
    EXPECT_EQ(world.random.nextLong(), expected.nextLong()) << "two draws for the fizz";
    ASSERT_EQ(world.torchFizzPositions.size(), 1u);
    EXPECT_EQ(world.torchFizzPositions[0], torch);
    ASSERT_EQ(soundsNamed("random.fizz"), 1);
    EXPECT_FLOAT_EQ(sounds.back().pitch, 2.6f + (f1 - f2) * 0.8f);

    flipLever();
    tick(10);
    EXPECT_EQ(id(torch), block::kRedstoneTorchOff) << "burnt out";

    // Once the switch-offs have aged out, the next change relights it.
    tick(101);
    // The lever is already off and nothing else changes, so without this notification the torch
    // would have no reason to check again. By now the last switch-off is more than 100 ticks old.
    ASSERT_TRUE(notifyNeighbors(world, stone, block::kStone));
    tick(3);
    EXPECT_EQ(id(torch), block::kRedstoneTorchOn);
}

// The draws for the fizz pitch must not depend on anyone listening, or the same world would run
// differently with and without sound.
TEST_F(TorchClock, FizzDrawsHappenWithoutASoundHook) {
    world.soundHook = {};
    for (int cycle = 1; cycle <= 8; ++cycle) {
        flipLever();
        if (cycle == 8) {
            GameRandom expected = world.random;
            tick(3);
            expected.nextFloat();
            expected.nextFloat();
            EXPECT_EQ(world.random.nextLong(), expected.nextLong());
            break;
        }
        tick(3);
        flipLever();
        tick(3);
    }
    EXPECT_EQ(world.torchFizzPositions.size(), 1u);
}

// Metadata 13 is facing 1 with delay setting 3, which means 8 ticks. The input is gone before the
// first tick, yet the repeater still lights at t 8 and goes out at t 16. Eight lit ticks from 8 to
// 15 also show that there is no gap between them.
TEST_F(RedstoneTest, RepeaterStretchesAOneTickPulseToItsDelay) {
    const BlockPos repeater{8, 64, 8};
    const BlockPos lever{7, 64, 8};
    put(repeater, block::kRepeaterOff, 1 | (3 << 2)); // input x-1, delay setting 3
    put(lever, block::kLever, 5);
    ASSERT_TRUE(activateBlock(world, lever));
    ASSERT_TRUE(activateBlock(world, lever)); // off again before any tick
    std::vector<int> litTicks;
    for (int t = 0; t < 24; ++t) {
        tick();
        if (id(repeater) == block::kRepeaterOn) litTicks.push_back(t);
    }
    ASSERT_EQ(litTicks.size(), 8u);
    EXPECT_EQ(litTicks.front(), 8);
    EXPECT_EQ(litTicks.back(), 15);
}

// The low two bits hold the facing and the next two the delay setting, so each click adds 4 and
// the fourth wraps from 14 to 2. Setting 0 gives 2 ticks and setting 3 gives 8.
TEST_F(RedstoneTest, RepeaterDelayCyclesAndKeepsFacing) {
    const BlockPos repeater{8, 64, 8};
    put(repeater, block::kRepeaterOff, 2);
    const uint8_t expected[] = {6, 10, 14, 2};
    for (uint8_t m : expected) {
        ASSERT_TRUE(activateBlock(world, repeater));
        EXPECT_EQ(meta(repeater), m);
    }
    EXPECT_EQ(repeaterDelay(14), 8u);
    EXPECT_EQ(repeaterDelay(2), 2u);
}

TEST_F(RedstoneTest, ButtonPowersItsSupportForTwentyTicksAndClicksTwice) {
    const BlockPos stone{8, 64, 8};
    const BlockPos button{9, 64, 8};
    put(stone, block::kStone);
    put(button, block::kButton, 1);
    ASSERT_TRUE(activateBlock(world, button));
    tick(5);
    auto again = activateBlock(world, button);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->handled);
    // The second press is swallowed: it neither schedules another release nor clicks again, so the
    // button pops out 20 ticks after the first press.
    EXPECT_EQ(world.scheduledTicks.size(), 1u);
    ASSERT_EQ(soundsNamed("random.click"), 1);
    EXPECT_FLOAT_EQ(sounds.back().pitch, 0.6f);

    // Together with the 5 ticks above this makes 20, at which the button is still in; the release
    // falls due in the tick after that.
    tick(15);
    EXPECT_EQ(meta(button), 8 | 1);
    EXPECT_TRUE(isStronglyPowered(world, stone));
    tick();
    EXPECT_EQ(meta(button), 1);
    EXPECT_FALSE(isStronglyPowered(world, stone));
    ASSERT_EQ(soundsNamed("random.click"), 2);
    EXPECT_FLOAT_EQ(sounds.back().pitch, 0.5f);
}

TEST_F(RedstoneTest, PlateStaysPressedWhileSomethingStandsOnIt) {
    struct Case {
        uint8_t plate;
        bool expectMobsOnly;
    };
    for (Case c : {Case{block::kStonePlate, true}, Case{block::kWoodPlate, false}}) {
        const BlockPos plate{8, 64, 8};
        put(plate, c.plate);
        // Both containers are emptied together, so no tick from the previous plate can carry over
        // to this one at the same position.
        world.scheduledTicks.clear();
        world.scheduledTickSet.clear();
        bool occupied = true;
        std::vector<bool> flags;
        world.entityQueryHook.anyEntityInBox = [&](const Box& box, bool mobsOnly) {
            flags.push_back(mobsOnly);
            EXPECT_EQ(box, (Box{8.125, 64, 8.125, 8.875, 64.25, 8.875}));
            return occupied;
        };
        ASSERT_TRUE(updatePressurePlate(world, plate));
        EXPECT_EQ(meta(plate), 1);
        EXPECT_TRUE(isStronglyPowered(world, {8, kFloorY, 8}));
        tick(21);
        EXPECT_EQ(meta(plate), 1) << "rechecked and still occupied";
        occupied = false;
        // The plate rechecks every 20 ticks. The 21 ticks above ran times 0 to 20, including the
        // recheck at 20; these run 21 to 39, so the plate has not noticed yet, and the next two
        // include time 40.
        tick(19);
        EXPECT_EQ(meta(plate), 1);
        tick(2);
        EXPECT_EQ(meta(plate), 0);
        for (bool f : flags) EXPECT_EQ(f, c.expectMobsOnly);
        // The hook holds references to occupied and flags, which end with this iteration.
        world.entityQueryHook = {};
    }
}

TEST_F(RedstoneTest, DispenserShootsFromARandomSlot) {
    const BlockPos dispenser{8, 64, 8};
    put(dispenser, block::kDispenser, 7); // not 2..5: shoots toward x-1
    put({8, 65, 8}, block::kLever, 8 | 5);
    DispenserTile& tile = world.dispenserTiles[dispenser];
    tile.slots[2] = ItemStack::of(block::kCobblestone, 64);
    tile.slots[5] = ItemStack::of(item::kArrow, 1);
    tile.slots[8] = ItemStack::of(item::kSnowball, 1);
    GameRandom expected = world.random;
    ASSERT_TRUE(runTimedBlockTick(world, dispenser, block::kDispenser));
    int chosen = -1;
    int r = 1;
    // Repeats the choice with the same draws: slot 2 is taken first, slot 5 replaces it with
    // chance 1 in 2, and slot 8 replaces the result with chance 1 in 3, so each ends up with 1 in
    // 3. The checks below follow whichever slot comes out.
    for (int slot : {2, 5, 8}) {
        if (expected.nextInt(r++) == 0) chosen = slot;
    }
    EXPECT_EQ(world.random.nextLong(), expected.nextLong()) << "one draw per full slot";
    ASSERT_EQ(world.pendingDispenserShots.size(), 1u);
    const DispenserShot& shot = world.pendingDispenserShots[0];
    EXPECT_EQ(shot.dx, -1);
    EXPECT_EQ(shot.dz, 0);
    EXPECT_EQ(shot.stack.count, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, chosen == 2 ? kEventDispenserFired : kEventBowFired);
    if (chosen == 2) {
        EXPECT_EQ(tile.slots[2].count, 63);
    } else {
        EXPECT_FALSE(tile.slots[static_cast<size_t>(chosen)].present);
    }

    // Assigns through the reference, so it empties the tile stored in the world.
    tile = DispenserTile{};
    events.clear();
    ASSERT_TRUE(runTimedBlockTick(world, dispenser, block::kDispenser));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, kEventDispenserEmpty);
}

TEST_F(RedstoneTest, ReloadedWorldReleasesItsButtonAndItsWaterFlowsOn) {
    const BlockPos button{9, 64, 8};
    const BlockPos source{4, 64, 4};
    test::TempFolder folder;
    {
        auto dir = openWorldDir(folder.path() / "w");
        ASSERT_TRUE(dir);
        world.worldDir = &*dir;
        world.fileBacked = true;
        put({8, 64, 8}, block::kStone);
        put(button, block::kButton, 1);
        ASSERT_TRUE(activateBlock(world, button));
        set(source, block::kFlowingWater, 0);
        ASSERT_FALSE(world.scheduledTicks.empty());
        for (auto& [key, chunk] : world.chunks) chunk->modified = true; // the floor was written raw
        ASSERT_TRUE(saveAllChunks(world));
        // The directory object ends with this block, so the world must not keep pointing to it;
        // the folder is then opened anew for the second world.
        world.worldDir = nullptr;
    }
    auto dir = openWorldDir(folder.path() / "w");
    ASSERT_TRUE(dir);
    World reloaded;
    reloaded.worldDir = &*dir;
    reloaded.fileBacked = true;
    // All chunks around the origin are loaded, because a block's tick returns only when its whole
    // tick area is there.
    for (int cx = -kChunkRadius; cx <= kChunkRadius; ++cx)
        for (int cz = -kChunkRadius; cz <= kChunkRadius; ++cz) ASSERT_EQ(loadChunk(reloaded, cx, cz), true);
    ASSERT_EQ(blockMetadataAt(reloaded, button), 8 | 1);
    // More than the 20 ticks a button stays in. This world is run without the fixture's tick, so
    // the loop advances the time itself.
    for (int t = 0; t < 25; ++t) {
        ASSERT_TRUE(runScheduledTicks(reloaded));
        ++reloaded.time;
    }
    EXPECT_EQ(blockMetadataAt(reloaded, button), 1) << "popped out";
    for (BlockPos beside : {source.offset(1, 0, 0), source.offset(-1, 0, 0), source.offset(0, 0, 1)}) {
        const uint8_t id = blockIdAt(reloaded, beside);
        EXPECT_TRUE(id == block::kFlowingWater || id == block::kStillWater) << int{id};
    }
}

TEST_F(RedstoneTest, RecoveryWaitsForTheWholeTickAreaAndSkipsSettledBlocks) {
    const BlockPos border{47, 64, 8}; // its tick area reaches into chunk 3, not loaded
    put({47, 64, 9}, block::kStone);
    put(border, block::kButton, 8 | 4);
    put({8, 64, 8}, block::kRepeaterOff, 1);  // unlit and unpowered: settled
    put({8, 64, 12}, block::kRepeaterOff, 1); // unlit with a lit input: was waiting
    put({7, 64, 12}, block::kRedstoneTorchOn, 5);
    ASSERT_TRUE(rescheduleLoadedChunkTicks(world, *getChunk(world, 0, 0)));
    auto pending = [&](BlockPos p) {
        for (const ScheduledTick& t : world.scheduledTicks)
            if (t.pos == p) return true;
        return false;
    };
    EXPECT_FALSE(pending(border));
    EXPECT_FALSE(pending({8, 64, 8}));
    EXPECT_TRUE(pending({8, 64, 12}));
    EXPECT_TRUE(pending({7, 64, 12})) << "torches recheck their support";

    // The tick area reaches 8 blocks each way: x 39 to 55 and z 0 to 16. Each round first checks
    // that the button still waits, so after chunk (3, 0) alone it must not be scheduled.
    for (int cz : {0, 1}) { // the area spans chunks 2..3 by 0..1
        EXPECT_FALSE(pending(border));
        ASSERT_TRUE(rescheduleLoadedChunkTicks(world, getOrCreateChunk(world, 3, cz)));
    }
    EXPECT_TRUE(pending(border));
}

// Sand over air in a loaded chunk, on the innermost column whose tick area
// still reaches the two missing chunks: it waits for both, then gets its tick.
TEST_F(RedstoneTest, RecoveryReachesNeighbourColumnsWithinTickReach) {
    struct Case {
        BlockPos sand;
        int firstCx, firstCz, lastCx, lastCz;
    };
    // The cases share one world and the chunks they create stay loaded, so each needs a pair of
    // chunks that no earlier case has created. In the diagonal cases the last chunk touches the
    // sand's chunk only at a corner, so the search has to look at diagonal neighbours too.
    const Case cases[] = {
        {{40, 70, 4}, 3, -1, 3, 0},    // x 32..48 reaches chunk 3 from its west
        {{-25, 70, 4}, -3, 0, -3, -1}, // x -33..-17 reaches chunk -3 from its east; completed diagonally
        {{4, 70, 40}, -1, 3, 0, 3},    // z 32..48 from the north
        {{4, 70, -25}, 0, -3, -1, -3}, // z -33..-17 from the south; completed diagonally
    };
    auto pending = [&](BlockPos p) {
        for (const ScheduledTick& t : world.scheduledTicks)
            if (t.pos == p) return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sand.x << " " << c.sand.z);
        put(c.sand, block::kSand);
        ASSERT_TRUE(rescheduleLoadedChunkTicks(world, getOrCreateChunk(world, c.firstCx, c.firstCz)));
        EXPECT_FALSE(pending(c.sand));
        ASSERT_TRUE(rescheduleLoadedChunkTicks(world, getOrCreateChunk(world, c.lastCx, c.lastCz)));
        EXPECT_TRUE(pending(c.sand));
    }
}

} // namespace
} // namespace quarrow::mechtest
