#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/tick/tile_ticks.h"
#include "core/tick/world_tick.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

constexpr uint16_t kCoal = 263, kStick = 280;

// Chunks -1..1 on both axes, all air, with a player at the centre of chunk 0.
struct TileWorld {
    World world;
    std::shared_ptr<PlayerEntity> player = std::make_shared<PlayerEntity>();
    TileWorld() {
        resetWorld(world);
        for (int cx = -1; cx <= 1; ++cx)
            for (int cz = -1; cz <= 1; ++cz) getOrCreateChunk(world, cx, cz);
        player->base.pos = {8.5, 64, 8.5};
        addPlayer(world, player);
    }
    void put(BlockPos p, uint8_t id, uint8_t meta = 0) {
        Chunk* c = chunkAt(world, p);
        ASSERT_NE(c, nullptr);
        c->setBlockId(blockIndexOf(p), id);
        setNibble(c->metadata, blockIndexOf(p), meta);
    }
};

// Every record due, in an order of due ticks with many ties: 1000 run in the
// first tick, earliest first and ties in queueing order, the other 500 in
// the next.
TEST(ScheduledTicks, FifteenHundredDueRunAThousandThenFiveHundred) {
    TileWorld t;
    t.world.time = 10;
    std::vector<BlockPos> queued;
    for (int i = 0; i < 1500; ++i) {
        const BlockPos p{i % 16, 1 + i / 256, (i / 16) % 16};
        t.put(p, block::kStone); // a tick of stone does nothing
        queued.push_back(p);
        ASSERT_TRUE(scheduleBlockTick(t.world, p, block::kStone, static_cast<uint32_t>((i * 7) % 5)));
    }
    t.world.time = 15; // every record is due
    // The order they must run in: by due tick, ties by when they were queued.
    std::vector<int> order(1500);
    for (int i = 0; i < 1500; ++i) order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [](int a, int b) { return (a * 7) % 5 < (b * 7) % 5; });

    ASSERT_TRUE(tickWorld(t.world));
    ASSERT_EQ(t.world.scheduledTicks.size(), 500u);
    std::vector<BlockPos> left;
    for (const ScheduledTick& tick : t.world.scheduledTicks) left.push_back(tick.pos);
    std::vector<BlockPos> want;
    for (size_t i = 1000; i < 1500; ++i) want.push_back(queued[static_cast<size_t>(order[i])]);
    auto byCoords = [](BlockPos a, BlockPos b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); };
    std::sort(left.begin(), left.end(), byCoords);
    std::sort(want.begin(), want.end(), byCoords);
    EXPECT_EQ(left, want);
    EXPECT_EQ(t.world.scheduledTickSet.size(), 500u);

    ASSERT_TRUE(tickWorld(t.world));
    EXPECT_TRUE(t.world.scheduledTicks.empty());
    EXPECT_TRUE(t.world.scheduledTickSet.empty());
}

TEST(ScheduledTicks, DueNowRunsDueNextTickWaits) {
    TileWorld t;
    const BlockPos now{3, 64, 3}, later{4, 64, 4};
    t.put(now, block::kStone);
    t.put(later, block::kStone);
    ASSERT_TRUE(scheduleBlockTick(t.world, later, block::kStone, 1));
    ASSERT_TRUE(scheduleBlockTick(t.world, now, block::kStone, 0));
    ASSERT_TRUE(tickWorld(t.world)); // runs at time 0, then time becomes 1
    ASSERT_EQ(t.world.scheduledTicks.size(), 1u);
    EXPECT_EQ(t.world.scheduledTicks.top().pos, later);
}

struct FurnaceWorld : TileWorld {
    const BlockPos at{8, 64, 8};
    FurnaceTile* furnace = nullptr;
    FurnaceWorld(ItemStack input, ItemStack fuel) {
        put(at, block::kFurnace, 3);
        furnace = &furnaceAt(world, at);
        furnace->slots[0] = input;
        furnace->slots[1] = fuel;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(tickFurnaces(world));
    }
};

