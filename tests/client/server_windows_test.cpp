// The server's container windows through the received-packet handler: where
// each slot number lands (the cursor, the player's inventory, the chest
// halves, the dispenser, the furnace, the crafting grids), slot counts and
// stacks a server cannot make the client use, the furnace bars, and the
// screens the connected tick opens and closes for them.
#include <gtest/gtest.h>

#include <string>

#include "client/app/connected_step.h"
#include "client/app/server_packets.h"
#include "client/app/server_session.h"
#include "client/input_fixture.h"
#include "core/blocks/tile_entity.h"
#include "core/player/container_keys.h"
#include "core/player/player.h"
#include "core/registry/block_ids.h"
#include "fake_server_peer.h"

namespace quarrow::test {
namespace {

// Feeds single packets to handleServerPacket and then searches the cursor, the inventory, the
// crafting grids and the tile and cart records for one marked stack, comparing the name of the
// place that holds it. The first fixture calls the handler directly, so window state in
// remote.containers changes at once. The second runs connectedWorldStep against a fake peer, where
// packets arrive some ticks later and a test steps until the effect shows. The open packet carries
// no position, so both fixtures must record the chest as the last used block before a window
// opens.
constexpr BlockPos kChest{4, 64, 4};
// One block further along x, in the same chunk. A chest here pairs with kChest and holds the
// second half of the window: slot 30 is its slot 3.
constexpr BlockPos kPartner{5, 64, 4};
constexpr uint8_t kWindow = 1;
// The packet form of kDiamondStack. The last field marks the item as present; with false the same
// numbers give an empty stack.
constexpr PacketItem kDiamonds{264, 0, 5, true};
const ItemStack kDiamondStack = ItemStack::of(264, 5);

class ServerWindowsTest : public ::testing::Test {
protected:
    ServerWindowsTest() {
        player = newClientPlayer();
        addPlayer(world, player);
        // putBlock dereferences the chunk it looks up, so the chunk has to exist before the chest
        // is placed.
        getOrCreateChunk(world, 0, 0);
        // Stays a chest in the dispenser and furnace cases too; their records are still made and
        // found at this position.
        putBlock(kChest, block::kChest);
        remote.loginState = LoginState::Playing;
        // The connection is optional and c() dereferences it unchecked, so it must be made before
        // a test touches it.
        remote.containers.emplace();
        // Stands for the player's click on the chest. The opened window takes its position from
        // here.
        remote.lastUsedBlock = kChest;
    }

    void putBlock(BlockPos p, uint8_t id) { chunkAt(world, p)->setBlockId(blockIndexOf(p), id); }
    // ASSERT_TRUE leaves only this helper, so after a refused packet the failure is recorded but
    // the calling test goes on.
    void handle(const PacketRecord& p) {
        auto r = handleServerPacket(remote, world, player.get(), p);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
    }
    void open(WindowType type, uint8_t slots) { handle(OpenWindowPacket{kWindow, type, "", slots}); }
    // Looks the connection up anew on every call, so it stays right after
    // remote.containers.emplace() has built another one.
    ContainerConnection& c() { return *remote.containers; }

    // Every record a slot can reach, by name, for finding where a stack went.
    std::vector<std::pair<std::string, const ItemStack*>> places() {
        // Holds pointers into the live records, so a list is good only until the next packet or
        // clear; whereDiamondsAre uses it up at once.
        std::vector<std::pair<std::string, const ItemStack*>> all{{"cursor", &c().cursor}};
        const auto add = [&](std::string name, std::span<const ItemStack> slots) {
            for (size_t i = 0; i < slots.size(); ++i) all.emplace_back(name + " " + std::to_string(i), &slots[i]);
        };
        // The numbers in the names are indexes into the record itself, not window slots: slot 36
        // of the inventory window shows as "inventory 0".
        add("inventory", player->inventory);
        add("grid", c().inventoryGrid);
        add("table", c().tableGrid);
        // A tile that has no record adds no entry, so a stack meant for a missing half comes out
        // as "nowhere".
        if (auto* t = findTile(world.chestTiles, kChest)) add("chest", t->slots);
        if (auto* t = findTile(world.chestTiles, kPartner)) add("partner", t->slots);
        if (auto* t = findTile(world.dispenserTiles, kChest)) add("dispenser", t->slots);
        if (auto* t = findTile(world.furnaceTiles, kChest)) add("furnace", t->slots);
        for (MinecartEntity& cart : world.entities.minecarts) add("cart", cart.slots);
        return all;
    }
    std::string whereDiamondsAre() {
        std::string found = "nowhere";
        for (const auto& [name, stack] : places()) {
            // Further finds are joined on, so a stack written to two places gives "chest 3,
            // inventory 9" and matches neither expected name.
            if (*stack == kDiamondStack) found = found == "nowhere" ? name : found + ", " + name;
        }
        return found;
    }

