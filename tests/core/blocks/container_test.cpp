/*
 * Checks how item stacks move between the cursor, the player's inventory and open windows, from
 * the merging rules up to a mouse click at a screen position. The lower tests call the stack
 * functions directly. The click tests go through Fixture, which builds the slot list for the open
 * window and applies one click to an entry of it. Two numberings meet here: a list entry depends
 * on the window, while an inventory slot is fixed, with the hotbar at 0 to 8, storage from 9 and
 * armour from kInventorySlots. The last tests use containerSlotClick, which first turns the mouse
 * position into an entry and also fills in the report for a server.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/blocks/container_click.h"
#include "core/blocks/inventory.h"
#include "core/blocks/tile_entity.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/map_data.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// Counts and ids are passed as plain ints for short test tables. The count is narrowed to 8 bits,
// so it must stay within 0 to 255.
ItemStack stack(uint16_t id, int count, uint16_t damage = 0) {
    return ItemStack::of(id, static_cast<uint8_t>(count), damage);
}

TEST(StackRules, LimitsAndSameness) {
    EXPECT_EQ(maxStackOf(stack(block::kDirt, 1)), 64);
    EXPECT_EQ(maxStackOf(stack(item::kIronHelmet, 1)), 1);
    EXPECT_EQ(maxStackOf(stack(item::kSnowball, 1)), 16);
    // The count plays no part in sameness, but the damage value does, as the next line shows.
    EXPECT_TRUE(sameItem(stack(35, 1, 4), stack(35, 9, 4)));
    EXPECT_FALSE(sameItem(stack(35, 1, 4), stack(35, 1, 5))); // wool colours differ
    EXPECT_FALSE(sameItem(stack(block::kDirt, 1), stack(block::kStone, 1)));
    ItemStack odd = stack(block::kDirt, 1);
    odd.id = 256 + block::kDirt; // a block stack compares on its low byte
    odd.isItem = false;
    EXPECT_TRUE(sameItem(odd, stack(block::kDirt, 1)));
}

// Matching stacks are filled first even when an empty slot comes earlier. Adding 70 to a stack of
// 60 puts 4 into slot 3, then 64 into slot 0 and 2 into slot 1.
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
        p.inventory[3] = stack(block::kCobblestone, 60);
        EXPECT_EQ(addToPlayerInventory(p.inventory, stack(block::kCobblestone, c.adding)), c.leftover);
        int total = 0;
        for (auto [slot, count] : c.slots) {
            EXPECT_EQ(p.inventory[static_cast<size_t>(slot)], stack(block::kCobblestone, count))
                << c.adding << " slot " << slot;
            total += count;
        }
        // Sums every slot, so items that were duplicated or put somewhere the table does not list
        // are caught too.
        int inInventory = 0;
        for (const ItemStack& s : p.inventory) inInventory += s.count;
        EXPECT_EQ(inInventory, total);
    }
}

TEST(AddToPlayerInventory, FullInventoryReturnsTheRestAndIgnoresArmour) {
    PlayerEntity p;
    for (int i = 0; i < kInventorySlots; ++i) p.inventory[static_cast<size_t>(i)] = stack(block::kStone, 64);
    p.inventory[20] = stack(block::kCobblestone, 62);
    // Slot 20 has room for 2 of the 5, and the return value is the 3 that found no place. The
    // caller still owns those and must not lose them.
    EXPECT_EQ(addToPlayerInventory(p.inventory, stack(block::kCobblestone, 5)), 3);
    EXPECT_EQ(p.inventory[20].count, 64);
    EXPECT_FALSE(p.inventory[kInventorySlots].present); // armour slots are never filled
    // Unstackable items take one empty slot each.
    PlayerEntity q;
    // The helmet in slot 0 is the same item but already at its limit of 1, so the new one goes on
    // to slot 1.
    q.inventory[0] = stack(item::kIronHelmet, 1);
    EXPECT_EQ(addToPlayerInventory(q.inventory, stack(item::kIronHelmet, 1)), 0);
    EXPECT_EQ(q.inventory[1], stack(item::kIronHelmet, 1));
}

// Two passes over the destinations, in the order of the list. Of the 30 dirt, 4 go to the stack of
// 60 and 14 to the stack of 50, and the remaining 12 take the empty slot that the first pass
// skipped.
TEST(MergeIntoSlots, FillsMatchingThenFirstEmpty) {
    std::array<ItemStack, 4> d{stack(block::kDirt, 60), ItemStack{}, stack(block::kDirt, 50), ItemStack{}};
    std::vector<ItemStack*> dest{&d[0], &d[1], &d[2], &d[3]};
    ItemStack s = stack(block::kDirt, 30);
    mergeIntoSlots(dest, s);
    EXPECT_EQ(d[0].count, 64);
    EXPECT_EQ(d[2].count, 64);
    EXPECT_EQ(d[1], stack(block::kDirt, 12)); // the rest goes into the first empty slot
    EXPECT_FALSE(d[3].present);
    // The source stack is reduced in place, and once its last item has moved it counts as absent.
    EXPECT_FALSE(s.present);
}

// Items that fit nowhere stay in the source stack. Nothing is dropped or swapped, so the caller
// sees the remainder there.
TEST(MergeIntoSlots, UnstackableSkipsMatchingAndWhatDoesNotFitStays) {
    std::array<ItemStack, 2> d{stack(item::kDiamondSword, 1), stack(block::kStone, 64)};
    std::vector<ItemStack*> dest{&d[0], &d[1]};
    ItemStack s = stack(item::kDiamondSword, 1);
    mergeIntoSlots(dest, s);
    EXPECT_EQ(s, stack(item::kDiamondSword, 1)); // nowhere to go
    EXPECT_EQ(d[0], stack(item::kDiamondSword, 1));
    ItemStack t = stack(block::kStone, 5);
    mergeIntoSlots(dest, t);
    EXPECT_EQ(t, stack(block::kStone, 5)); // the full stack of stone takes nothing
}

// The stack leaves as one item entity with its count intact. It starts a little below the eye, at
// 64 + 1.62 - 0.18 = 65.44.
TEST(DropPlayerItem, ThrowsTheWholeStackFromTheEye) {
    EntityStore store;
    PlayerEntity p;
    p.base.pos = {10, 64, -3};
    GameRandom r(1);
    dropPlayerItem(store, p, stack(block::kCobblestone, 17), r);
    ASSERT_EQ(store.items.size(), 1u);
    const ItemEntity& item = store.items[0];
    EXPECT_EQ(item.stack, stack(block::kCobblestone, 17));
    EXPECT_EQ(item.pickupDelay, 40);
    EXPECT_DOUBLE_EQ(item.base.pos.y, 64 + 1.62 - 0.18);
    // The throw has a random part, so the test asks for a clear push forward and not for an exact
    // speed.
    EXPECT_GT(item.base.motion.z, 0.25); // yaw 0 looks toward +z
}

// The inventory screen's list: 0 output, 1..4 grid, 5..8 armour, 9..35 the
// main inventory (slots 9..35), 36..44 the hotbar (slots 0..8).
constexpr int kOutput = 0, kGrid = 1, kHelmet = 5, kChestplate = 6, kBoots = 8, kMain9 = 9, kHotbar0 = 36;

// One player with one window session. The statistics callbacks write to log in call order, so a
// test can check what was reported, how often and in which sequence.
struct Fixture {
    World world;
    PlayerEntity player;
    ContainerSession session;
    std::vector<std::string> log; // statistics and achievements, in order

    Fixture() {
        // The callbacks capture this, so a Fixture must stay where it was built. A copy or a move
        // would leave them writing to the old object's log.
        session.stats.addCrafted = [this](ItemRef r, int32_t n) {
            log.push_back("crafted " + std::to_string(r.id) + " " + std::to_string(n));
            return kOk;
        };
        session.stats.addItemsDropped = [this](int32_t n) {
            log.push_back("dropped " + std::to_string(n));
            return kOk;
        };
        session.stats.grantAchievement = [this](std::string_view key) {
            log.push_back(std::string(key));
            return kOk;
        };
    }
    Result<void> click(int entry, MouseButton b = MouseButton::Left, ClickMode m = ClickMode::Normal) {
        // Built anew for each click, because the list points into the live slots and its layout
        // follows whichever window the session has open at that moment.
        SlotList list = buildSlotList(session, world, player);
        return applySlotClick(session, world, player, list, entry, b, m);
    }
    // Takes an inventory slot and not a list entry: the hotbar's first slot is 0 here but entry 36
    // in the inventory screen.
    ItemStack& slot(int inventorySlot) { return player.inventory[static_cast<size_t>(inventorySlot)]; }
};

// Left acts on the whole stack and right on one item, except that right with an empty cursor takes
// the larger half: of 5 it takes 3 and leaves 2.
TEST(ContainerClick, NormalClicksOnAPlainSlot) {
    struct Case {
        const char* name;
        ItemStack slot, cursor;
        MouseButton button;
        ItemStack slotAfter, cursorAfter;
    };
    const MouseButton L = MouseButton::Left, R = MouseButton::Right;
    const Case cases[] = {
        {"right takes the larger half", stack(block::kDirt, 5), {}, R, stack(block::kDirt, 2), stack(block::kDirt, 3)},
        {"right on one takes it", stack(block::kDirt, 1), {}, R, {}, stack(block::kDirt, 1)},
        {"left takes all", stack(block::kDirt, 5), {}, L, {}, stack(block::kDirt, 5)},
        {"left merges up to 64", stack(block::kDirt, 60), stack(block::kDirt, 10), L, stack(block::kDirt, 64),
         stack(block::kDirt, 6)},
        {"right merges one", stack(block::kDirt, 60), stack(block::kDirt, 10), R, stack(block::kDirt, 61),
         stack(block::kDirt, 9)},
        {"full slot takes nothing", stack(block::kDirt, 64), stack(block::kDirt, 10), L, stack(block::kDirt, 64),
         stack(block::kDirt, 10)},
        {"different items swap", stack(block::kDirt, 60), stack(block::kStone, 10), L, stack(block::kStone, 10),
         stack(block::kDirt, 60)},
        {"left puts all", {}, stack(block::kDirt, 10), L, stack(block::kDirt, 10), {}},
        {"right puts one", {}, stack(block::kDirt, 10), R, stack(block::kDirt, 1), stack(block::kDirt, 9)},
        {"both empty", {}, {}, L, {}, {}},
        {"snowballs stop at 16", stack(item::kSnowball, 12), stack(item::kSnowball, 8), L, stack(item::kSnowball, 16),
         stack(item::kSnowball, 4)},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Storage slot 9 is also entry 9 in the inventory screen, so the stack is set and clicked
        // under the same number.
        f.slot(9) = c.slot;
        f.session.cursor = c.cursor;
        ASSERT_TRUE(f.click(kMain9, c.button).has_value());
        EXPECT_EQ(f.slot(9), c.slotAfter) << c.name;
        EXPECT_EQ(f.session.cursor, c.cursorAfter) << c.name;
    }
}

// An armour slot accepts one item of its own kind. Its limit of 1 overrides the item's own, so 5
// pumpkins on the cursor leave 4, and a swap happens only if the cursor item fits too.
TEST(ContainerClick, ArmourSlotsTakeOnlyWhatFits) {
    struct Case {
        const char* name;
        int entry;
        ItemStack slot, cursor;
        ItemStack slotAfter, cursorAfter;
    };
    const ItemStack helmet = stack(item::kIronHelmet, 1), goldHelmet = stack(314, 1), boots = stack(309, 1);
    const Case cases[] = {
        {"helmet in the helmet slot", kHelmet, {}, helmet, helmet, {}},
        {"helmet not in the boots slot", kBoots, {}, helmet, {}, helmet},
        {"boots in the boots slot", kBoots, {}, boots, boots, {}},
        {"pumpkins one at a time", kHelmet, {}, stack(86, 5), stack(86, 1), stack(86, 4)},
        {"pumpkin only on the head", kChestplate, {}, stack(86, 5), {}, stack(86, 5)},
        {"a sword in no armour slot", kHelmet, {}, stack(item::kDiamondSword, 1), {}, stack(item::kDiamondSword, 1)},
        {"swap for a fitting helmet", kHelmet, helmet, goldHelmet, goldHelmet, helmet},
        {"no swap for a sword", kHelmet, helmet, stack(item::kDiamondSword, 1), helmet, stack(item::kDiamondSword, 1)},
        {"a second pumpkin does not stack", kHelmet, stack(86, 1), stack(86, 3), stack(86, 1), stack(86, 3)},
        {"taking armour off", kHelmet, helmet, {}, {}, helmet},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Armour entries 5 to 8 map to the four slots after the main inventory, helmet first:
        // boots at entry 8 land in kInventorySlots + 3.
        f.slot(kInventorySlots + (c.entry - kHelmet)) = c.slot;
        f.session.cursor = c.cursor;
        ASSERT_TRUE(f.click(c.entry).has_value());
        EXPECT_EQ(f.slot(kInventorySlots + (c.entry - kHelmet)), c.slotAfter) << c.name;
        EXPECT_EQ(f.session.cursor, c.cursorAfter) << c.name;
    }
}

// A result is taken whole or not at all. One log gives 4 planks, so a cursor of 60 reaches 64 and
// one log is spent, while a cursor of 62 would need 66 and the click does nothing.
TEST(ContainerClick, CraftingOutputIsTakenOnceAndOnlyWhole) {
    struct Case {
        const char* name;
        ItemStack cursor;
        ItemStack cursorAfter;
        int logsAfter;
    };
    const Case cases[] = {
        {"empty cursor takes the result", {}, stack(block::kPlanks, 4), 2},
        {"same item with room adds", stack(block::kPlanks, 60), stack(block::kPlanks, 64), 2},
        {"room for part of it: nothing", stack(block::kPlanks, 62), stack(block::kPlanks, 62), 3},
        {"a different item: nothing", stack(block::kDirt, 1), stack(block::kDirt, 1), 3},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.session.inventoryGrid[0] = stack(block::kLog, 3);
        f.session.cursor = c.cursor;
        ASSERT_TRUE(f.click(kOutput).has_value());
        EXPECT_EQ(f.session.cursor, c.cursorAfter) << c.name;
        EXPECT_EQ(f.session.inventoryGrid[0].count, c.logsAfter) << c.name;
        bool taken = c.logsAfter == 2;
        // The log must stay empty on a refused click, so the statistic is tied to the actual
        // taking and not to the click.
        EXPECT_EQ(f.log, taken ? std::vector<std::string>{"crafted 5 4"} : std::vector<std::string>{}) << c.name;
    }
}

TEST(ContainerClick, CraftingAchievementAndNoStatisticsOnAServer) {
    Fixture f;
    // The table grid has three columns, so a 2 by 2 square fills cells 0, 1, 3 and 4, with a gap
    // at 2. In the two-column inventory grid below, the same square has no gap.
    f.session.tableGrid = {
        stack(block::kPlanks, 1), stack(block::kPlanks, 1), {}, stack(block::kPlanks, 1), stack(block::kPlanks, 1)};
    f.session.craftingTableOpen = true;
    ASSERT_TRUE(f.click(0).has_value()); // the table's output entry
    EXPECT_EQ(f.session.cursor, stack(58, 1));
    EXPECT_EQ(f.log, (std::vector<std::string>{"crafted 58 1", "buildWorkBench"}));
    Fixture mp;
    // A connection in the session is what marks multiplayer. The crafted count is then not
    // recorded here, but the achievement still is.
    mp.session.connection = ContainerConnection{};
    mp.session.inventoryGrid = {stack(block::kPlanks, 1), stack(block::kPlanks, 1), stack(block::kPlanks, 1),
                                stack(block::kPlanks, 1)};
    ASSERT_TRUE(mp.click(kOutput).has_value());
    EXPECT_EQ(mp.session.cursor, stack(58, 1));
    EXPECT_EQ(mp.log, (std::vector<std::string>{"buildWorkBench"})); // the statistic is single-player only
}

// One shift-click makes one batch even though three logs lie in the grid, so the count falls from
// 3 to 2.
TEST(ContainerClick, ShiftClickCraftsOnceAndNeverLosesTheResult) {
    Fixture f;
    f.session.inventoryGrid[0] = stack(block::kLog, 3);
    ASSERT_TRUE(f.click(kOutput, MouseButton::Left, ClickMode::Shift).has_value());
    EXPECT_EQ(f.session.inventoryGrid[0].count, 2);
    EXPECT_EQ(f.slot(8), stack(block::kPlanks, 4)); // output goes to the hotbar from its last slot
    EXPECT_EQ(f.log, (std::vector<std::string>{"crafted 5 4"}));

    // Room for only part of the result: nothing is crafted, nothing is spent.
    Fixture full;
    for (int i = 0; i < kInventorySlots; ++i) full.slot(i) = stack(block::kStone, 64);
    // This is the only stack in the inventory that can take planks, and it has room for 2 of the
    // 4. Crafting anyway would lose the other 2, so the click must leave the grid and the
    // inventory as they were.
    full.slot(20) = stack(block::kPlanks, 62);
    full.session.inventoryGrid[0] = stack(block::kLog, 3);
    ASSERT_TRUE(full.click(kOutput, MouseButton::Left, ClickMode::Shift).has_value());
    EXPECT_EQ(full.session.inventoryGrid[0].count, 3);
    EXPECT_EQ(full.slot(20), stack(block::kPlanks, 62));
    EXPECT_TRUE(full.log.empty());
}

// Shift-click moves a stack between storage and hotbar. Of the 10 dirt in slot 12, 4 top up slot 2
// and the other 6 go to slot 0, the first empty hotbar slot.
TEST(ContainerClick, ShiftClickTargetsInTheInventoryScreen) {
    Fixture f;
    f.slot(12) = stack(block::kDirt, 10); // main inventory: goes to the hotbar
    f.slot(4) = stack(block::kStone, 10); // hotbar: goes to the main inventory
    f.slot(2) = stack(block::kDirt, 60);  // a matching hotbar stack is topped up first
    ASSERT_TRUE(f.click(kMain9 + 3, MouseButton::Left, ClickMode::Shift).has_value());
    EXPECT_EQ(f.slot(2), stack(block::kDirt, 64));
    EXPECT_EQ(f.slot(0), stack(block::kDirt, 6));
    EXPECT_FALSE(f.slot(12).present);
    ASSERT_TRUE(f.click(kHotbar0 + 4, MouseButton::Left, ClickMode::Shift).has_value());
    EXPECT_EQ(f.slot(9), stack(block::kStone, 10));
    EXPECT_FALSE(f.slot(4).present);
    // An armour piece shift-clicked off goes to the main inventory first.
    f.slot(kInventorySlots) = stack(item::kIronHelmet, 1);
    ASSERT_TRUE(f.click(kHelmet, MouseButton::Left, ClickMode::Shift).has_value());
    // Slot 9 was filled with stone by the click before, so the helmet lands in the next free
    // storage slot.
    EXPECT_EQ(f.slot(10), stack(item::kIronHelmet, 1));
}

// Writes the chest block straight into the chunk, creates its tile and makes it the session's open
// window. A later call moves the session on to the new chest but keeps the earlier one in the
// world.
void openChest(Fixture& f, BlockPos pos) {
    Chunk* c = &getOrCreateChunk(f.world, pos.x >> 4, pos.z >> 4);
    c->setBlockId(blockIndexOf(pos), 54);
    chestAt(f.world, pos);
    f.session.openChest = pos;
}

// The direction of the search depends on where the stack goes: into the player's slots it starts
// from the last hotbar slot, into the chest from the first slot.
TEST(ContainerClick, ShiftClickBetweenChestAndInventory) {
    Fixture f;
    const BlockPos pos{2, 40, 2};
    openChest(f, pos);
    ChestTile& chest = f.world.chestTiles[pos];
    chest.slots[5] = stack(block::kDirt, 10);
    ASSERT_TRUE(f.click(5, MouseButton::Left, ClickMode::Shift).has_value());
    EXPECT_FALSE(chest.slots[5].present);
    EXPECT_EQ(f.slot(8), stack(block::kDirt, 10)); // the hotbar from its last slot
    f.slot(20) = stack(block::kStone, 7);
    // The chest holds entries 0 to 26 and storage slot 9 follows at 27, so inventory slot 20 is
    // entry 27 + 11 = 38.
    ASSERT_TRUE(f.click(27 + (20 - 9), MouseButton::Left, ClickMode::Shift).has_value());
    EXPECT_EQ(chest.slots[0], stack(block::kStone, 7)); // the chest from its first slot
    EXPECT_FALSE(f.slot(20).present);
}

// Every list ends with the same 36 player entries, and the windows differ in what stands before
// them. The inventory screen has 1 output, 4 grid and 4 armour entries, which gives 45.
TEST(ContainerClick, EachWindowListsItsOwnSlotsThenThePlayers) {
    PlayerEntity player;
    // The windows refer to these arrays without owning them, so the arrays have to outlive each
    // list built from them.
    std::array<ItemStack, 9> grid{}, dispenser{};
    std::array<ItemStack, 27> chest{}, other{};
    std::array<ItemStack, 3> furnace{};
    struct Case {
        WindowContents window;
        size_t count;
        int containerSlots;
        SlotKind first;
    };
    // The third value counts storage that belongs to the container. Crafting outputs and grids are
    // left out, so both crafting windows give 0 although other entries precede the player's slots.
    const Case cases[] = {
        {{WindowKind::Inventory, {}, {}, grid.data()}, 45, 0, SlotKind::CraftingOutput},
        {{WindowKind::CraftingTable, {}, {}, grid.data()}, 46, 0, SlotKind::CraftingOutput},
        {{WindowKind::Chest, chest, {}, nullptr}, 63, 27, SlotKind::ContainerStorage},
        {{WindowKind::Chest, chest, other, nullptr}, 90, 54, SlotKind::ContainerStorage},
        {{WindowKind::Furnace, furnace, {}, nullptr}, 39, 3, SlotKind::Plain},
        {{WindowKind::Dispenser, dispenser, {}, nullptr}, 45, 9, SlotKind::ContainerStorage},
        {{WindowKind::StorageMinecart, chest, {}, nullptr}, 63, 27, SlotKind::ContainerStorage},
    };
    for (const Case& c : cases) {
        const SlotList list = windowSlotList(c.window, player);
        SCOPED_TRACE(list.count);
        ASSERT_EQ(list.count, c.count);
        EXPECT_EQ(list.containerSlotCount, c.containerSlots);
        EXPECT_EQ(list.entries[0].kind, c.first);
        // Compares addresses and not contents: entries must point at the player's real slots, or a
        // click would change a copy.
        EXPECT_EQ(list.entries[c.count - 36].stack, &player.inventory[9]); // the storage rows, then the hotbar
        EXPECT_EQ(list.entries[c.count - 1].stack, &player.inventory[8]);
    }
    const SlotList own = windowSlotList({WindowKind::Inventory, {}, {}, grid.data()}, player);
    EXPECT_EQ(own.entries[5].kind, SlotKind::Armor);
    EXPECT_EQ(own.entries[5].armorSlot, ArmorSlot::Helmet);
    // The kind is set for each entry. In a furnace the first entry is plain, but entry 2 is the
    // output.
    const SlotList burning = windowSlotList({WindowKind::Furnace, furnace, {}, nullptr}, player);
    EXPECT_EQ(burning.entries[2].kind, SlotKind::FurnaceOutput);
}

// The order follows the chest positions and not the half that was opened, so both ways of opening
// a double chest show the same layout.
TEST(ContainerClick, DoubleChestListsBothHalvesSmallerFirst) {
    Fixture f;
    openChest(f, {3, 40, 2});
    openChest(f, {2, 40, 2});
    f.world.chestTiles[{2, 40, 2}].slots[0] = stack(block::kDirt, 1);
    f.world.chestTiles[{3, 40, 2}].slots[0] = stack(block::kStone, 1);
    // Opens the half with the larger x, yet entry 0 must still be the first slot of the chest at x
    // 2. The other half starts at entry 27.
    f.session.openChest = BlockPos{3, 40, 2};
    SlotList list = buildSlotList(f.session, f.world, f.player);
    ASSERT_EQ(list.count, 90u);
    EXPECT_EQ(list.containerSlotCount, 54);
    EXPECT_EQ(*list.entries[0].stack, stack(block::kDirt, 1));
    EXPECT_EQ(*list.entries[27].stack, stack(block::kStone, 1));
    EXPECT_EQ(list.entries[89].stack, &f.player.inventory[8]);
}

// Each taking is counted by the number that left the slot: right-click takes 3 of 5, then
// shift-click takes the remaining 2. The achievement is reported both times, so ignoring repeats
// is left to the receiver.
TEST(ContainerClick, FurnaceOutputCountsWhatIsTaken) {
    Fixture f;
    const BlockPos pos{1, 40, 1};
    getOrCreateChunk(f.world, 0, 0);
    FurnaceTile& furnace = furnaceAt(f.world, pos);
    furnace.slots[2] = stack(265, 5);
    f.session.openFurnace = pos;
    ASSERT_TRUE(f.click(2, MouseButton::Right).has_value());
    EXPECT_EQ(f.session.cursor, stack(265, 3));
    EXPECT_EQ(furnace.slots[2], stack(265, 2));
    ASSERT_TRUE(f.click(2, MouseButton::Left, ClickMode::Shift).has_value());
    EXPECT_FALSE(furnace.slots[2].present);
    EXPECT_EQ(f.slot(8), stack(265, 2));
    EXPECT_EQ(f.log, (std::vector<std::string>{"crafted 265 3", "acquireIron", "crafted 265 2", "acquireIron"}));
    // Furnace input and fuel are plain slots.
    f.session.cursor = stack(block::kCobblestone, 3);
    ASSERT_TRUE(f.click(0).has_value());
    EXPECT_EQ(furnace.slots[0], stack(block::kCobblestone, 3));
}

// Entry kOutsideSlot stands for a click beside the panel. Right throws one item and left the rest
// of the cursor, each click as one item entity.
TEST(ContainerClick, OutsideDropsFromTheCursor) {
    Fixture f;
    f.session.cursor = stack(block::kDirt, 10);
    ASSERT_TRUE(f.click(kOutsideSlot, MouseButton::Right).has_value());
    EXPECT_EQ(f.session.cursor, stack(block::kDirt, 9));
    ASSERT_TRUE(f.click(kOutsideSlot, MouseButton::Left).has_value());
    EXPECT_FALSE(f.session.cursor.present);
    ASSERT_EQ(f.world.entities.items.size(), 2u);
    EXPECT_EQ(f.world.entities.items[0].stack, stack(block::kDirt, 1));
    EXPECT_EQ(f.world.entities.items[1].stack, stack(block::kDirt, 9));
    // The statistic counts throws and not items, so the 9 dirt of the second click also add 1.
    EXPECT_EQ(f.log, (std::vector<std::string>{"dropped 1", "dropped 1"}));
    ASSERT_TRUE(f.click(kOutsideSlot).has_value()); // empty cursor: nothing
    ASSERT_TRUE(f.click(-5).has_value());           // entries outside the list: nothing
    // The inventory screen has entries 0 to 44, so 45 is the first index past the end.
    ASSERT_TRUE(f.click(45).has_value());
    EXPECT_EQ(f.world.entities.items.size(), 2u);
}

// With a map recipe in the grid each click uses up a map id, even a click that takes nothing. The
// map then carries the id drawn by the click that took it.
TEST(ContainerClick, MapIdAtEveryClickAndOnTheMapTaken) {
    Fixture f;
    f.session.craftingTableOpen = true;
    f.session.tableGrid.fill(stack(339, 1));
    f.session.tableGrid[4] = stack(345, 1);
    f.player.base.pos = {-20.5, 64, 33.9};
    f.session.window = WindowSize{854, 480};
    std::vector<SlotPlacement> positions(46, SlotPlacement{.x = 500, .y = 500}); // nothing under the mouse...
    positions[0] = {.x = 124, .y = 35};                                          // ...but the output
    // Mouse positions are in window pixels and slot positions in units of 2 pixels. The sum is
    // panel corner plus slot position plus 5, which is inside the slot, and it is doubled at the
    // end.
    f.session.mouseX = (125 + 124 + 5) * 2.0f;
    f.session.mouseY = (37 + 35 + 5) * 2.0f;
    const uint16_t firstId = f.world.nextMapId;
    // A click outside the panel with an empty cursor still hands out an id.
    f.session.mouseX = 2;
    // This click uses up firstId without giving out a map, so the map taken below has firstId + 1.
    ASSERT_TRUE(containerSlotClick(f.session, f.world, f.player, positions, MouseButton::Left, 166, ClickMode::Normal)
                    .has_value());
    EXPECT_EQ(f.world.nextMapId, firstId + 1);
    f.session.mouseX = (125 + 124 + 5) * 2.0f;
    ASSERT_TRUE(containerSlotClick(f.session, f.world, f.player, positions, MouseButton::Left, 166, ClickMode::Normal)
                    .has_value());
    EXPECT_EQ(f.world.nextMapId, firstId + 2);
    ASSERT_TRUE(f.session.cursor.present);
    EXPECT_EQ(f.session.cursor.id, 358);
    EXPECT_EQ(f.session.cursor.damage, firstId + 1);
    // Taking the map also creates its data, centred on the player. The coordinates are rounded
    // down, so -20.5 becomes -21, where cutting off the fraction would give -20.
    MapData* map = getMapData(f.world, static_cast<uint16_t>(firstId + 1)).value();
    EXPECT_EQ(map->xCenter, -21);
    EXPECT_EQ(map->zCenter, 33);
    EXPECT_EQ(map->scale, 3);
    EXPECT_TRUE(map->modified);
}

// Follows a click from the mouse position to the report for the server, and checks in which cases
// a report is made at all.
TEST(ContainerClick, HitTestAndTheWindowClickReport) {
    Fixture f;
    f.session.window = WindowSize{854, 480}; // scale 2: panel corner (125, 37) for height 166
    ContainerConnection conn;
    conn.playing = true;
    conn.openWindowId = 3;
    conn.actionCounter = 41;
    f.session.connection = conn;
    f.slot(9) = stack(block::kDirt, 5);
    std::vector<SlotPlacement> positions(45);
    for (int i = 0; i < 45; ++i)
        positions[static_cast<size_t>(i)] = {.x = 8.0f + 18 * (i % 9), .y = 8.0f + 18 * (i / 9)};
    // Takes panel units and doubles them, since the session stores the mouse in pixels and the
    // scale here is 2.
    auto clickAt = [&](float sx, float sy) {
        f.session.mouseX = sx * 2;
        f.session.mouseY = sy * 2;
        return containerSlotClick(f.session, f.world, f.player, positions, MouseButton::Right, 166, ClickMode::Normal);
    };
    // Entry 9 sits at (8, 26): its 18 by 18 square starts one unit up and left.
    ASSERT_TRUE(clickAt(125 + 7, 37 + 25).has_value());
    EXPECT_EQ(f.session.cursor, stack(block::kDirt, 3));
    ASSERT_TRUE(f.session.connection->outgoing.has_value());
    WindowClickRecord rec = *f.session.connection->outgoing;
    EXPECT_EQ(rec.windowId, 3);
    EXPECT_EQ(rec.slot, 9);
    EXPECT_TRUE(rec.rightButton);
    EXPECT_FALSE(rec.shift);
    // The counter is raised before it is used, so 41 becomes 42 and both the report and the
    // connection hold 42.
    EXPECT_EQ(rec.actionNumber, 42);
    // The report carries the cursor as it is after the click, 3 of the 5 dirt, and not what the
    // slot held before.
    EXPECT_EQ(rec.item, stack(block::kDirt, 3));
    EXPECT_EQ(f.session.connection->cursor, stack(block::kDirt, 3));
    // Inside the panel between slots: nothing happens and nothing is sent.
    f.session.connection->outgoing.reset();
    // The slots end at x 169 and this point is at 170, still inside the panel. A click that hits
    // no slot there must not use up an action number either.
    ASSERT_TRUE(clickAt(125 + 170, 37 + 160).has_value());
    EXPECT_FALSE(f.session.connection->outgoing.has_value());
    EXPECT_EQ(f.session.connection->actionCounter, 42);
    // Outside the panel: slot -999 is reported even with nothing dropped.
    f.session.cursor = {};
    // The point (10, 10) lies left of and above the panel corner at (125, 37), so it counts as
    // outside.
    ASSERT_TRUE(clickAt(10, 10).has_value());
    ASSERT_TRUE(f.session.connection->outgoing.has_value());
    EXPECT_EQ(f.session.connection->outgoing->slot, kOutsideSlot);
    EXPECT_FALSE(f.session.connection->outgoing->item.present);
    EXPECT_TRUE(f.world.entities.items.empty());
}

} // namespace
} // namespace quarrow