TEST(Furnaces, CoalSmeltsTwoCobblestonesAndBurnsToTheEnd) {
    FurnaceWorld f(ItemStack::of(block::kCobblestone, 2), ItemStack::of(kCoal, 1));
    f.ticks(1);
    EXPECT_EQ(blockIdAt(f.world, f.at), block::kBurningFurnace); // lit in the first tick
    EXPECT_EQ(blockMetadataAt(f.world, f.at), 3);                // facing kept
    EXPECT_FALSE(f.furnace->slots[1].present);                   // the coal is taken
    EXPECT_EQ(f.furnace->burnTime, 1600);
    EXPECT_EQ(f.furnace->fuelTotal, 1600);
    EXPECT_EQ(f.furnace->cookTime, 1);
    f.ticks(199);
    EXPECT_EQ(f.furnace->slots[2], ItemStack::of(block::kStone, 1));
    EXPECT_EQ(f.furnace->slots[0], ItemStack::of(block::kCobblestone, 1));
    EXPECT_EQ(f.furnace->cookTime, 0);
    f.ticks(200);
    EXPECT_EQ(f.furnace->slots[2], ItemStack::of(block::kStone, 2));
    EXPECT_FALSE(f.furnace->slots[0].present);
    // Nothing left to smelt: the coal burns on to its end.
    f.ticks(1200);
    EXPECT_EQ(f.furnace->burnTime, 1);
    EXPECT_EQ(blockIdAt(f.world, f.at), block::kBurningFurnace);
    f.ticks(1);
    EXPECT_EQ(f.furnace->burnTime, 0);
    EXPECT_EQ(f.furnace->cookTime, 0);
    EXPECT_EQ(blockIdAt(f.world, f.at), block::kFurnace); // out in the tick it reaches 0
    EXPECT_EQ(blockMetadataAt(f.world, f.at), 3);
}

TEST(Furnaces, InputThatCannotSmeltUsesNoFuel) {
    FurnaceWorld f(ItemStack::of(block::kDirt, 5), ItemStack::of(kStick, 4));
    f.ticks(50);
    EXPECT_EQ(f.furnace->slots[1], ItemStack::of(kStick, 4));
    EXPECT_EQ(f.furnace->burnTime, 0);
    EXPECT_EQ(f.furnace->cookTime, 0);
    EXPECT_EQ(blockIdAt(f.world, f.at), block::kFurnace);

    f.furnace->burnTime = 3; // a fire already burning runs down all the same
    f.ticks(3);
    EXPECT_EQ(f.furnace->burnTime, 0);
    EXPECT_EQ(f.furnace->slots[1], ItemStack::of(kStick, 4));
}

TEST(Furnaces, GoneWithItsBlockButNotWithItsChunk) {
    FurnaceWorld f(ItemStack::of(block::kCobblestone, 2), ItemStack::of(kCoal, 1));
    (void)furnaceAt(f.world, {40, 64, 40}); // chunk 2, 2 is not loaded
    f.put(f.at, block::kAir);
    f.ticks(1);
    EXPECT_FALSE(f.world.furnaceTiles.contains(f.at));
    ASSERT_TRUE(f.world.furnaceTiles.contains({40, 64, 40}));
    EXPECT_TRUE(f.world.pendingDrops.empty()); // a furnace's contents are lost with it
}

// Records whose block is gone, in a loaded chunk; those in a chunk not
// loaded stay as they are.
TEST(TileEntities, StaleRecordsSpillWhatTheyHoldAndGo) {
    TileWorld t;
    const BlockPos chest{1, 64, 1}, jukebox{2, 64, 2}, note{3, 64, 3}, dispenser{4, 64, 4}, away{40, 64, 40};
    ChestTile* c = &chestAt(t.world, chest);
    c->slots[3] = ItemStack::of(kStick, 7);
    c->slots[20] = ItemStack::of(block::kLog, 64, 2);
    JukeboxTile* j = &jukeboxAt(t.world, jukebox);
    j->present = true;
    j->recordId = 2256;
    (void)noteBlockAt(t.world, note);
    dispenserAt(t.world, dispenser).slots[8] = ItemStack::of(kCoal, 1);
    chestAt(t.world, away).slots[0] = ItemStack::of(kStick, 1);
    const BlockPos kept{5, 64, 5};
    t.put(kept, block::kChest);
    chestAt(t.world, kept).slots[0] = ItemStack::of(kStick, 1);

    ASSERT_TRUE(tickTileEntities(t.world));
    EXPECT_FALSE(t.world.chestTiles.contains(chest));
    EXPECT_FALSE(t.world.jukeboxTiles.contains(jukebox));
    EXPECT_FALSE(t.world.noteBlockTiles.contains(note));
    EXPECT_FALSE(t.world.dispenserTiles.contains(dispenser));
    EXPECT_TRUE(t.world.chestTiles.contains(away));
    EXPECT_TRUE(t.world.chestTiles.contains(kept));
    std::vector<std::pair<BlockPos, ItemStack>> drops;
    for (const PendingDrop& d : t.world.pendingDrops) drops.push_back({d.pos, d.stack});
    const std::vector<std::pair<BlockPos, ItemStack>> want = {
        {chest, ItemStack::of(kStick, 7)},
        {chest, ItemStack::of(block::kLog, 64, 2)}, // whole stacks, in slot order
        {jukebox, ItemStack::of(2256, 1)},
        {dispenser, ItemStack::of(kCoal, 1)},
    };
    EXPECT_EQ(drops, want);
}

