/*
 * Checks lying down in a bed, waking beside it, the search for a free spot around it, and two
 * helpers that lift a position out of blocks and reset a player for respawning. Using a bed sets
 * the sleeping state on the player and a flag in the head block's metadata, and waking undoes
 * both, so the wake test first puts the player to bed through the real call. The spot search needs
 * only blocks, so its tests use a bare world with a single chunk and no player.
 */
#include "core/player/beds.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/living_world.h"
#include "core/player/player_actions.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

using namespace block;

// A bed facing 0 (head at +z of the foot) on a stone floor in open air.
struct BedWorld {
    World world;
    // In the metadata 8 marks the head half, 4 an occupied bed, and 0 in the low bits is the
    // facing. The bed sits far enough from the chunk's edge that the columns searched around it
    // stay in the one chunk.
    BlockPos head{4, 64, 5};
    BedWorld() {
        Chunk& chunk = getOrCreateChunk(world, 0, 0);
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) chunk.setBlockId(blockIndex(x, 63, z), kStone);
        }
        set(head.offset(0, 0, -1), kBed, 0);
        set(head, kBed, 8);
    }
    // Positions must lie in chunk (0, 0), x and z from 0 to 15, the only chunk this world creates.
    void set(BlockPos p, uint8_t id, uint8_t metadata = 0) {
        Chunk& chunk = *getChunk(world, 0, 0);
        chunk.setBlockId(blockIndexOf(p), id);
        setNibble(chunk.metadata, blockIndexOf(p), metadata);
    }
    // Every column around the head but those listed gets a wall.
    void wallHeadAreaExcept(std::initializer_list<BlockPos> open) {
        // The wall is one block high, at the level of the feet, which is enough to block a column.
        // An open position is left as it is, not cleared.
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
    // Around the head (4, 64, 5) x runs from 3 to 5 and z from 4 to 6 with z changing fastest, so
    // (3, 4) comes first and (3, 5) is next when the first is skipped.
    EXPECT_EQ(findBedSpawnSpot(b.world, b.head, SkipFirst::No), (BlockPos{3, 64, 4}));
    EXPECT_EQ(findBedSpawnSpot(b.world, b.head, SkipFirst::Yes), (BlockPos{3, 64, 5}));
    b.wallHeadAreaExcept({});
    // The foot area starts at (head x - 1, head z - 2) for facing 0.
    b.set({3, 64, 3}, kStone);
    // With (3, 3) blocked, (3, 4) and (3, 5) are already walled as part of the head area, so the
    // search moves on to x 4 and finds (4, 3).
    EXPECT_EQ(findBedSpawnSpot(b.world, b.head, SkipFirst::No), (BlockPos{4, 64, 3}));
}

TEST(BedSpawnSpot, NoneWithoutABedOrAFloorOrHeadroom) {
    BedWorld b;
    EXPECT_EQ(findBedSpawnSpot(b.world, b.head.offset(0, 1, 0), SkipFirst::No), std::nullopt); // air, no bed
    b.wallHeadAreaExcept({{5, 64, 6}});
    b.set({5, 65, 6}, kGlass); // no headroom there
    // By the foot the walls leave only the row z 3 open, so without a floor there no column is
    // left.
    for (int x = 3; x <= 5; ++x) {
        for (int z = 2; z <= 4; ++z) {
            if (BlockPos{x, 64, z} != b.head.offset(0, 0, -1)) b.set({x, 63, z}, kAir); // no floor by the foot
        }
    }
    EXPECT_EQ(findBedSpawnSpot(b.world, b.head, SkipFirst::No), std::nullopt);
}

// A bed facing 0 with its foot at the origin and its head at (0, 64, 1), a
// player beside it by night, and the chat lines it was shown.
struct BedRoom {
    testing::LivingWorld w;
    std::shared_ptr<PlayerEntity> player = w.addPlayerAt({1.5, 64, 0.5});
    ClientActionState client;
    std::vector<std::string> messages;
    PlayerActions actions{w.world, *player, client};
    BlockPos foot{0, 64, 0};
    BlockPos head{0, 64, 1};

    BedRoom() {
        w.put(foot, kBed, 0);
        w.put(head, kBed, 8);
        // 4 is already night, while 3 still counts as day in the table below.
        w.world.skyDarkening = 4;
        actions.showMessage = [this](std::string_view m) { messages.emplace_back(m); };
    }
    uint8_t meta(BlockPos p) { return blockMetadataAt(w.world, p); }
};