    World world;
    std::shared_ptr<PlayerEntity> player;
    RemoteGameState remote;
};

// LargeChestAlone opens a window of chest-pair size with no second chest in the world. OtherKind
// uses a window type number that has no slots of its own.
enum class Setup { NoWindow, Chest, LargeChest, LargeChestAlone, Dispenser, Furnace, Crafting, OtherKind, Minecart };

struct SlotCase {
    Setup setup;
    uint8_t slotByte; // the open window's slot count byte
    uint8_t windowId;
    int16_t slot;
    // Must be spelled just as whereDiamondsAre builds it: a name from places(), a space and the
    // index, or one of the bare words.
    std::string_view lands;
};

TEST_F(ServerWindowsTest, EachSlotNumberLandsInItsRecordOrNowhere) {
    // The inventory window starts with slot 0, which lands nowhere, then the grid from 1,
    // inventory 36 from 5, storage at 9 and the hotbar at 36 to 44. Any other window has its own n
    // slots first; slot n is inventory 9, n + 27 is inventory 0 and n + 35 is the last. With a
    // chest's 27, slot 62 is 35 past the chest, so 35 - 27 = inventory 8. With 127 cut to 54, slot
    // 80 is 26 past it, so 9 + 26 = inventory 35.
    const SlotCase cases[] = {
        {Setup::NoWindow, 0, 255, -1, "cursor"},
        {Setup::Chest, 27, 255, -1, "cursor"}, // the cursor whatever is open
        {Setup::NoWindow, 0, 255, 3, "nowhere"},
        {Setup::Chest, 27, 0, 5, "nowhere"}, // the inventory window while a chest is open
        {Setup::NoWindow, 0, 0, 0, "nowhere"},
        {Setup::NoWindow, 0, 0, 1, "grid 0"},
        {Setup::NoWindow, 0, 0, 5, "inventory 36"},
        {Setup::NoWindow, 0, 0, 9, "inventory 9"},
        {Setup::NoWindow, 0, 0, 36, "inventory 0"},
        {Setup::NoWindow, 0, 0, 44, "inventory 8"},
        {Setup::NoWindow, 0, 0, 45, "nowhere"},
        {Setup::Chest, 27, kWindow, 3, "chest 3"},
        {Setup::Chest, 27, kWindow, 27, "inventory 9"},
        {Setup::Chest, 27, kWindow, 62, "inventory 8"},
        {Setup::Chest, 27, kWindow, 63, "nowhere"},
        {Setup::Chest, 27, kWindow, -2, "nowhere"},
        {Setup::Chest, 27, 2, 3, "nowhere"}, // another window's id
        {Setup::LargeChest, 54, kWindow, 30, "partner 3"},
        {Setup::LargeChestAlone, 54, kWindow, 30, "nowhere"},
        // Hostile counts are cut to the kind's own: a chest's two halves, a dispenser's 9.
        {Setup::LargeChestAlone, 127, kWindow, 60, "inventory 15"},
        {Setup::Chest, 127, kWindow, 80, "inventory 35"},
        {Setup::Dispenser, 127, kWindow, 40, "inventory 4"},
        {Setup::Dispenser, 9, kWindow, 8, "dispenser 8"},
        {Setup::Furnace, 3, kWindow, 2, "furnace 2"},
        {Setup::Furnace, 30, kWindow, 3, "inventory 9"},
        {Setup::Crafting, 0, kWindow, 0, "nowhere"},
        {Setup::Crafting, 0, kWindow, 9, "table 8"},
        {Setup::Crafting, 0, kWindow, 10, "inventory 9"},
        {Setup::OtherKind, 5, kWindow, 0, "inventory 9"},
        {Setup::Minecart, 100, kWindow, 26, "cart 26"},
        {Setup::Minecart, 100, kWindow, 27, "inventory 9"},
    };
    for (const SlotCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << int(k.setup) << " slot " << k.slot << " of window " << int(k.windowId));
        // One fixture serves all rows, so the records of the row before are dropped first; a stack
        // left in them would be found as well.
        world.chestTiles.clear();
        world.dispenserTiles.clear();
        world.furnaceTiles.clear();
        world.entities.minecarts.clear();
        player->inventory = {};
        // A new connection has no open window, an empty cursor and empty grids.
        remote.containers.emplace();
        // Without this, a chest window opened after a cart row could be taken for the cart's.
        remote.lastUsedMinecartId = 0;
        // Set before the window opens, because opening is what makes the records of both halves
        // from the blocks standing there.
        putBlock(kPartner, k.setup == Setup::LargeChest ? block::kChest : block::kAir);
        switch (k.setup) {
        case Setup::NoWindow: break;
        case Setup::Chest:
        case Setup::LargeChest:
        case Setup::LargeChestAlone: open(WindowType::Chest, k.slotByte); break;
        case Setup::Dispenser: open(WindowType::Dispenser, k.slotByte); break;
        case Setup::Furnace: open(WindowType::Furnace, k.slotByte); break;
        case Setup::Crafting: open(WindowType::CraftingTable, k.slotByte); break;
        // The slot byte of 5 is ignored for such a type: slot 0 is already the first slot of the
        // player's storage.
        case Setup::OtherKind: open(WindowType(7), k.slotByte); break;
        case Setup::Minecart: {
            MinecartEntity cart;
            // The id must equal lastUsedMinecartId for the window to find the cart, and both
            // fields are set before push_back copies it into the world.
            cart.base.entityId = 77;
            cart.kind = MinecartKind::Chest;
            world.entities.minecarts.push_back(cart);
            remote.lastUsedMinecartId = 77;
            // The last used block is still kChest here; the cart goes before it, and its 27 slots
            // limit the count of 100.
            open(WindowType::Chest, k.slotByte);
            break;
        }
        }
        handle(SetSlotPacket{k.windowId, k.slot, kDiamonds});
        EXPECT_EQ(whereDiamondsAre(), k.lands);
    }
}

TEST_F(ServerWindowsTest, AServerStackIsEmptyUnlessItsCountAndIdAreSound) {
    struct Case {
        PacketItem item;
        ItemStack stack;
    };
    const Case cases[] = {
        {{264, 3, 5, true}, ItemStack{264, true, 3, 5, true}},
        {{1, 0, 64, true}, ItemStack{1, false, 0, 64, true}},
        {{264, 0, 0, true}, kEmptyStack},
        {{264, 0, 0x81, true}, kEmptyStack}, // -127 as a signed byte
        {{264, 0, 5, false}, kEmptyStack},
        {{4000, 0, 5, true}, kEmptyStack},
        {{-1, 0, 5, true}, kEmptyStack},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.item.id);
        // Starts from another stack, so an expected empty result shows that the slot was cleared
        // and not merely left alone.
        c().cursor = ItemStack::of(3, 1);
        handle(SetSlotPacket{255, -1, k.item});
        EXPECT_EQ(c().cursor, k.stack);
        player->inventory[9] = ItemStack::of(3, 1);
        // Ten items cover slots 0 to 9 of the inventory window, and slot 9 is inventory 9. Both
        // packet kinds have to apply the same rule.
        handle(WindowItemsPacket{0, std::vector<PacketItem>(10, k.item)});
        EXPECT_EQ(player->inventory[9], k.stack);
    }
}

