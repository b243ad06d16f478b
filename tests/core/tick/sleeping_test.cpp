#include "core/tick/sleeping.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/entity/bed_rest.h"
#include "core/living_world.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/tick/world_tick.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// Players in beds on the stone floor, each bed facing 0 with its head one
// block +z of its foot; the first bed's head at (0, 64, 1), the next 4 blocks
// further along x.
struct Bedroom {
    LivingWorld w;
    std::vector<std::shared_ptr<PlayerEntity>> players;

    explicit Bedroom(int sleepers, uint8_t difficulty = 0) {
        w.world.difficulty = difficulty;
        w.world.raining = w.world.thundering = true;
        w.world.rainTimer = w.world.thunderTimer = 5000;
        for (int i = 0; i < sleepers; ++i) {
            const BlockPos head{4 * i, kFloorY + 1, 1};
            w.put(head.offset(0, 0, -1), block::kBed, 0);
            w.put(head, block::kBed, kBedHead | kBedOccupied);
            auto p = w.addPlayerAt({head.x + 0.5, kFloorY + 1.0, 3.5});
            placeInBed(*p, w.world, head);
            p->sleepTimer = kSleptLongEnough;
            players.push_back(p);
        }
    }
};

TEST(NightSkip, TheTimeJumpsToTheNextMorningAndTheSleepersWakeWithTheirBedsAsSpawn) {
    struct Case {
        int64_t before, after;
    };
    for (const Case c : {Case{30000, 48000}, Case{48000, 72000}, Case{0, 24000}, Case{23999, 24000}}) {
        Bedroom b(2);
        b.w.world.time = c.before;
        ASSERT_TRUE(skipNightWhenAllSleep(b.w.world));
        EXPECT_EQ(b.w.world.time, c.after) << c.before;
        for (const auto& p : b.players) {
            EXPECT_FALSE(p->sleeping);
            EXPECT_EQ(p->sleepTimer, 100);
            EXPECT_EQ(p->spawnPoint, p->bedPosition);
            EXPECT_DOUBLE_EQ(p->base.height, kPlayerHeight);
            EXPECT_EQ(blockMetadataAt(b.w.world, *p->bedPosition), kBedHead) << "no longer occupied";
        }
        EXPECT_FALSE(b.w.world.raining || b.w.world.thundering);
        EXPECT_EQ(b.w.world.rainTimer, 0);
        EXPECT_EQ(b.w.world.thunderTimer, 0);
    }
}

TEST(NightSkip, RunsInTheWorldTickAfterTheMobs) {
    Bedroom b(1);
    b.w.world.time = 30000;
    ASSERT_TRUE(tickWorld(b.w.world));
    EXPECT_EQ(b.w.world.time, 48001) << "the time step still counts the tick";
    EXPECT_FALSE(b.players[0]->sleeping);
}

TEST(NightSkip, OnePlayerAwakeOrNotAsleepLongEnoughBlocksItForAll) {
    struct Case {
        const char* name;
        void (*change)(PlayerEntity&);
    };
    const Case cases[] = {
        {"awake", [](PlayerEntity& p) { p.sleeping = false; }},
        {"asleep 99 ticks", [](PlayerEntity& p) { p.sleepTimer = 99; }},
    };
    for (const Case& c : cases) {
        Bedroom b(2);
        b.w.world.time = 30000;
        c.change(*b.players[1]);
        ASSERT_TRUE(skipNightWhenAllSleep(b.w.world));
        EXPECT_EQ(b.w.world.time, 30000) << c.name;
        EXPECT_TRUE(b.players[0]->sleeping) << c.name;
        EXPECT_TRUE(b.w.world.raining) << c.name;
    }
}

// On an open floor by night a monster finds a way to a sleeper within its
// tries: it appears, wakes that sleeper at once and the night goes on.
TEST(NightSkip, AMonsterPlacedBesideASleeperCancelsTheSkip) {
    Bedroom b(1, 2);
    b.w.world.time = 30000;
    const EntityId nextId = b.w.world.entities.nextEntityId;
    ASSERT_TRUE(skipNightWhenAllSleep(b.w.world));
    ASSERT_FALSE(b.w.world.entities.mobs.empty());
    const MobEntry& entry = b.w.world.entities.mobs.front();
    const MobKind kind = entry.kind();
    EXPECT_TRUE(kind == MobKind::Spider || kind == MobKind::Zombie || kind == MobKind::Skeleton);
    const MobBase& mob = *entry.mob;
    EXPECT_EQ(mob.base.entityId, nextId);
    EXPECT_EQ(b.w.world.time, 30000);
    const PlayerEntity& p = *b.players[0];
    EXPECT_FALSE(p.sleeping);
    EXPECT_EQ(p.sleepTimer, 0) << "woken at once";
    EXPECT_EQ(p.spawnPoint, std::nullopt) << "a monster's wake sets no spawn";
    EXPECT_TRUE(b.w.world.raining);
}

// The second sleeper lies walled in, where no monster can reach it: the
// first one's monster cancels the skip for both, and the second sleeps on.
TEST(NightSkip, AMonsterBesideOneOfTwoSleepersLeavesTheOtherAsleep) {
    Bedroom b(2, 2);
    b.w.world.time = 30000;
    const BlockPos walled = *b.players[1]->bedPosition;
    b.w.fill(walled.offset(-2, 0, -3), walled.offset(2, 3, 2), block::kStone);
    b.w.put(walled.offset(0, 0, -1), block::kBed, 0);
    b.w.put(walled, block::kBed, kBedHead | kBedOccupied);
    ASSERT_TRUE(skipNightWhenAllSleep(b.w.world));
    EXPECT_EQ(b.w.world.entities.mobs.size(), 1u);
    EXPECT_FALSE(b.players[0]->sleeping);
    EXPECT_TRUE(b.players[1]->sleeping);
    EXPECT_EQ(b.w.world.time, 30000);
}

} // namespace
} // namespace quarrow
