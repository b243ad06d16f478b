#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/blocks/inventory.h"
#include "core/entity/entity_store.h"
#include "core/player/player_entity.h"
#include "core/random.h"

namespace quarrow {
namespace {

constexpr uint16_t kCobble = 4, kDirt = 3, kStone = 1;
constexpr uint16_t kIronHelmet = 306, kDiamondSword = 276, kSnowball = 332;

ItemStack stack(uint16_t id, int count, uint16_t damage = 0) {
    return ItemStack::of(id, static_cast<uint8_t>(count), damage);
}

TEST(StackRules, LimitsAndSameness) {
    EXPECT_EQ(maxStackOf(stack(kDirt, 1)), 64);
    EXPECT_EQ(maxStackOf(stack(kIronHelmet, 1)), 1);
    EXPECT_EQ(maxStackOf(stack(kSnowball, 1)), 16);
    EXPECT_TRUE(sameItem(stack(35, 1, 4), stack(35, 9, 4)));
    EXPECT_FALSE(sameItem(stack(35, 1, 4), stack(35, 1, 5))); // wool colours differ
    EXPECT_FALSE(sameItem(stack(kDirt, 1), stack(kStone, 1)));
    ItemStack odd = stack(kDirt, 1);
    odd.id = 256 + kDirt; // a block stack compares on its low byte
    odd.isItem = false;
    EXPECT_TRUE(sameItem(odd, stack(kDirt, 1)));
}

TEST(AddToPlayerInventory, TopsUpMatchingStacksBeforeEmptySlots) {
    struct Case {
        int adding;
        int leftover;
        std::vector<std::pair<int, int>> slots; // slot, count of cobblestone afterwards
    };
    const Case cases[] = {
        {10, 0, {{3, 64}, {0, 6}}},
        {70, 0, {{3, 64}, {0, 64}, {1, 2}}},
        {0, 0, {{3, 60}}},
    };
    for (const Case& c : cases) {
        PlayerEntity p;
        p.inventory[3] = stack(kCobble, 60);
        EXPECT_EQ(addToPlayerInventory(p.inventory, stack(kCobble, c.adding)), c.leftover);
        int total = 0;
        for (auto [slot, count] : c.slots) {
            EXPECT_EQ(p.inventory[static_cast<size_t>(slot)], stack(kCobble, count)) << c.adding << " slot " << slot;
            total += count;
        }
        int inInventory = 0;
        for (const ItemStack& s : p.inventory) inInventory += s.count;
        EXPECT_EQ(inInventory, total);
    }
}

TEST(AddToPlayerInventory, FullInventoryReturnsTheRestAndIgnoresArmour) {
    PlayerEntity p;
    for (int i = 0; i < kInventorySlots; ++i) p.inventory[static_cast<size_t>(i)] = stack(kStone, 64);
    p.inventory[20] = stack(kCobble, 62);
    EXPECT_EQ(addToPlayerInventory(p.inventory, stack(kCobble, 5)), 3);
    EXPECT_EQ(p.inventory[20].count, 64);
    EXPECT_FALSE(p.inventory[kInventorySlots].present); // armour slots are never filled
    // Unstackable items take one empty slot each.
    PlayerEntity q;
    q.inventory[0] = stack(kIronHelmet, 1);
    EXPECT_EQ(addToPlayerInventory(q.inventory, stack(kIronHelmet, 1)), 0);
    EXPECT_EQ(q.inventory[1], stack(kIronHelmet, 1));
}

TEST(MergeIntoSlots, FillsMatchingThenFirstEmpty) {
    std::array<ItemStack, 4> d{stack(kDirt, 60), ItemStack{}, stack(kDirt, 50), ItemStack{}};
    std::vector<ItemStack*> dest{&d[0], &d[1], &d[2], &d[3]};
    ItemStack s = stack(kDirt, 30);
    mergeIntoSlots(dest, s);
    EXPECT_EQ(d[0].count, 64);
    EXPECT_EQ(d[2].count, 64);
    EXPECT_EQ(d[1], stack(kDirt, 12)); // the rest goes into the first empty slot
    EXPECT_FALSE(d[3].present);
    EXPECT_FALSE(s.present);
}

TEST(MergeIntoSlots, UnstackableSkipsMatchingAndWhatDoesNotFitStays) {
    std::array<ItemStack, 2> d{stack(kDiamondSword, 1), stack(kStone, 64)};
    std::vector<ItemStack*> dest{&d[0], &d[1]};
    ItemStack s = stack(kDiamondSword, 1);
    mergeIntoSlots(dest, s);
    EXPECT_EQ(s, stack(kDiamondSword, 1)); // nowhere to go
    EXPECT_EQ(d[0], stack(kDiamondSword, 1));
    ItemStack t = stack(kStone, 5);
    mergeIntoSlots(dest, t);
    EXPECT_EQ(t, stack(kStone, 5)); // the full stack of stone takes nothing
}

TEST(DropPlayerItem, ThrowsTheWholeStackFromTheEye) {
    EntityStore store;
    PlayerEntity p;
    p.pos = {10, 64, -3};
    GameRandom r(1);
    ASSERT_TRUE(dropPlayerItem(store, p, stack(kCobble, 17), r).has_value());
    ASSERT_EQ(store.items.size(), 1u);
    const ItemEntity& item = store.items[0];
    EXPECT_EQ(item.stack, stack(kCobble, 17));
    EXPECT_EQ(item.pickupDelay, 40);
    EXPECT_DOUBLE_EQ(item.base.pos.y, 64 + 1.62 - 0.18);
    EXPECT_GT(item.base.motion.z, 0.25); // yaw 0 looks toward +z
}

} // namespace
} // namespace quarrow