TEST_F(ServerWindowsTest, OpeningMakesTheRecordsAndSetsTheSlotCount) {
    putBlock(kPartner, block::kChest);
    // Not zero, so that the reset by opening can be seen.
    c().actionCounter = 5;
    open(WindowType::Chest, 54);
    EXPECT_EQ(c().openWindowId, std::optional<uint8_t>(kWindow));
    EXPECT_EQ(c().window.slotCount, 54u);
    EXPECT_EQ(c().window.position, kChest);
    EXPECT_EQ(c().actionCounter, 0u);
    // Both records exist as soon as the window is open, before the server has sent an item for
    // them.
    EXPECT_NE(findTile(world.chestTiles, kChest), nullptr);
    EXPECT_NE(findTile(world.chestTiles, kPartner), nullptr);

    // Left over from an earlier table, in effect; opening a crafting table has to empty the grid.
    c().tableGrid[4] = kDiamondStack;
    open(WindowType::CraftingTable, 0);
    // Slot 0 and the nine grid slots, whatever the packet says; here it said 0.
    EXPECT_EQ(c().window.slotCount, 10u);
    EXPECT_EQ(c().tableGrid[4], kEmptyStack);
    // 0xC8 is 200, or -56 as a signed byte, and gives no slots at all, while 127 is cut to 54.
    open(WindowType::Chest, 0xC8);
    EXPECT_EQ(c().window.slotCount, 0u);

    // The window's items in order; the one past the chest goes to the player's storage.
    open(WindowType::Chest, 27);
    std::vector<PacketItem> items(28, PacketItem{});
    items[0] = items[27] = kDiamonds;
    handle(WindowItemsPacket{kWindow, items});
    EXPECT_EQ(findTile(world.chestTiles, kChest)->slots[0], kDiamondStack);
    EXPECT_EQ(player->inventory[9], kDiamondStack);

    c().actionCounter = 3;
    handle(CloseWindowPacket{9}); // whatever id it names
    EXPECT_FALSE(c().openWindowId.has_value());
    EXPECT_EQ(c().window.slotCount, 0u);
    EXPECT_EQ(c().actionCounter, 0u);
}

