#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/blocks/container_click.h"
#include "core/blocks/tile_entity.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

ItemStack dirt(int count) { return ItemStack::of(block::kDirt, static_cast<uint8_t>(count)); }

// Every window kind: placement i shows the stack of slot-list entry i, which
// is also the window slot i a server numbers, since both come from the list.
TEST(SlotLayout, EachPlacementIsTheSlotListEntryOfTheSameNumber) {
    PlayerEntity player;
    std::array<ItemStack, 4> smallGrid{};
    std::array<ItemStack, 9> grid{}, dispenser{};
    std::array<ItemStack, 27> chest{}, second{};
    std::array<ItemStack, 3> furnace{};
    struct Case {
        const char* what;
        WindowContents window;
        size_t count;
        float panelHeight;
    };
    const Case cases[] = {
        {"inventory", {WindowKind::Inventory, {}, {}, smallGrid.data()}, 45, 166},
        {"crafting table", {WindowKind::CraftingTable, {}, {}, grid.data()}, 46, 166},
        {"furnace", {WindowKind::Furnace, furnace, {}, nullptr}, 39, 166},
        {"dispenser", {WindowKind::Dispenser, dispenser, {}, nullptr}, 45, 166},
        {"chest", {WindowKind::Chest, chest, {}, nullptr}, 63, 168},
        {"large chest", {WindowKind::Chest, chest, second, nullptr}, 90, 222},
        {"storage minecart", {WindowKind::StorageMinecart, chest, {}, nullptr}, 63, 168},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SlotLayout layout = windowLayout(c.window);
        const SlotList list = windowSlotList(c.window, player);
        ASSERT_EQ(layout.count, c.count);
        ASSERT_EQ(list.count, c.count);
        EXPECT_EQ(layout.panelHeight, c.panelHeight);
        for (size_t i = 0; i < c.count; ++i) {
            const SlotPlacement& p = layout.entries[i];
            EXPECT_EQ(placementSlot(c.window, player, p), list.entries[i].stack) << "entry " << i;
            EXPECT_EQ(p.source == SlotSource::CraftingResult, list.entries[i].kind == SlotKind::CraftingOutput);
            for (size_t j = 0; j < i; ++j) {
                const SlotPlacement& q = layout.entries[j];
                EXPECT_TRUE(std::abs(p.x - q.x) >= 18 || std::abs(p.y - q.y) >= 18) << i << " overlaps " << j;
            }
        }
    }
}

TEST(SlotLayout, ChestRowsAndThePlayerBlockBelowThem) {
    struct Case {
        int rows;
        std::array<float, 4> playerRows; // three storage rows, then the hotbar
    };
    const Case cases[] = {{3, {85, 103, 121, 143}}, {6, {139, 157, 175, 197}}, {4, {103, 121, 139, 161}}};
    for (const Case& c : cases) {
        const SlotLayout l = chestSlots(c.rows, SlotSource::Chest);
        const size_t own = size_t(9 * c.rows);
        ASSERT_EQ(l.count, own + 36);
        EXPECT_EQ(l.panelHeight, 114 + 18 * c.rows);
        const SlotPlacement& last = l.entries[own - 1];
        EXPECT_EQ(last.index, own - 1);
        EXPECT_EQ(last.x, 8 + 18 * 8);
        EXPECT_EQ(last.y, 18 + 18 * (c.rows - 1));
        for (size_t r = 0; r < 4; ++r) {
            const SlotPlacement& p = l.entries[own + 9 * r];
            EXPECT_EQ(p.y, c.playerRows[r]) << c.rows << " rows, row " << r;
            EXPECT_EQ(p.x, 8);
            EXPECT_EQ(p.index, r < 3 ? 9 + 9 * r : 0);
            EXPECT_EQ(p.source, SlotSource::Inventory);
        }
    }
    // A large chest's second half is rows 3 to 5 of one chest source.
    const SlotLayout large = chestSlots(6, SlotSource::Chest);
    EXPECT_EQ(large.entries[27].index, 27u);
    EXPECT_EQ(large.entries[27].y, 18 + 18 * 3);
    EXPECT_EQ(chestSlots(3, SlotSource::StorageMinecart).entries[0].source, SlotSource::StorageMinecart);
}

struct ClickWorld {
    World world;
    PlayerEntity player;
    ContainerSession session;

