/*
 * Drives closeContainerScreen and openInventoryScreen and checks where the stacks held by a screen
 * end up. Tests put stacks straight into the session's cursor and grids, call one of the two
 * functions, then look at the world's item entities, the slots and the counters kept by Screens.
 * Without a connection, closing throws the stacks into the world. With one, the client drops
 * nothing, and a close message is sent if the connection is in play.
 */
#include "core/player/container_keys.h"

#include <gtest/gtest.h>

#include <memory>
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

// A player with its client's screens; the statistics hooks record what they
// are asked to count.
struct Screens {
    // The actions are built from the world, the player and the client, so those must stay declared
    // above them: members are initialised in declaration order.
    testing::LivingWorld w;
    std::shared_ptr<PlayerEntity> player = w.addPlayerAt({0.5, testing::kFloorY + 1, 0.5});
    ClientActionState client;
    PlayerActions actions{w.world, *player, client};
    int dropped = 0;
    std::vector<std::string> granted;
    int captures = 0;
    // This hook and the statistics lambdas capture this, so a Screens has to stay where it was
    // built; a copy would count into the original.
    ScreenHooks hooks{[this] { ++captures; }, {}};

    Screens() {
        client.containers.stats.addItemsDropped = [this](int32_t n) -> Result<void> {
            dropped += n;
            return kOk;
        };
        client.containers.stats.grantAchievement = [this](std::string_view key) -> Result<void> {
            granted.emplace_back(key);
            return kOk;
        };
    }
    size_t items() const { return w.world.entities.items.size(); }
};

TEST(ContainerKeys, ClosingACraftingTableDropsItsGridAndTheCursorInFrontOfThePlayer) {
    Screens s;
    ContainerSession& c = s.client.containers;
    c.craftingTableOpen = true;
    // Cells 0 and 8 are the two ends of the 3 x 3 grid, so a loop that stops short at either end
    // leaves a stack behind.
    c.tableGrid[0] = ItemStack::of(kPlanks, 3);
    c.tableGrid[8] = ItemStack::of(kCobblestone, 1);
    c.cursor = ItemStack::of(kDirt, 7);
    ASSERT_TRUE(closeContainerScreen(s.actions, s.hooks));
    EXPECT_FALSE(c.craftingTableOpen);
    EXPECT_EQ(s.captures, 1);
    ASSERT_EQ(s.items(), 3u);
    // Drops are counted by the stack: three were thrown, though they hold 7 + 3 + 1 = 11 items.
    EXPECT_EQ(s.dropped, 3);
    // The cursor first, then the grid in slot order.
    EXPECT_EQ(s.w.world.entities.items[0].stack, ItemStack::of(kDirt, 7));
    EXPECT_EQ(s.w.world.entities.items[1].stack, ItemStack::of(kPlanks, 3));
    EXPECT_EQ(s.w.world.entities.items[2].stack, ItemStack::of(kCobblestone, 1));
    EXPECT_FALSE(c.cursor.present || c.tableGrid[0].present || c.tableGrid[8].present);
}

TEST(ContainerKeys, TheInventoryKeyOpensAndClosesAndCountsEveryOpening) {
    Screens s;
    ASSERT_TRUE(openInventoryScreen(s.actions, s.hooks));
    EXPECT_TRUE(s.client.inventoryOpen);
    // The same call closes an inventory that is already open, without granting anything. Three
    // calls therefore give two grants but three captures.
    ASSERT_TRUE(openInventoryScreen(s.actions, s.hooks));
    EXPECT_FALSE(s.client.inventoryOpen);
    ASSERT_TRUE(openInventoryScreen(s.actions, s.hooks));
    EXPECT_TRUE(s.client.inventoryOpen);
    EXPECT_EQ(s.granted, (std::vector<std::string>{"openInventory", "openInventory"}));
    EXPECT_EQ(s.captures, 3);

    // Any other screen only closes.
    for (auto open : {+[](ClientActionState& c) {
                          c.containers.openChest = BlockPos{1, 64, 1};
                      },
                      +[](ClientActionState& c) { c.containers.openMinecartId = 5; },
                      +[](ClientActionState& c) { c.signEditor = SignEditor{}; }}) {
        Screens t;
        open(t.client);
        ASSERT_TRUE(openInventoryScreen(t.actions, t.hooks));
        EXPECT_FALSE(t.client.inventoryOpen);
        EXPECT_FALSE(t.client.containers.openChest || t.client.containers.openMinecartId != 0);
        EXPECT_TRUE(t.granted.empty());
    }
}

TEST(ContainerKeys, WhileConnectedTheServerIsToldAndNothingFallsOut) {
    for (bool playing : {true, false}) {
        Screens s;
        ContainerSession& c = s.client.containers;
        // The mere presence of a connection keeps the cursor stack from dropping, so both passes
        // expect no items. The playing flag decides whether the message goes out.
        c.connection = ContainerConnection{};
        c.connection->playing = playing;
        c.connection->openWindowId = 7;
        c.openChest = BlockPos{1, 64, 1};
        c.cursor = ItemStack::of(kDirt, 1);
        std::vector<uint8_t> sent;
        s.hooks.sendCloseWindow = [&sent](uint8_t id) { sent.push_back(id); };
        ASSERT_TRUE(closeContainerScreen(s.actions, s.hooks));
        EXPECT_FALSE(c.openChest) << playing;
        EXPECT_EQ(s.items(), 0u) << playing;
        EXPECT_EQ(sent, playing ? std::vector<uint8_t>{7} : std::vector<uint8_t>{}) << playing;
        // The window id is cleared once it has been sent; when nothing is sent it stays set.
        EXPECT_EQ(c.connection->openWindowId.has_value(), !playing);
    }
}

// A failure to count a drop ends the close: the stack already thrown stays
// thrown, those not yet thrown stay in their slots, none is lost.
TEST(ContainerKeys, AFailedCountLosesNoStack) {
    Screens s;
    ContainerSession& c = s.client.containers;
    c.stats.addItemsDropped = [](int32_t) -> Result<void> { return std::unexpected(Error::OutOfMemory); };
    c.cursor = ItemStack::of(kDirt, 7);
    c.inventoryGrid[1] = ItemStack::of(kPlanks, 2);
    s.client.inventoryOpen = true;
    // The cursor goes first, so the count fails when one entity is already in the world and the
    // grid has not been reached. The screen is closed all the same.
    EXPECT_EQ(closeContainerScreen(s.actions, s.hooks), std::unexpected(Error::OutOfMemory));
    EXPECT_FALSE(s.client.inventoryOpen);
    ASSERT_EQ(s.items(), 1u);
    EXPECT_EQ(s.w.world.entities.items[0].stack, ItemStack::of(kDirt, 7));
    EXPECT_FALSE(c.cursor.present);
    EXPECT_EQ(c.inventoryGrid[1], ItemStack::of(kPlanks, 2));
}

} // namespace
} // namespace quarrow