TEST_F(ServerWindowsTest, OnlyTheOpenFurnaceWindowTakesItsBars) {
    open(WindowType::Furnace, 3);
    struct Bar {
        ProgressBar bar;
        int16_t value;
    };
    // Bar number 3 is not one of the furnace's three: it has to be accepted without an error and
    // leave the three values as they are.
    for (const Bar& b : {Bar{ProgressBar::FurnaceCook, 120}, Bar{ProgressBar::FurnaceBurn, 300},
                         Bar{ProgressBar::FurnaceFuelTotal, 1600}, Bar{ProgressBar(3), 7}}) {
        handle(WindowProgressPacket{kWindow, b.bar, b.value});
    }
    handle(WindowProgressPacket{2, ProgressBar::FurnaceCook, 5}); // another window
    const FurnaceTile& f = *findTile(world.furnaceTiles, kChest);
    EXPECT_EQ(f.cookTime, 120);
    EXPECT_EQ(f.burnTime, 300);
    EXPECT_EQ(f.fuelTotal, 1600);

    // The new window has the same id, so only its type tells that the bar is not for the furnace.
    // The furnace's record outlives its window and must keep 120.
    open(WindowType::Chest, 27);
    handle(WindowProgressPacket{kWindow, ProgressBar::FurnaceCook, 9});
    EXPECT_EQ(findTile(world.furnaceTiles, kChest)->cookTime, 120);
}

TEST_F(ServerWindowsTest, ARespawnIntoAnotherDimensionClosesTheWindowAndWaitsForTheTick) {
    open(WindowType::Chest, 27);
    // The player is already in dimension 0, so this respawn changes neither the window nor the
    // pending flag.
    handle(RespawnPacket{0});
    EXPECT_FALSE(remote.respawnPending);
    EXPECT_TRUE(c().openWindowId.has_value());
    // Set by hand so that the change of dimension can be seen to clear it.
    remote.sendPosition = true;
    handle(RespawnPacket{-1});
    EXPECT_TRUE(remote.respawnPending);
    EXPECT_EQ(remote.respawnDimension, -1);
    EXPECT_EQ(remote.dimension, -1);
    EXPECT_FALSE(remote.sendPosition);
    EXPECT_FALSE(c().openWindowId.has_value());
}

