/*
 * Checks what using the held item in the air does to the player, the statistics and the world's
 * entity lists. Each test builds a fixture with its own small world and one player, puts a stack
 * in the selected slot, makes the call and reads the results from that shared state. The fishing
 * rod has a separate call used in two steps: the first casts a hook, the second reels it in, and
 * some tests change the hook in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/entity/fishing_hooks.h"
#include "core/entity/projectiles.h"
#include "core/living_world.h"
#include "core/player/air_use.h"
#include "core/player/stats.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/item_ids.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// The world comes first because the player is created in it, standing at y 64 on top of the floor.
// The statistics start empty, so a count found later comes from the calls under test.
struct Hands {
    LivingWorld w;
    std::shared_ptr<PlayerEntity> player = w.addPlayerAt({0.5, kFloorY + 1, 0.5});
    StatMap stats;
    void hold(ItemStack stack) { player->inventory[player->selectedSlot] = stack; }
    Result<void> use() { return useItemInAir(w.world, *player, stats); }
    int32_t used(uint16_t id) const { return stats.find(StatKey::used({id, true})).value_or(0); }
};

// Eating shields the player as a hit would, without showing a hit.
TEST(AirUse, EatingHealsUpToFullAndUsesTheFoodEvenAtFullHealth) {
    Hands h;
    // Bread restores 5: 14 becomes 19, the second loaf would give 24 but stops at 20, and the
    // third goes with nothing left to heal.
    h.player->health = 14;
    h.hold(ItemStack::of(item::kBread, 3));
    ASSERT_TRUE(h.use());
    EXPECT_EQ(h.player->health, 19);
    EXPECT_EQ(h.player->hurtResistance, kEatingResistance);
    EXPECT_EQ(h.player->hurtTime, 0);
    EXPECT_EQ(h.player->heldStack().count, 2);
    ASSERT_TRUE(h.use());
    EXPECT_EQ(h.player->health, 20);
    ASSERT_TRUE(h.use());
    EXPECT_FALSE(h.player->heldStack().present) << "the last loaf is eaten at full health too";
    EXPECT_TRUE(h.stats.values.empty()) << "eating counts no statistic";
}

TEST(AirUse, MushroomStewLeavesOneBowl) {
    Hands h;
    // The stew restores 10, and the bowl takes the place of the single stew in the same slot.
    h.player->health = 5;
    h.hold(ItemStack::of(item::kMushroomStew, 1));
    ASSERT_TRUE(h.use());
    EXPECT_EQ(h.player->health, 15);
    EXPECT_EQ(h.player->heldStack(), ItemStack::of(item::kBowl, 1));
}

TEST(AirUse, TheBowShootsTheFirstArrowsOfTheStorageSlots) {
    Hands h;
    h.hold(ItemStack::of(item::kBow, 1));
    h.player->inventory[kInventorySlots] = ItemStack::of(item::kArrow, 5); // an armour slot does not count
    // Having no arrow to shoot is not an error: the call succeeds but counts no use of the bow.
    ASSERT_TRUE(h.use());
    EXPECT_TRUE(h.w.world.entities.arrows.empty());
    EXPECT_EQ(h.used(item::kBow), 0);

    // Slots are searched from the lowest index, so slot 7 gives up its last arrow and empties
    // while slot 20 stays at 64.
    h.player->inventory[7] = ItemStack::of(item::kArrow, 1);
    h.player->inventory[20] = ItemStack::of(item::kArrow, 64);
    ASSERT_TRUE(h.use());
    EXPECT_FALSE(h.player->inventory[7].present) << "the first stack, though a later one holds more";
    EXPECT_EQ(h.player->inventory[20].count, 64);
    ASSERT_EQ(h.w.world.entities.arrows.size(), 1u);
    const ArrowEntity& a = h.w.world.entities.arrows[0];
    EXPECT_TRUE(a.fromPlayer);
    EXPECT_EQ(a.shooterId, h.player->base.entityId);
    EXPECT_NEAR(a.base.pos.y, kFloorY + 1 + 1.62 + 0.12 - 0.1, 1e-6);
    EXPECT_NEAR(a.base.pos.x, 0.5 - 0.16, 1e-6) << "yaw 0: to the player's left";
    EXPECT_GT(a.base.motion.z, 1.4) << "along the look";
    EXPECT_EQ(h.used(item::kBow), 1);
}

TEST(AirUse, SnowballsAndEggsAreThrownAlongTheLook) {
    for (const uint16_t id : {item::kSnowball, item::kEgg}) {
        Hands h;
        // With this pitch the throwing speed shows up in motion y, where the lower bound of 1.4 is
        // checked.
        h.player->pitch = -90; // straight up
        h.hold(ItemStack::of(id, 2));
        ASSERT_TRUE(h.use());
        ASSERT_EQ(h.w.world.entities.throwables.size(), 1u);
        const ThrowableEntity& t = h.w.world.entities.throwables[0];
        EXPECT_EQ(t.isSnowball, id == item::kSnowball);
        EXPECT_TRUE(t.fromPlayer);
        EXPECT_GT(t.base.motion.y, 1.4);
        EXPECT_EQ(h.player->heldStack().count, 1);
        EXPECT_EQ(h.used(id), 1);
    }
}

TEST(AirUse, BlocksAndOtherItemsDoNothing) {
    Hands h;
    h.hold(ItemStack::of(block::kStone, 5));
    ASSERT_TRUE(h.use());
    h.hold(ItemStack::of(item::kStick, 5));
    ASSERT_TRUE(h.use());
    EXPECT_EQ(h.player->heldStack().count, 5);
    EXPECT_TRUE(h.w.world.entities.throwables.empty());
}

// The same call casts when no hook is out and reels in when one is. Reeling in removes the hook,
// so a reference taken from hook() must not be used after it.
struct Angler : Hands {
    Angler() { hold(ItemStack::of(item::kFishingRod, 1)); }
    Result<void> rod() { return useFishingRod(w.world, *player, stats); }
    FishingHookEntity& hook() { return w.world.entities.fishingHooks.at(0); }
};

TEST(FishingRod, ACastThrowsAHookWithItsIdAndSwingsTheArm) {
    Angler a;
    ASSERT_TRUE(a.rod());
    ASSERT_EQ(a.w.world.entities.fishingHooks.size(), 1u);
    EXPECT_EQ(a.hook().ownerId, a.player->base.entityId);
    EXPECT_NE(a.hook().base.entityId, 0u);
    EXPECT_GT(a.hook().base.motion.z, 0.5);
    EXPECT_TRUE(a.hook().base.makesStepSounds);
    EXPECT_TRUE(a.player->swinging);
    EXPECT_EQ(a.player->swingProgress, -1);
}

TEST(FishingRod, ReelingInWearsTheRodByWhereTheHookIs) {
    struct Case {
        bool inGround;
        int32_t catchable;
        uint16_t wear;
    };
    for (const Case& c : {Case{true, 0, 2}, Case{false, 0, 0}, Case{false, 12, 1}}) {
        Angler a;
        ASSERT_TRUE(a.rod());
        // The hook's state is set by hand between cast and reel instead of ticking the world until
        // a fish bites.
        a.hook().inGround = c.inGround;
        a.hook().ticksCatchable = c.catchable;
        ASSERT_TRUE(a.rod());
        EXPECT_TRUE(a.w.world.entities.fishingHooks.empty());
        EXPECT_EQ(a.player->heldStack().damage, c.wear);
        EXPECT_EQ(a.w.world.entities.items.size(), c.catchable > 0 ? 1u : 0u);
        EXPECT_EQ(a.stats.find(StatKey::general(GeneralStat::FishCaught)).value_or(0), c.catchable > 0 ? 1 : 0);
    }
}

// The catch skips the two draws a dropped item spends on its scatter, then
// takes its bob phase; it flies toward the player and may be taken at once.
TEST(FishingRod, ACatchFliesToThePlayer) {
    Angler a;
    ASSERT_TRUE(a.rod());
    FishingHookEntity& hook = a.hook();
    hook.base.pos = {0.5, kFloorY + 1, 8.5};
    hook.ticksCatchable = 5;
    // The copy is taken right before the reel so that it starts from the same state and predicts
    // the same draws.
    GameRandom copy = a.w.world.random;
    copy.nextFloat();
    copy.nextFloat();
    const auto bob = static_cast<float>(copy.nextDouble() * 2.0 * std::numbers::pi);
    ASSERT_TRUE(a.rod());
    ASSERT_EQ(a.w.world.entities.items.size(), 1u);
    const ItemEntity& fish = a.w.world.entities.items[0];
    EXPECT_EQ(fish.stack, ItemStack::of(item::kRawFish, 1));
    EXPECT_EQ(fish.bobPhase, bob);
    EXPECT_EQ(fish.pickupDelay, 0);
    EXPECT_EQ(fish.base.pos, (Vec3{0.5, kFloorY + 1, 8.5}));
    // From z 8.5 to the player's 0.5 is -8, a tenth of which is -0.8. Both are at y 64, so motion
    // y is just the lift that grows with the distance, about 0.226.
    EXPECT_NEAR(fish.base.motion.z, -0.8, 1e-12);
    EXPECT_NEAR(fish.base.motion.y, std::sqrt(8.0) * 0.08, 1e-12);
}

} // namespace
} // namespace quarrow