struct SpawnerWorld : TileWorld {
    const BlockPos at{8, 64, 8};
    SpawnerTile* spawner = nullptr;
    explicit SpawnerWorld(std::string_view mob = "Pig") {
        put(at, block::kMobSpawner);
        spawner = &spawnerAt(world, at);
        spawner->delay = 0;
        spawner->mobNameLength = static_cast<uint8_t>(mob.size());
        std::copy(mob.begin(), mob.end(), spawner->mobName.begin());
    }
    void addMobs(MobKind kind, int n) {
        GameRandom random(9);
        for (int i = 0; i < n; ++i) {
            MobHandle m = createMob(kind, {8.5, 64, 10.5}, random);
            m->base.entityId = world.entities.takeEntityId();
            world.entities.mobs.push_back({std::move(m)});
        }
    }
    size_t mobs(MobKind kind) const {
        return static_cast<size_t>(std::count_if(world.entities.mobs.begin(), world.entities.mobs.end(),
                                                 [kind](const MobEntry& m) { return m.kind() == kind; }));
    }
};

TEST(Spawners, SpawnUpToFourUntilSixOfTheirKindAreNear) {
    struct Case {
        int near;
        int added;
    };
    // Squid need only room, which the open air around the spawner gives.
    for (const Case c : {Case{0, 4}, Case{2, 4}, Case{3, 3}, Case{5, 1}, Case{6, 0}}) {
        SCOPED_TRACE(c.near);
        SpawnerWorld s("Squid");
        s.addMobs(MobKind::Squid, c.near);
        s.addMobs(MobKind::Cow, 8); // another kind counts for nothing
        ASSERT_TRUE(tickSpawners(s.world));
        EXPECT_EQ(s.mobs(MobKind::Squid), static_cast<size_t>(c.near + c.added));
        EXPECT_GE(s.spawner->delay, 200);
        EXPECT_LT(s.spawner->delay, 800);
        for (size_t i = static_cast<size_t>(c.near) + 8; i < s.world.entities.mobs.size(); ++i) {
            const MobBase& m = *s.world.entities.mobs[i].mob;
            EXPECT_NE(m.base.entityId, 0u);
            EXPECT_EQ(m.base.prevPos, m.base.pos);
            EXPECT_LE(std::abs(m.base.pos.x - 8), 4.0);
            EXPECT_LE(std::abs(m.base.pos.y - 64), 1.0);
        }
    }
}

TEST(Spawners, WaitForAPlayerAndCountDown) {
    SpawnerWorld s;
    s.spawner->delay = kSpawnerRollDelay;
    s.player->base.pos = {8.5, 64, 24.5}; // 16 blocks away: too far
    refreshPlayerView(s.world.playerViews[0], *s.player);
    const uint64_t state = s.world.random.state;
    ASSERT_TRUE(tickSpawners(s.world));
    EXPECT_EQ(s.spawner->delay, kSpawnerRollDelay);
    EXPECT_EQ(s.world.random.state, state);
    EXPECT_TRUE(s.world.entities.particles.empty());

    s.player->base.pos = {8.5, 64, 23.5};
    refreshPlayerView(s.world.playerViews[0], *s.player);
    ASSERT_TRUE(tickSpawners(s.world));
    EXPECT_GE(s.spawner->delay, 199); // drawn, then counted down once
    EXPECT_LE(s.spawner->delay, 798);
    EXPECT_GT(s.spawner->spin, 0.0);
    EXPECT_EQ(s.world.entities.particles.size(), 2u); // smoke and flame
    EXPECT_TRUE(s.world.entities.mobs.empty());
}