// The connected tick with a fake server: the screens follow the server's window.
class WindowStepTest : public InputTest {
protected:
    WindowStepTest() {
        auto connection = ClientConnection::start(peer.takeClientEnd());
        EXPECT_TRUE(connection.has_value());
        app.server = std::move(*beginServerSession(std::move(*connection)));
        app.world.remote = true;
        app.player = newClientPlayer();
        addPlayer(app.world, app.player);
        enterGame();
        // The peer sends no chunks, so the one around the chest is made here.
        getOrCreateChunk(app.world, 0, 0);
        // Both answers are sent before the client has taken a step; they wait until the ticks
        // below read them.
        EXPECT_TRUE(peer.send({HandshakePacket{"-"}, LoginPacket{3, "", 1, 0}}));
        stepUntil([&] { return app.server->remote.loginState == LoginState::Playing; });
        // Takes the client's handshake and login off the connection, in the order they were sent.
        EXPECT_EQ(peer.receive(), (std::optional<PacketRecord>(HandshakePacket{"Player"})));
        EXPECT_TRUE(peer.receive().has_value()); // the login
        // In place of a real click on the chest; the open packets in the tests rely on it.
        app.server->link.setLastPlacementTarget(kChest);
    }
    // The packets cross a real connection, so the number of ticks they need is not fixed. The
    // condition is checked after each tick, and a tick that returns false is a failure.
    void stepUntil(const std::function<bool()>& done) {
        ASSERT_TRUE(eventually([&] {
            EXPECT_TRUE(connectedWorldStep(app));
            return done();
        }));
    }
    ContainerSession& screens() { return app.actions.containers; }

    FakeServerPeer peer;
};

TEST_F(WindowStepTest, TheServersWindowOpensAndClosesItsScreenButNeverTheInventory) {
    ASSERT_TRUE(peer.send({OpenWindowPacket{kWindow, WindowType::Chest, "Chest", 27},
                           SetSlotPacket{kWindow, 2, kDiamonds}, SetSlotPacket{255, -1, kDiamonds}}));
    // Stops at the tick that opens the screen, so the checks below need the two slot packets to be
    // applied by that same tick.
    stepUntil([&] { return screens().openChest.has_value(); });
    EXPECT_EQ(*screens().openChest, kChest);
    EXPECT_EQ(findTile(app.world.chestTiles, kChest)->slots[2], kDiamondStack);
    EXPECT_EQ(screens().cursor, kDiamondStack);
    ASSERT_TRUE(peer.send({CloseWindowPacket{kWindow}}));
    stepUntil([&] { return !screens().openChest; });

    // Opened by the player, with no server window behind it. Ticks that find no open window must
    // not take that as a reason to close this screen.
    app.actions.inventoryOpen = true;
    ASSERT_TRUE(connectedWorldStep(app));
    ASSERT_TRUE(connectedWorldStep(app));
    EXPECT_TRUE(app.actions.inventoryOpen);

    ASSERT_TRUE(peer.send({OpenWindowPacket{2, WindowType::Furnace, "", 3}}));
    stepUntil([&] { return screens().openFurnace.has_value(); });
    EXPECT_FALSE(app.actions.inventoryOpen); // the server's window takes its place
}

TEST_F(WindowStepTest, ClicksAndTheClosingGoToTheServer) {
    ASSERT_TRUE(peer.send({OpenWindowPacket{kWindow, WindowType::Chest, "", 27}}));
    stepUntil([&] { return screens().openChest.has_value(); });
    ContainerConnection& c = *screens().connection;
    // Puts the click where the tick picks it up, without going through the mouse.
    c.outgoing = WindowClickRecord{kWindow, 3, true, 1, false, kDiamondStack};
    ASSERT_TRUE(connectedWorldStep(app));
    std::optional<PacketRecord> got;
    // Skips whatever else the ticks sent; an empty result from receive ends the search and fails
    // the assertion below.
    while ((got = peer.receive()) && !std::holds_alternative<WindowClickPacket>(*got)) {}
    ASSERT_TRUE(got.has_value());
    // The record's true goes out as the number 1, and the stack as its packet form.
    EXPECT_EQ(std::get<WindowClickPacket>(*got), (WindowClickPacket{kWindow, 3, 1, 1, false, kDiamonds}));

    // The key closes the screen at once; the packet leaves only with the next tick.
    press(kKeyEscape);
    EXPECT_FALSE(screens().openChest.has_value());
    ASSERT_TRUE(connectedWorldStep(app));
    while ((got = peer.receive()) && !std::holds_alternative<CloseWindowPacket>(*got)) {}
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(std::get<CloseWindowPacket>(*got).windowId, kWindow);
    // One tick more, as a window still held open on the server's side would bring the screen back
    // here.
    ASSERT_TRUE(connectedWorldStep(app));
    EXPECT_FALSE(screens().openChest.has_value()); // closed for the server too
}

} // namespace
} // namespace quarrow::test