TEST(UseBed, CasesByNightDayDistanceAndOccupant) {
    struct Case {
        const char* name;
        void (*setup)(BedRoom&);
        bool clickFoot;
        bool sleeps;
        const char* message; // nullptr: none
        uint8_t headMeta;
    };
    // Refusals return Handled::Yes too, and being too far away or dead shows no message. The
    // occupied flag without a sleeping player does not keep the bed taken: the player still lies
    // down in it.
    const Case cases[] = {
        {"head by night", [](BedRoom&) {}, false, true, nullptr, 8 | 4},
        {"foot by night", [](BedRoom&) {}, true, true, nullptr, 8 | 4},
        {"by day", [](BedRoom& r) { r.w.world.skyDarkening = 3; }, false, false, "You can only sleep at night", 8},
        {"occupied by someone else", [](BedRoom& r) { r.w.put(r.head, kBed, 8 | 4); }, true, true, nullptr, 8 | 4},
        {"4 blocks from the head",
         [](BedRoom& r) {
             r.player->base.pos = {4.0, 64, 0.5};
         },
         false, false, nullptr, 8},
        {"dead", [](BedRoom& r) { r.player->health = 0; }, false, false, nullptr, 8},
    };
    for (const Case& c : cases) {
        BedRoom r;
        c.setup(r);
        auto used = useBed(r.actions, c.clickFoot ? r.foot : r.head);
        ASSERT_TRUE(used) << c.name;
        EXPECT_EQ(*used, Handled::Yes) << c.name;
        EXPECT_EQ(r.player->sleeping, c.sleeps) << c.name;
        EXPECT_EQ(r.meta(r.head), c.headMeta) << c.name;
        if (c.message) {
            EXPECT_EQ(r.messages, std::vector<std::string>{c.message}) << c.name;
        } else {
            EXPECT_TRUE(r.messages.empty()) << c.name;
        }
        if (c.sleeps) {
            EXPECT_EQ(r.player->bedPosition, r.head) << c.name;
            // Facing 0: near the head's +z edge, drawn shifted back along z.
            EXPECT_DOUBLE_EQ(r.player->base.pos.x, 0.5) << c.name;
            EXPECT_DOUBLE_EQ(r.player->base.pos.y, 64 + 0.9375 - 0.2) << c.name;
            EXPECT_DOUBLE_EQ(r.player->base.pos.z, 1.9) << c.name;
            EXPECT_FLOAT_EQ(r.player->lyingOffsetZ, -1.8f) << c.name;
            EXPECT_DOUBLE_EQ(r.player->base.height, 0.2) << c.name;
        }
    }
}

TEST(UseBed, TheOwnOccupiedBedSaysSoAndTheNetherBlowsItUp) {
    BedRoom r;
    ASSERT_TRUE(useBed(r.actions, r.head));
    // Now a player really sleeps in the bed, so the flag counts, and clicking the foot leads to
    // the same bed.
    ASSERT_TRUE(useBed(r.actions, r.foot));
    EXPECT_EQ(r.messages, std::vector<std::string>{"This bed is occupied"});
    EXPECT_EQ(r.meta(r.head), 8 | 4);

    BedRoom nether;
    nether.w.world.dimension = Dimension::Nether;
    ASSERT_TRUE(useBed(nether.actions, nether.foot));
    EXPECT_FALSE(nether.player->sleeping);
    EXPECT_NE(blockIdAt(nether.w.world, nether.head), kBed);
    EXPECT_NE(blockIdAt(nether.w.world, nether.foot), kBed);
    EXPECT_LT(nether.player->health, kPlayerMaxHealth); // it stood in the blast
}

