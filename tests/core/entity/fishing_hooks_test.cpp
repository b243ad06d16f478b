/*
 * Checks how a fishing hook floats, bites, rests on land and disappears with its owner. Pond
 * supplies the water, an angler and a cast() that ties a hook to that angler; its tick() advances
 * the hooks with the world's own random generator. Because a hook without a usable owner is
 * removed, the tests set ownerId before the first tick. The bite test copies the generator
 * beforehand and replays its draws to know the expected tick.
 */
#include <gtest/gtest.h>

#include "core/entity/fishing_hooks.h"
#include "core/living_world.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// A pond of still water two deep under the floor's level, and an angler on its bank.
struct Pond {
    LivingWorld w;
    std::shared_ptr<PlayerEntity> angler;
    Pond() {
        // The stone goes in one layer below the two of water, giving the pond a bottom. The upper
        // water layer is level with the floor, so the surface is at kFloorY + 1.
        w.fill({0, kFloorY - 2, 0}, {7, kFloorY - 2, 7}, block::kStone);
        w.fill({0, kFloorY - 1, 0}, {7, kFloorY, 7}, block::kStillWater);
        angler = w.addPlayerAt({-2.5, kFloorY + 1, 3.5});
    }
    // The reference is into the hook list and should not be kept once another hook is cast or a
    // tick removes one.
    FishingHookEntity& cast(Vec3 pos) {
        FishingHookEntity hook;
        hook.base = newEntityBase(pos, kHookSize, kHookSize, 0, StepSounds::Yes);
        // The owner is looked up by entity id, so a hook left without this would count as
        // ownerless and vanish on the first tick.
        hook.ownerId = angler->base.entityId;
        w.world.entities.fishingHooks.push_back(hook);
        return w.world.entities.fishingHooks.back();
    }
    Result<void> tick() { return tickFishingHooks(w.world, w.world.playerEntities, w.random); }
};

// A floating hook waiting for a bite draws only its one-in-500 chance each
// tick, so a copy of the random tells the tick of the bite and its length.
TEST(FishingHooks, ABiteComesOnTheTickTheDrawsSay) {
    Pond p;
    p.cast({3.5, kFloorY + 0.8, 3.5});
    // The copy has to be taken before the first tick, while both generators are in the same state.
    // Advancing the copy leaves the world's own draws untouched.
    GameRandom copy = p.w.random;
    int biteTick = 1;
    while (copy.nextInt(kBiteChance) != 0) ++biteTick;
    // The length is the draw right after the successful one and lies between 10 and 39 ticks.
    const int32_t biteLength = copy.nextInt(30) + 10;
    for (int t = 1; t < biteTick; ++t) {
        ASSERT_TRUE(p.tick());
        ASSERT_EQ(p.w.world.entities.fishingHooks.size(), 1u);
        ASSERT_EQ(p.w.world.entities.fishingHooks[0].ticksCatchable, 0) << "tick " << t;
    }
    ASSERT_TRUE(p.tick());
    const FishingHookEntity& hook = p.w.world.entities.fishingHooks[0];
    EXPECT_EQ(hook.ticksCatchable, biteLength);
    EXPECT_EQ(p.w.count("random.splash"), 1u);
    EXPECT_EQ(p.w.world.entities.particles.size(), 6u);
    // Running exactly biteLength more ticks brings the counter from its start value down to 0.
    for (int t = 1; t <= biteLength; ++t) ASSERT_TRUE(p.tick());
    EXPECT_EQ(p.w.world.entities.fishingHooks[0].ticksCatchable, 0) << "the bite counts down while the hook floats";
}

TEST(FishingHooks, AHookFloatsWithAboutHalfItsHeightUnderTheSurface) {
    Pond p;
    // The hook is dropped from half a block above the surface, so it has to fall in and bob; 200
    // ticks give it time to settle.
    p.cast({3.5, kFloorY + 1.5, 3.5});
    for (int t = 0; t < 200; ++t) ASSERT_TRUE(p.tick());
    const FishingHookEntity& hook = p.w.world.entities.fishingHooks[0];
    EXPECT_FALSE(hook.inGround);
    const double surface = kFloorY + 1; // a still source fills its block
    // Together the two bounds say that the hook's box straddles the surface, with its bottom below
    // and its top above.
    EXPECT_GT(hook.base.pos.y + kHookSize, surface);
    EXPECT_LT(hook.base.pos.y, surface);
}

TEST(FishingHooks, AHookOnLandRestsAndNeverBites) {
    LivingWorld w;
    auto angler = w.addPlayerAt({0.5, kFloorY + 1, 0.5});
    FishingHookEntity hook;
    // The hook starts half a block above solid floor with no water near, so it falls a short way
    // and sticks.
    hook.base = newEntityBase({4.5, kFloorY + 1.5, 4.5}, kHookSize, kHookSize, 0, StepSounds::Yes);
    hook.ownerId = angler->base.entityId;
    w.world.entities.fishingHooks.push_back(hook);
    for (int t = 0; t < 600; ++t) ASSERT_TRUE(tickFishingHooks(w.world, w.world.playerEntities, w.random));
    const FishingHookEntity& h = w.world.entities.fishingHooks[0];
    EXPECT_TRUE(h.inGround);
    // The recorded tile is the floor block under the hook, found from its x and z of 4.5 and the
    // level it came to rest on.
    EXPECT_EQ(h.tile, (BlockPos{4, kFloorY, 4}));
    EXPECT_EQ(h.ticksCatchable, 0);
    EXPECT_EQ(w.count("random.splash"), 0u);
}

TEST(FishingHooks, AHookWhoseOwnerIsGoneOrFarIsRemovedAtOnce) {
    for (const double away : {32.0, 33.0}) {
        Pond p;
        p.cast({3.5, kFloorY + 0.8, 3.5});
        // The angler shares the hook's y and z, so the distance is exactly the tested value. At 32
        // the line still holds, since the limit is inclusive; at 33 the hook goes.
        p.angler->base.pos = {3.5 + away, kFloorY + 0.8, 3.5};
        ASSERT_TRUE(p.tick());
        EXPECT_EQ(p.w.world.entities.fishingHooks.size(), away <= kMaxLineLength ? 1u : 0u) << away;
    }
    Pond p;
    p.cast({3.5, kFloorY + 0.8, 3.5});
    // An owner with no health left counts as gone, even though the record is still in the player
    // list and within reach.
    p.angler->health = 0;
    ASSERT_TRUE(p.tick());
    EXPECT_TRUE(p.w.world.entities.fishingHooks.empty());
}

} // namespace
} // namespace quarrow
