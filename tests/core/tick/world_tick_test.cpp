/*
 * Runs whole world ticks on small hand-built worlds and checks what each leaves behind: clock and
 * tick count, sky darkening, entity ids, player views and portal flags. Each test builds a
 * TickWorld, sets up the state it cares about, calls tickWorld and reads the world back. The tick
 * does nothing until a player has been added, so tests that expect an effect call addPlayer first.
 * Render work is seen only through the world's hook, which the fixture counts and one test
 * replaces with a failing one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/records/entity_records.h"
#include "core/registry/block_ids.h"
#include "core/tick/world_tick.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// The player is created but not added, so a test can place it first or leave the world empty. The
// hook captures this, so a TickWorld must stay where it was built: in a copy, the hook would still
// count into the first object.
struct TickWorld {
    World world;
    std::shared_ptr<PlayerEntity> player = std::make_shared<PlayerEntity>();
    int allChanged = 0;
    TickWorld() {
        resetWorld(world);
        world.renderHook.allChanged = [this]() -> Result<void> {
            ++allChanged;
            return kOk;
        };
        player->base.pos = {0.5, 64, 0.5};
    }
};

TEST(WorldTick, WithoutPlayersNothingChanges) {
    TickWorld t;
    t.world.time = 500;
    // An entry with id 0 shows that the id step at the end of the tick is skipped too.
    t.world.entities.items.push_back({});
    ASSERT_TRUE(tickWorld(t.world));
    EXPECT_EQ(t.world.tickCount, 0u);
    EXPECT_EQ(t.world.time, 500);
    EXPECT_EQ(t.world.entities.items[0].base.entityId, 0u);
    EXPECT_EQ(t.allChanged, 0);
}

TEST(WorldTick, TimeGrowsByOneAndTheCountWithIt) {
    TickWorld t;
    addPlayer(t.world, t.player);
    // Starting one short of 24000 shows that the time runs on through 24000 to 24002 and does not
    // wrap with the day.
    t.world.time = 23999;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(tickWorld(t.world));
        EXPECT_EQ(t.world.tickCount, static_cast<uint64_t>(i));
        EXPECT_EQ(t.world.time, 23999 + i);
    }
}

TEST(WorldTick, CelestialAngleAtNoonAndMidnight) {
    EXPECT_EQ(celestialAngle(6000, 0), 0.0f);
    EXPECT_FLOAT_EQ(celestialAngle(18000, 0), 0.5f);
    EXPECT_FLOAT_EQ(celestialAngle(6000 + 24000 * 7, 0), 0.0f);
    // -6000 wraps to 18000, which is midnight.
    EXPECT_FLOAT_EQ(celestialAngle(-6000, 0), 0.5f); // time before zero counts from the day's start
    EXPECT_GT(celestialAngle(6000, 0.5f), 0.0f);
}

TEST(WorldTick, SkyDarkeningByTimeOfDayAndRain) {
    EXPECT_EQ(skyDarkeningAt(6000, 0, 0), 0);   // noon
    EXPECT_EQ(skyDarkeningAt(6000, 1, 0), 3);   // noon in full rain: (1 - 11/16) * 11
    EXPECT_EQ(skyDarkeningAt(18000, 0, 0), 11); // midnight
    EXPECT_EQ(skyDarkeningAt(-18000, 0, 0), 0); // negative times wrap like any other
    EXPECT_EQ(skyDarkeningAt(6000, 1, 1), 5);   // thunder darkens further

    TickWorld t;
    addPlayer(t.world, t.player);
    t.world.time = 5999;
    t.world.rainStrength = t.world.previousRainStrength = 1;
    ASSERT_TRUE(tickWorld(t.world));
    EXPECT_EQ(t.world.skyDarkening, 3);
    EXPECT_EQ(t.allChanged, 1);
    // The hook runs when the whole-number level changes, so a second tick that still gives 3
    // leaves the count at 1.
    ASSERT_TRUE(tickWorld(t.world)); // unchanged: no render update
    EXPECT_EQ(t.allChanged, 1);
}

TEST(WorldTick, NewEntitiesTakeIdsAtTheEndOfTheTickInListOrder) {
    TickWorld t;
    EXPECT_EQ(addPlayer(t.world, t.player), 1u); // ids start at 1
    EntityStore& s = t.world.entities;
    GameRandom random(1);
    // Out of the way of the projectiles at the origin, which would hit it,
    // and near enough to the player not to despawn.
    MobHandle pig = createMob(MobKind::Pig, {40, 64, 40}, random);
    // The player holds 1, so the pig gets 2 and the first id left for the tick to give out is 3.
    pig->base.entityId = s.takeEntityId(); // mobs take theirs when added
    s.mobs.push_back({std::move(pig)});
    s.paintings.push_back({});
    FishingHookEntity hook; // a hook lasts while its owner holds the line
    // Needs the player's id, so addPlayer has to come before this.
    hook.ownerId = t.player->base.entityId;
    hook.base.pos = t.player->base.pos;
    s.fishingHooks.push_back(hook);
    s.minecarts.push_back({});
    s.boats.push_back({});
    s.primedTnt.push_back({});
    s.fallingBlocks.push_back({});
    s.throwables.push_back({});
    s.fireballs.push_back({});
    s.arrows.push_back({});
    ArrowEntity kept;
    // A non-zero id is kept and uses up no number: the arrow before it gets 5 and the next list,
    // fireballs, goes on with 6.
    kept.base.entityId = 77;
    s.arrows.push_back(kept);
    s.items.push_back({});
    s.items.push_back({});
    ASSERT_TRUE(tickWorld(t.world));
    ASSERT_EQ(s.mobs.size(), 1u);
    EXPECT_EQ(s.mobs[0].mob->base.entityId, 2u);
    // The lists were filled in the reverse of this order, so the ids follow the fixed order of the
    // lists, not the order of insertion.
    EXPECT_EQ(s.items[0].base.entityId, 3u);
    EXPECT_EQ(s.items[1].base.entityId, 4u);
    EXPECT_EQ(s.arrows[0].base.entityId, 5u);
    EXPECT_EQ(s.arrows[1].base.entityId, 77u);
    EXPECT_EQ(s.fireballs[0].base.entityId, 6u);
    EXPECT_EQ(s.throwables[0].base.entityId, 7u);
    EXPECT_EQ(s.fallingBlocks[0].base.entityId, 8u);
    EXPECT_EQ(s.primedTnt[0].base.entityId, 9u);
    EXPECT_EQ(s.boats[0].base.entityId, 10u);
    EXPECT_EQ(s.minecarts[0].base.entityId, 11u);
    EXPECT_EQ(s.fishingHooks[0].base.entityId, 12u);
    EXPECT_EQ(s.paintings[0].entityId, 13u);
    EXPECT_EQ(s.nextEntityId, 14u);
}

TEST(WorldTick, ViewsFollowThePlayersRecords) {
    TickWorld t;
    addPlayer(t.world, t.player);
    // Changed after addPlayer, so the view can match only if the tick refreshes it; zero health
    // makes it not alive.
    t.player->base.pos = {5, 70, -2};
    t.player->health = 0;
    ASSERT_TRUE(tickWorld(t.world));
    EXPECT_EQ(t.world.playerViews[0].pos, (Vec3{5, 70, -2}));
    EXPECT_FALSE(t.world.playerViews[0].alive);
}

TEST(WorldTick, TouchingAPortalAsksForTravelUnlessJustCrossed) {
    TickWorld t;
    getOrCreateChunk(t.world, 0, 0);
    Chunk* c = getChunk(t.world, 0, 0);
    c->setBlockId(blockIndexOf({0, 64, 0}), block::kPortal);
    addPlayer(t.world, t.player);
    auto away = std::make_shared<PlayerEntity>();
    away->base.pos = {8.5, 64, 8.5};
    // With no cooldown to hold it back, this player stays out of travel only because it touches no
    // portal.
    away->portalCooldown = 0;
    addPlayer(t.world, away);
    t.player->portalCooldown = 3;
    ASSERT_TRUE(tickWorld(t.world));
    EXPECT_EQ(t.player->portalCooldown, 10); // held while it keeps touching
    EXPECT_FALSE(t.player->inPortal);
    t.player->portalCooldown = 0;
    ASSERT_TRUE(tickWorld(t.world));
    EXPECT_TRUE(t.player->inPortal);
    EXPECT_FALSE(away->inPortal);
    t.world.players[0].active = false; // an inactive entry touches nothing
    // Cleared by hand, since the tick before set it; a true afterwards could come only from this
    // tick.
    t.player->inPortal = false;
    ASSERT_TRUE(tickWorld(t.world));
    EXPECT_FALSE(t.player->inPortal);
}

TEST(WorldTick, TimedTickMeasuresEveryStepAndDoesWhatTheTickDoes) {
    TickWorld t;
    addPlayer(t.world, t.player);
    // One slot for each step, sized from the step list so that the two stay matched when steps are
    // added.
    std::vector<std::chrono::nanoseconds> times(worldTickSteps().size());
    ASSERT_TRUE(tickWorldTimed(t.world, times));
    EXPECT_EQ(t.world.tickCount, 1u);
    EXPECT_EQ(t.world.time, 1);
    EXPECT_EQ(worldTickSteps().front().name, "tick count");
    EXPECT_EQ(worldTickSteps().back().name, "time and sky");
}

// Mobs live, dropped items move, queued block drops become items, and
// what the tick makes takes its id at the end of the same tick.
TEST(WorldTick, MobsItemsAndQueuedDropsAllMoveInOneTick) {
    TickWorld t;
    getOrCreateChunk(t.world, 0, 0);
    addPlayer(t.world, t.player);
    EntityStore& s = t.world.entities;
    GameRandom random(1);
    MobHandle pig = createMob(MobKind::Pig, {4.5, 80, 4.5}, random);
    pig->base.entityId = s.takeEntityId();
    // The raw pointer is taken and used before the handle moves into the list.
    auto* pigRecord = static_cast<PigMob*>(pig.get());
    pigRecord->pendingPork = 1;
    s.mobs.push_back({std::move(pig)});
    s.items.push_back(newItemEntity({8.5, 90, 8.5}, ItemStack::of(3, 1), {}, 0, 10));
    t.world.pendingDrops.push_back({{2, 70, 2}, ItemStack::of(4, 1)});
    ASSERT_TRUE(tickWorld(t.world));
    EXPECT_LT(s.items[0].base.pos.y, 90);
    // One item was there already, one comes from pendingDrops and one from the pig's pendingPork.
    ASSERT_EQ(s.items.size(), 3u) << "the queued drop and the pork join the items";
    for (const ItemEntity& item : s.items) EXPECT_NE(item.base.entityId, 0u);
    ASSERT_TRUE(tickWorld(t.world));
    EXPECT_LT(s.mobs[0].mob->base.pos.y, 80) << "the pig falls once gravity has given it speed";
    EXPECT_EQ(s.items[0].age, 2);
}

TEST(WorldTick, ARenderFailureEndsTheTickWithItsError) {
    TickWorld t;
    addPlayer(t.world, t.player);
    // The hook is called only on a change of level, so the time must be one that forces it;
    // otherwise the error would never arise.
    t.world.time = 17999; // the next tick darkens the sky
    t.world.renderHook.allChanged = []() -> Result<void> { return std::unexpected(Error::OutOfMemory); };
    auto r = tickWorld(t.world);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Error::OutOfMemory);
}

} // namespace
} // namespace quarrow