TEST(WakeUpPlayer, BesideTheBedOrOnTopOfItWithTheTimerAndSpawnAsAsked) {
    BedRoom r;
    ASSERT_TRUE(useBed(r.actions, r.head));
    // Without immediate waking the timer is left at 100; with it, as in the second half, it goes
    // to 0.
    ASSERT_TRUE(wakeUpPlayer(*r.player, r.w.world, WakeImmediately::No, SetSpawn::Yes));
    EXPECT_FALSE(r.player->sleeping);
    EXPECT_EQ(r.player->sleepTimer, 100);
    EXPECT_EQ(r.player->spawnPoint, r.head);
    EXPECT_EQ(r.meta(r.head), 8);
    EXPECT_DOUBLE_EQ(r.player->base.height, kPlayerHeight);
    // The first free column of the head area, x-major.
    EXPECT_DOUBLE_EQ(r.player->base.pos.x, -0.5);
    // The head area starts at column (-1, 0), whose centre is x -0.5 and z 0.5; the feet go 0.1
    // above the floor's top.
    EXPECT_DOUBLE_EQ(r.player->base.pos.y, 64.1);
    EXPECT_DOUBLE_EQ(r.player->base.pos.z, 0.5);

    BedRoom walled;
    // The fill covers the bed's own cells as well, so the bed has to be placed after it. With no
    // free column around, the player ends up one block above the head, at 65.1.
    walled.w.fill({-2, 64, -2}, {2, 65, 3}, kGlass);
    walled.w.put(walled.foot, kBed, 0);
    walled.w.put(walled.head, kBed, 8);
    ASSERT_TRUE(useBed(walled.actions, walled.head));
    walled.player->spawnPoint = BlockPos{7, 7, 7};
    ASSERT_TRUE(wakeUpPlayer(*walled.player, walled.w.world, WakeImmediately::Yes, SetSpawn::No));
    EXPECT_EQ(walled.player->sleepTimer, 0);
    EXPECT_EQ(walled.player->spawnPoint, (BlockPos{7, 7, 7}));
    EXPECT_DOUBLE_EQ(walled.player->base.pos.x, 0.5);
    EXPECT_DOUBLE_EQ(walled.player->base.pos.y, 65.1);
    EXPECT_DOUBLE_EQ(walled.player->base.pos.z, 1.5);
}

TEST(LiftUntilFree, RisesOutOfAPillarToTheFirstFreeHeight) {
    testing::LivingWorld w;
    w.fill({2, 64, 2}, {2, 70, 2}, kStone);
    // The heights tried are 63.38, 64.38 and so on: 70.38 is still inside the top block, and the
    // eighth step reaches 71.38.
    const Vec3 lifted = liftUntilFree(w.world, {2, 64, 2});
    EXPECT_DOUBLE_EQ(lifted.x, 2.5);
    EXPECT_DOUBLE_EQ(lifted.z, 2.5);
    // From 64 + 1 - 1.62 up by whole blocks to the first height at or above the pillar's top, 71.
    EXPECT_DOUBLE_EQ(lifted.y, 64 + 1 - 1.62 + 8);
    const Vec3 open = liftUntilFree(w.world, {5, 64, 5});
    EXPECT_DOUBLE_EQ(open.y, 64 + 1 - 1.62 + 1); // the feet start inside the floor block
}

TEST(ResetPlayerForRespawn, NewValuesButTheIdSpawnRideLookAndInventoryKept) {
    // The fields are first given values unlike those expected of a fresh player, so that one left
    // over or lost would show.
    PlayerEntity p;
    p.base.entityId = 9;
    p.base.motion = {1, 2, 3};
    p.base.width = 0.2;
    p.health = 0;
    p.air = 3;
    p.fire = 40;
    p.deathTime = 20;
    p.sleeping = p.wakeRequested = true;
    p.sleepTimer = 50;
    p.bedPosition = BlockPos{1, 2, 3};
    p.spawnPoint = BlockPos{4, 5, 6};
    p.ridingEntityId = 12;
    p.yaw = 90;
    p.lyingOffsetX = 1.8f;
    p.inventory[3] = ItemStack::of(1, 5);
    resetPlayerForRespawn(p, {10, 70, 10});
    EXPECT_EQ(p.base.entityId, 9u);
    EXPECT_EQ(p.base.pos, (Vec3{10, 70, 10}));
    // The previous position moves too, so no step from the old place to the new one remains.
    EXPECT_EQ(p.base.prevPos, (Vec3{10, 70, 10}));
    EXPECT_EQ(p.base.motion, (Vec3{}));
    EXPECT_DOUBLE_EQ(p.base.width, kPlayerWidth);
    EXPECT_DOUBLE_EQ(p.base.stepHeight, kPlayerStepHeight);
    EXPECT_EQ(p.health, kPlayerMaxHealth);
    EXPECT_EQ(p.air, kFullAir);
    EXPECT_EQ(p.fire, 0);
    EXPECT_EQ(p.deathTime, 0);
    EXPECT_FALSE(p.sleeping || p.wakeRequested);
    EXPECT_EQ(p.sleepTimer, 0);
    EXPECT_EQ(p.bedPosition, std::nullopt);
    EXPECT_FLOAT_EQ(p.lyingOffsetX, 0);
    EXPECT_EQ(p.spawnPoint, (BlockPos{4, 5, 6}));
    EXPECT_EQ(p.ridingEntityId, 12u);
    EXPECT_FLOAT_EQ(p.yaw, 90);
    EXPECT_EQ(p.inventory[3], ItemStack::of(1, 5));
}

} // namespace
} // namespace quarrow