// Each placed mob must pass its kind's spawn test: pigs want lit grass
// below them, so over air every attempt is refused and the spawner keeps
// trying; on a lit grass floor only the placings level with it stay.
TEST(Spawners, AskTheKindsSpawnTest) {
    SpawnerWorld air;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tickSpawners(air.world));
    EXPECT_TRUE(air.world.entities.mobs.empty());
    EXPECT_EQ(air.spawner->delay, 0);

    SpawnerWorld grass;
    for (int x = -1; x <= 17; ++x) {
        for (int z = -1; z <= 17; ++z) {
            grass.put({x, 63, z}, block::kGrass);
            Chunk* c = chunkAt(grass.world, {x, 64, z});
            for (int y = 64; y < 67; ++y) setNibble(c->skyLight, blockIndexOf({x, y, z}), 15);
        }
    }
    for (int i = 0; i < 40 && grass.mobs(MobKind::Pig) == 0; ++i) ASSERT_TRUE(tickSpawners(grass.world));
    ASSERT_GT(grass.mobs(MobKind::Pig), 0u);
    for (const MobEntry& m : grass.world.entities.mobs) EXPECT_EQ(m.mob->base.pos.y, 64.0);
}

TEST(Spawners, UnknownNamesIdleAndGoneBlocksRemoveTheRecord) {
    SpawnerWorld idle("pig"); // names compare byte for byte
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(tickSpawners(idle.world));
    EXPECT_TRUE(idle.world.entities.mobs.empty());
    EXPECT_EQ(idle.spawner->delay, 0);

    SpawnerWorld gone;
    gone.put(gone.at, block::kStone);
    ASSERT_TRUE(tickSpawners(gone.world));
    EXPECT_TRUE(gone.world.spawnerTiles.empty());
    EXPECT_TRUE(gone.world.entities.mobs.empty());
}

// A block pushed along x: half a block per tick, placed on the third, with
// the entity in its way pushed after the spawners have run.
TEST(MovingPistons, FinishOnTheThirdTickAndPushWhatIsInTheWay) {
    TileWorld t;
    const BlockPos at{8, 64, 8};
    t.put(at, block::kMovingPiston);
    pistonMoveAt(t.world, at, PistonMove{0, 0, block::kStone, 0, 5, true, false});
    GameRandom random(4);
    MobHandle pig = createMob(MobKind::Pig, {9.3, 64, 8.5}, random); // its box starts at x 8.85
    t.world.entities.mobs.push_back({std::move(pig)});
    const MobBase& m = *t.world.entities.mobs[0].mob;
    const BlockPos away{40, 64, 40};
    pistonMoveAt(t.world, away, PistonMove{0, 0.5f, block::kStone, 0, 5, true, false});

    ASSERT_TRUE(tickTileEntities(t.world));
    EXPECT_EQ(t.world.pistonMoves.at(at).progress, 0.5f);
    EXPECT_EQ(m.base.pos.x, 9.3); // the block's front is still at x 8.5
    ASSERT_TRUE(tickTileEntities(t.world));
    EXPECT_EQ(t.world.pistonMoves.at(at).progress, 1.0f);
    EXPECT_DOUBLE_EQ(m.base.pos.x, 9.3 + 0.5625);
    EXPECT_EQ(blockIdAt(t.world, at), block::kMovingPiston);
    ASSERT_TRUE(tickTileEntities(t.world));
    EXPECT_EQ(blockIdAt(t.world, at), block::kStone);
    EXPECT_FALSE(t.world.pistonMoves.contains(at));
    EXPECT_DOUBLE_EQ(m.base.pos.x, 9.3 + 0.5625); // the last push finds it clear
    EXPECT_TRUE(t.world.pistonPushes.empty());
    // A move in a chunk that is not loaded waits for it.
    ASSERT_TRUE(t.world.pistonMoves.contains(away));
    EXPECT_EQ(t.world.pistonMoves.at(away).progress, 0.5f);
}

} // namespace
} // namespace quarrow