    ClickWorld() { session.window = WindowSize{854, 480}; } // scale 2, 427 x 240 units

    // The pointer at (dx, dy) from the corner of a panel of height h.
    void pointAt(float dx, float dy, float h) {
        const float left = std::floor((427 - 176) * 0.5f), top = std::floor((240 - h) * 0.5f);
        session.mouseX = (left + dx) * 2;
        session.mouseY = (top + dy) * 2;
    }
};

TEST(SlotLayout, HitTestOfALargeChest) {
    ClickWorld f;
    const SlotLayout l = chestSlots(6, SlotSource::Chest);
    struct Case {
        float dx, dy;
        std::optional<int> entry;
    };
    const Case cases[] = {
        {7, 17, 0},                // one unit up and left of the first slot
        {8 + 17, 18, 1},           // the column x + 17 is the next slot's
        {8 + 18 * 8 + 17, 18, {}}, // right of the last slot in the row, on the panel
        {8, 18 + 18 * 3, 27},      // the second half's first slot
        {8 + 18 * 8, 197, 89},     // the last hotbar slot
        {2, 221, {}},              // inside the bottom edge, off the slots
        {2, 222, kOutsideSlot},    // just below the panel
        {-1, 100, kOutsideSlot},   // left of it
        {176, 100, kOutsideSlot},  // right of it
    };
    for (const Case& c : cases) {
        f.pointAt(c.dx, c.dy, 222);
        EXPECT_EQ(slotHitTest(f.session, l.placements(), l.panelHeight), c.entry) << c.dx << ", " << c.dy;
    }
}

TEST(SlotLayout, AnOddMarginPlacesThePanelAtTheLowerY) {
    ClickWorld f;
    f.session.window = WindowSize{854, 481}; // 240.5 units: ceiling 241, 241 - 166 odd
    const SlotLayout l = inventoryLayout();
    const float scale = 2;
    // Panel top floor(75 / 2) = 37: the result slot's top border row is y 37 + 35.
    f.session.mouseX = (125 + 144) * scale;
    f.session.mouseY = (37 + 35) * scale;
    EXPECT_EQ(slotHitTest(f.session, l.placements(), l.panelHeight), 0);
    f.session.mouseY = (37 + 34) * scale + 1;
    EXPECT_EQ(slotHitTest(f.session, l.placements(), l.panelHeight), std::nullopt);
}

// A click follows the same order as the screens: a destroyed minecart or a
// broken chest is never read, and the click falls through to the crafting
// table or the inventory.
TEST(SlotLayout, ClicksFallThroughWhenTheContainerIsGone) {
    ClickWorld f;
    getOrCreateChunk(f.world, 0, 0);
    MinecartEntity cart;
    cart.base.entityId = f.world.entities.takeEntityId();
    cart.kind = MinecartKind::Chest;
    cart.slots[0] = dirt(5);
    f.world.entities.minecarts.push_back(cart);
    f.session.openMinecartId = cart.base.entityId;
    f.session.craftingTableOpen = true;
    f.session.tableGrid[0] = dirt(2);

    f.pointAt(8, 18, 168); // the minecart's first slot
    ASSERT_TRUE(containerScreenClick(f.session, f.world, f.player, MouseButton::Left, ClickMode::Normal));
    EXPECT_EQ(f.session.cursor, dirt(5));
    ASSERT_TRUE(containerScreenClick(f.session, f.world, f.player, MouseButton::Left, ClickMode::Normal));
    EXPECT_EQ(f.world.entities.minecarts[0].slots[0], dirt(5));

    f.world.entities.minecarts[0].dead = true;
    f.pointAt(30, 17, 166); // the crafting table's first cell
    ASSERT_TRUE(containerScreenClick(f.session, f.world, f.player, MouseButton::Left, ClickMode::Normal));
    EXPECT_EQ(f.session.cursor, dirt(2));
    EXPECT_FALSE(f.session.tableGrid[0].present);

    // A chest selection over a block that is no longer a chest: the table again.
    f.session.openChest = BlockPos{1, 40, 1};
    ASSERT_TRUE(containerScreenClick(f.session, f.world, f.player, MouseButton::Left, ClickMode::Normal));
    EXPECT_EQ(f.session.tableGrid[0], dirt(2));
    EXPECT_FALSE(f.session.cursor.present);
}

} // namespace
} // namespace quarrow
