/*
 * Exercises dropped items end to end: ageing, falling, pickup, lava, despawn and the spawn helpers
 * for block drops and ejected records. The tick tests build a fresh LivingWorld, place players and
 * blocks, push items straight into the entity store and advance it through tick(). Results are
 * read back from the store, from the player's inventory and from the count of sounds played.
 * Ticking needs a player in the world, so tests that are not about pickup park one at 12.5, 12.5,
 * out of reach of the item.
 */
#include <gtest/gtest.h>

#include "core/entity/dropped_items.h"
#include "core/entity/item_drops.h"
#include "core/living_world.h"
#include "core/records/player_entity.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// Use the returned reference only until the item list changes: adding another item or a tick that
// removes this one can leave it dangling.
ItemEntity& dropAt(LivingWorld& w, Vec3 pos, ItemStack stack, uint16_t pickupDelay) {
    w.world.entities.items.push_back(newItemEntity(pos, stack, {}, 0, pickupDelay));
    return w.world.entities.items.back();
}

Result<void> tick(LivingWorld& w) { return tickItemEntities(w.world, w.world.playerEntities, w.random); }

TEST(DroppedItems, WithoutPlayersNothingMoves) {
    LivingWorld w;
    // The item hangs in mid-air at y 70, so a tick that did process it would show up as a fall as
    // well as in its age.
    dropAt(w, {0.5, 70, 0.5}, ItemStack::of(3, 1), 10);
    ASSERT_TRUE(tick(w));
    const ItemEntity& item = w.world.entities.items[0];
    EXPECT_EQ(item.age, 0);
    EXPECT_EQ(item.base.pos.y, 70);
    EXPECT_EQ(item.base.motion, (Vec3{}));
}

TEST(DroppedItems, PickupWaitsForTheDelay) {
    for (uint16_t delay : {uint16_t{10}, uint16_t{40}}) {
        LivingWorld w;
        auto player = w.addPlayerAt({0.5, 64, 0.5});
        dropAt(w, {0.5, 64, 0.5}, ItemStack::of(3, 1), delay);
        int taken = 0;
        // The bound of 50 lies above the longest delay, 40. If the item is not collected, taken
        // stays 0 and the comparison below fails instead of looping on.
        for (int t = 1; t <= 50 && taken == 0; ++t) {
            ASSERT_TRUE(tick(w));
            if (w.world.entities.items.empty()) taken = t;
        }
        // The delay is used up within the tick that collects: with a delay of 10 the item goes in
        // tick 10, not tick 11.
        EXPECT_EQ(taken, delay);
        EXPECT_EQ(player->inventory[0], ItemStack::of(3, 1));
        ASSERT_EQ(w.world.entities.pickupEvents.size(), 1u);
        EXPECT_EQ(w.world.entities.pickupEvents[0].collectorId, player->base.entityId);
        EXPECT_EQ(w.world.entities.pickupEffects.size(), 1u);
        EXPECT_EQ(w.count("random.pop"), 1u);
    }
}

TEST(DroppedItems, APartlyTakenStackStaysWithTheRest) {
    LivingWorld w;
    auto player = w.addPlayerAt({0.5, 64, 0.5});
    // Slots from 1 up are filled with full stacks of another item, which leaves slot 0 as the one
    // place for the drop. Of the 70 offered it takes 64, so 6 stay on the ground.
    for (int slot = 1; slot < kInventorySlots; ++slot) player->inventory[slot] = ItemStack::of(1, 64);
    ItemStack seventy = ItemStack::of(3, 70);
    dropAt(w, {0.5, 64, 0.5}, seventy, 0);
    ASSERT_TRUE(tick(w));
    ASSERT_EQ(w.world.entities.items.size(), 1u);
    EXPECT_EQ(w.world.entities.items[0].stack.count, 6);
    EXPECT_EQ(player->inventory[0], ItemStack::of(3, 64));
    // A partial take already gives the effect and the sound, but the pickup event is recorded only
    // when the whole stack has gone.
    EXPECT_EQ(w.world.entities.pickupEffects.size(), 1u);
    EXPECT_TRUE(w.world.entities.pickupEvents.empty());

    player->inventory[0] = ItemStack::of(1, 64); // now full: nothing changes, nothing sounds
    ASSERT_TRUE(tick(w));
    EXPECT_EQ(w.world.entities.items[0].stack.count, 6);
    // The count is cumulative, so 1 is the pop from the first tick and the second tick added none.
    EXPECT_EQ(w.count("random.pop"), 1u);
}

TEST(DroppedItems, OneUpdateATickWhateverTheNumberOfPlayersAndEachMayTakeIt) {
    LivingWorld w;
    // The far player is added first on purpose: the near one must get its turn although an earlier
    // player in the list could not take the item.
    auto far = w.addPlayerAt({12.5, 64, 12.5});
    auto near = w.addPlayerAt({0.5, 64, 0.5});
    // The delay of 2 keeps the item through the first tick, so its state after exactly one update
    // can be read before the second tick removes it.
    dropAt(w, {0.5, 65, 0.5}, ItemStack::of(17, 1), 2);
    ASSERT_TRUE(tick(w));
    ASSERT_EQ(w.world.entities.items.size(), 1u);
    EXPECT_EQ(w.world.entities.items[0].age, 1);
    // Gravity is applied before drag: (0 - 0.04) * 0.98 is about -0.0392. The drag factor is a
    // float widened to double, so a plain 0.98 would not be the same value.
    EXPECT_DOUBLE_EQ(w.world.entities.items[0].base.motion.y, -0.04 * static_cast<double>(0.98f));
    ASSERT_TRUE(tick(w));
    EXPECT_TRUE(w.world.entities.items.empty()) << "the second player in the list took it";
    EXPECT_EQ(near->pendingAchievements, kPendingMineWood);
    EXPECT_EQ(far->pendingAchievements, 0);
}

TEST(DroppedItems, AnItemInLavaIsGoneWithinOneTick) {
    LivingWorld w;
    w.addPlayerAt({12.5, 64, 12.5});
    w.put({0, 64, 0}, block::kStillLava);
    // At 64.2 the item sits deep in the lava block. The lava test that follows differs in height
    // alone, with 64.8.
    dropAt(w, {0.5, 64.2, 0.5}, ItemStack::of(3, 1), 10);
    ASSERT_TRUE(tick(w));
    EXPECT_TRUE(w.world.entities.items.empty());
}

TEST(DroppedItems, AnItemJustAboveLavaIsThrownUpWithAFizz) {
    LivingWorld w;
    w.addPlayerAt({12.5, 64, 12.5});
    w.put({0, 64, 0}, block::kStillLava);
    ItemEntity& item = dropAt(w, {0.5, 64.8, 0.5}, ItemStack::of(3, 1), 10);
    ASSERT_TRUE(tick(w));
    EXPECT_EQ(w.count("random.fizz"), 1u);
    EXPECT_GT(item.base.motion.y, 0.0);
}

TEST(DroppedItems, AnItemDespawnsAtAge6000) {
    LivingWorld w;
    w.addPlayerAt({12.5, 64, 12.5});
    ItemEntity& item = dropAt(w, {0.5, 64, 0.5}, ItemStack::of(3, 1), 10);
    // Starting at 5998 avoids thousands of ticks: the first tick brings the age to 5999 and keeps
    // the item, the second reaches 6000 and removes it.
    item.age = 5998;
    ASSERT_TRUE(tick(w));
    EXPECT_EQ(w.world.entities.items.size(), 1u);
    ASSERT_TRUE(tick(w));
    EXPECT_TRUE(w.world.entities.items.empty());
}

TEST(DroppedItems, IceLetsAnItemSlideFurtherThanStone) {
    // Index 0 holds the distance on the ordinary floor, index 1 the distance on ice.
    double slid[2];
    for (int ice = 0; ice < 2; ++ice) {
        LivingWorld w;
        w.addPlayerAt({12.5, 64, 12.5});
        if (ice) w.fill({-4, kFloorY, -4}, {8, kFloorY, 4}, block::kIce);
        ItemEntity& item = dropAt(w, {0.5, 64, 0.5}, ItemStack::of(3, 1), 10);
        // The item starts as already resting, with a sideways push of 0.3, so the runs differ in
        // the floor beneath it and not in how it lands.
        item.base.onGround = true;
        item.base.motion.x = 0.3;
        for (int t = 0; t < 20; ++t) ASSERT_TRUE(tick(w));
        slid[ice] = item.base.pos.x - 0.5;
    }
    EXPECT_GT(slid[1], slid[0] * 2);
}

TEST(ItemDrops, BlockDropsAndEjectedRecordsDrawTheSameWaysAndRecordsStartHigher) {
    // Two separate worlds with equal random states let both helpers consume the same draws, which
    // is why x can be compared exactly below.
    LivingWorld a, b;
    const BlockPos p{3, 64, -2};
    ASSERT_TRUE(dropBlockItem(a.world.entities, p, ItemStack::of(3, 1), a.random));
    ASSERT_TRUE(ejectRecordItem(b.world.entities, p, ItemStack::of(2256, 1), b.random));
    const ItemEntity& block = a.world.entities.items[0];
    const ItemEntity& record = b.world.entities.items[0];
    EXPECT_NEAR(record.base.pos.y - block.base.pos.y, 0.51, 1e-12);
    EXPECT_EQ(record.base.pos.x, block.base.pos.x);
    EXPECT_EQ(block.pickupDelay, 10);
    EXPECT_EQ(block.fireTicks, 0) << "a new item is not burning";
    EXPECT_EQ(block.health, 5);
    EXPECT_EQ(block.base.width, 0.25);
    // The sideways offset runs from 0.15 up to but not including 0.85, so for x = 3 the item
    // appears in 3.15 to 3.85, inside the broken block's space.
    EXPECT_GE(block.base.pos.x, p.x + 0.15);
    EXPECT_LT(block.base.pos.x, p.x + 0.85);
}

} // namespace
} // namespace quarrow
