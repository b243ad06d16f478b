#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/player/stats.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/stream/chunk_provider.h"
#include "core/world/light.h"
#include "core/world/map_data.h"
#include "server/chunk_streaming.h"
#include "server/container_windows.h"
#include "server/held_maps.h"
#include "server/window_clicks.h"
#include "ticked_server.h"

namespace quarrow {
namespace {

using test::packetsOf;
using test::TestClient;
using test::TickedServer;

constexpr const char* kName = "Keeper";
// The player stands on stone in chunk (0, 0); the containers are beside it.
constexpr Vec3 kFeet{8.5, 60, 8.5};
constexpr BlockPos kBeside{10, 60, 8};
constexpr ItemStack kCoal = ItemStack::of(item::kCoal, 5);
constexpr ItemStack kDiamonds = ItemStack::of(item::kDiamond, 3);
constexpr ItemStack kSticks = ItemStack::of(item::kStick, 7);

PacketItem wire(const ItemStack& s) {
    if (!s.present) return {};
    return {static_cast<int16_t>(s.id), static_cast<int16_t>(s.damage), s.count, true};
}

// One player in chunk (0, 0), stone below y 60 and air above, so that no
// block of it ticks and every window change is the test's.
class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.ok());
        s.locked([&] {
            ASSERT_TRUE(provideStreamedChunk(s.state().overworld, 0, 0));
            Chunk& chunk = *getChunk(s.world(), 0, 0);
            for (size_t i = 0; i < chunk.blocks.size(); ++i)
                chunk.setBlockId(i, (i & 127) < 60 ? block::kStone : block::kAir);
            chunk.metadata.fill(0);
            recomputeHeightMap(chunk);
        });
        client = s.join(kName);
        s.locked([&] {
            PlayerEntity& p = *c().player;
            p.base.pos = p.base.prevPos = kFeet;
            c().lastPlayerY = kFeet.y;
        });
        ASSERT_TRUE(s.tick());
        (void)s.sentSoFar(client, kName);
    }

    Connection& c() { return *s.connection(kName); }
    World& world() { return s.world(); }

    void setBlock(BlockPos at, uint8_t id) {
        s.locked([&] { ASSERT_TRUE(setBlockAndMetadata(world(), at, id, 0)); });
    }

    // Opens the block's window as a right click would, and what was sent for it.
    std::vector<PacketRecord> open(BlockPos at) {
        s.locked([&] { EXPECT_TRUE(openBlockWindow(c(), world(), at)); });
        return s.sentSoFar(client, kName);
    }

    std::vector<PacketRecord> clickAndTick(const WindowClickPacket& click) {
        s.sendAndTick(client, kName, {click});
        return s.sentSoFar(client, kName);
    }

    std::vector<PacketRecord> tickAndRead() {
        EXPECT_TRUE(s.tick());
        return s.sentSoFar(client, kName);
    }

    TickedServer s;
    TestClient client;
};

// Each kind's own slots come first, then the storage rows, then the hotbar.
TEST_F(Windows, SlotNumberingOfEachWindowKind) {
    struct Case {
        const char* what;
        uint8_t blockId;         // 0: a storage minecart
        OpenWindowPacket opened; // the window id is filled in below
        size_t total;
    };
    const Case cases[] = {
        {"crafting table", block::kWorkbench, {0, WindowType::CraftingTable, "Crafting", 0}, 46},
        {"chest", block::kChest, {0, WindowType::Chest, "Chest", 27}, 63},
        {"furnace", block::kFurnace, {0, WindowType::Furnace, "Furnace", 3}, 39},
        {"lit furnace", block::kBurningFurnace, {0, WindowType::Furnace, "Furnace", 3}, 39},
        {"dispenser", block::kDispenser, {0, WindowType::Dispenser, "Trap", 9}, 45},
        {"storage minecart", 0, {0, WindowType::Chest, "Minecart", 27}, 63},
    };
    s.locked([&] {
        c().player->inventory[0] = kSticks; // the hotbar's first slot
        c().player->inventory[9] = kCoal;   // the first storage slot
    });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<PacketRecord> sent;
        if (k.blockId == 0) {
            s.locked([&] {
                MinecartEntity cart;
                cart.base.entityId = world().entities.takeEntityId();
                cart.base.pos = {9.5, 60, 9.5};
                cart.kind = MinecartKind::Chest;
                cart.slots[0] = kDiamonds;
                world().entities.minecarts.push_back(cart);
                EXPECT_TRUE(openStorageMinecartWindow(c(), world(), cart.base.entityId));
            });
            sent = s.sentSoFar(client, kName);
        } else {
            setBlock(kBeside, k.blockId);
            if (k.opened.slotCount > 0) {
                s.locked([&] {
                    ItemStack* first = nullptr;
                    if (k.blockId == block::kChest) first = &chestAt(world(), kBeside).slots[0];
                    if (k.blockId == block::kDispenser) first = &dispenserAt(world(), kBeside).slots[0];
                    if (k.blockId == block::kFurnace || k.blockId == block::kBurningFurnace) {
                        first = &furnaceAt(world(), kBeside).slots[0];
                    }
                    *first = kDiamonds;
                });
            }
            sent = open(kBeside);
        }
        const auto opened = packetsOf<OpenWindowPacket>(sent);
        const auto items = packetsOf<WindowItemsPacket>(sent);
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_EQ(items.size(), 1u);
        OpenWindowPacket expected = k.opened;
        expected.windowId = s.locked([&] { return c().window.windowId; });
        EXPECT_EQ(opened[0], expected);
        EXPECT_EQ(items[0].windowId, expected.windowId);
        ASSERT_EQ(items[0].items.size(), k.total);
        const size_t own = k.total - 36;
        if (k.opened.slotCount > 0) {
            EXPECT_EQ(items[0].items[0], wire(kDiamonds));
        }
        EXPECT_EQ(items[0].items[own], wire(kCoal));
        EXPECT_EQ(items[0].items[k.total - 9], wire(kSticks));
        s.locked([&] { world().chestTiles.clear(); });
    }
}

// The right click opens the window only within reach, and the window then closes with the client's packet.
TEST_F(Windows, ARightClickOpensAContainerWithinReach) {
    struct Case {
        const char* what;
        BlockPos at;
        bool opens;
    };
    const Case cases[] = {
        {"two blocks away", kBeside, true},
        {"seven blocks away", {15, 60, 8}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        setBlock(k.at, block::kFurnace);
        s.sendAndTick(client, kName, {PlaceBlockPacket{k.at.x, static_cast<uint8_t>(k.at.y), k.at.z, 1, {}}});
        const auto opened = packetsOf<OpenWindowPacket>(s.sentSoFar(client, kName));
        EXPECT_EQ(opened.size(), k.opens ? 1u : 0u);
        s.locked([&] { EXPECT_EQ(c().window.target.kind, k.opens ? WindowKind::Furnace : WindowKind::Inventory); });
        s.sendAndTick(client, kName, {CloseWindowPacket{0}});
        (void)s.sentSoFar(client, kName);
    }
}

// The own inventory: result, the 2 by 2 grid, the armour, then the player's 36.
TEST_F(Windows, TheInventoryWindowAfterAClose) {
    s.locked([&] {
        c().player->inventory[kInventorySlots] = ItemStack::of(item::kIronHelmet, 1);
        c().player->inventory[0] = kSticks;
        c().player->inventory[35] = kCoal;
    });
    setBlock(kBeside, block::kWorkbench);
    (void)open(kBeside);
    s.sendAndTick(client, kName, {CloseWindowPacket{s.locked([&] { return c().window.windowId; })}});
    const auto items = packetsOf<WindowItemsPacket>(s.sentSoFar(client, kName));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].windowId, 0);
    ASSERT_EQ(items[0].items.size(), 45u);
    EXPECT_EQ(items[0].items[5], wire(ItemStack::of(item::kIronHelmet, 1)));
    EXPECT_EQ(items[0].items[35], wire(kCoal)); // the last storage slot
    EXPECT_EQ(items[0].items[36], wire(kSticks));
}

TEST_F(Windows, WindowIdsRunFromTwoToAHundredThenFromOne) {
    setBlock(kBeside, block::kWorkbench);
    std::vector<int> ids;
    s.locked([&] {
        for (int i = 0; i < 101; ++i) {
            EXPECT_TRUE(openBlockWindow(c(), world(), kBeside));
            ids.push_back(c().window.windowId);
        }
    });
    EXPECT_EQ(ids.front(), 2);
    EXPECT_EQ(ids[98], 100);
    EXPECT_EQ(ids[99], 1);
    EXPECT_EQ(ids[100], 2);
    const auto opened = packetsOf<OpenWindowPacket>(s.sentSoFar(client, kName));
    ASSERT_EQ(opened.size(), 101u);
    EXPECT_EQ(opened[99].windowId, 1);
}

// A chest destroyed before it opens sends nothing and leaves window 0.
TEST_F(Windows, AContainerThatIsGoneOpensNothing) {
    s.locked([&] {
        EXPECT_TRUE(
            openWindowFor(c(), world(), {WindowKind::Chest, kBeside, {}, false, 0}, WindowType::Chest, "Chest"));
        EXPECT_EQ(c().window.windowId, 0);
        EXPECT_EQ(c().window.target, WindowTarget{});
    });
    const auto sent = s.sentSoFar(client, kName);
    EXPECT_TRUE(packetsOf<OpenWindowPacket>(sent).empty());
    EXPECT_TRUE(packetsOf<WindowItemsPacket>(sent).empty());
}

TEST_F(Windows, StatisticsGoOutInStepsOfAtMost127) {
    struct Case {
        int32_t amount;
        std::vector<int8_t> steps;
    };
    const Case cases[] = {{300, {127, 127, 46}}, {-200, {-127, -73}}, {127, {127}}, {0, {}}};
    const StatKey key = StatKey::general(GeneralStat::DamageDealt);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.amount);
        s.locked([&] { EXPECT_TRUE(sendStatistic(c(), key, k.amount)); });
        std::vector<int8_t> steps;
        for (const StatisticPacket& p : packetsOf<StatisticPacket>(s.sentSoFar(client, kName))) {
            EXPECT_EQ(p.statId, static_cast<int32_t>(statId(key)));
            steps.push_back(p.amount);
        }
        EXPECT_EQ(steps, k.steps);
    }
}

// Taking a chest's stack: the client that predicted it right is confirmed
// and told only what changed; the one that predicted wrong gets it all again.
TEST_F(Windows, AnAcceptedClickAndARefusedOne) {
    setBlock(kBeside, block::kChest);
    s.locked([&] { chestAt(world(), kBeside).slots[4] = kDiamonds; });
    (void)open(kBeside);
    const uint8_t id = s.locked([&] { return c().window.windowId; });

    auto sent = clickAndTick({id, 4, 0, 1, false, wire(kDiamonds)});
    EXPECT_EQ(packetsOf<WindowTransactionPacket>(sent), (std::vector<WindowTransactionPacket>{{id, 1, true}}));
    EXPECT_EQ(packetsOf<SetSlotPacket>(sent), (std::vector<SetSlotPacket>{{id, 4, {}}, {255, -1, wire(kDiamonds)}}));
    EXPECT_TRUE(packetsOf<WindowItemsPacket>(sent).empty());
    s.locked([&] {
        EXPECT_FALSE(chestAt(world(), kBeside).slots[4].present);
        EXPECT_EQ(c().window.cursor, kDiamonds);
    });

    // Put back into slot 5, but the client thinks a stick stays on its cursor.
    sent = clickAndTick({id, 5, 0, 2, false, wire(kSticks)});
    EXPECT_EQ(packetsOf<WindowTransactionPacket>(sent), (std::vector<WindowTransactionPacket>{{id, 2, false}}));
    const auto items = packetsOf<WindowItemsPacket>(sent);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].items[5], wire(kDiamonds));
    EXPECT_EQ(packetsOf<SetSlotPacket>(sent), (std::vector<SetSlotPacket>{{255, -1, {}}}));
    s.locked([&] { EXPECT_EQ(chestAt(world(), kBeside).slots[5], kDiamonds); });

    // Nothing changed since: the next tick sends no slot.
    EXPECT_TRUE(packetsOf<SetSlotPacket>(tickAndRead()).empty());
}

// What a client may not do changes nothing; the client gets the true window.
TEST_F(Windows, ClicksOutsideTheWindowOrOutOfReachAreRefused) {
    setBlock(kBeside, block::kChest);
    s.locked([&] {
        chestAt(world(), kBeside).slots[0] = kDiamonds;
        c().player->inventory[0] = kSticks;
    });
    (void)open(kBeside);
    const uint8_t id = s.locked([&] { return c().window.windowId; });
    struct Case {
        const char* what;
        WindowClickPacket click;
        std::optional<Vec3> standAt;
    };
    const Case cases[] = {
        {"slot 63 of a window of 63", {id, 63, 0, 1, false, {}}, {}},
        {"slot 200", {id, 200, 0, 2, false, {}}, {}},
        {"slot -1", {id, -1, 0, 3, false, {}}, {}},
        {"slot 0 from 7 blocks away", {id, 0, 0, 4, false, wire(kDiamonds)}, Vec3{kFeet.x - 5, kFeet.y, kFeet.z}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.standAt) {
            s.locked([&] { c().player->base.pos = *k.standAt; });
        }
        const auto sent = clickAndTick(k.click);
        EXPECT_EQ(packetsOf<WindowTransactionPacket>(sent),
                  (std::vector<WindowTransactionPacket>{{id, k.click.action, false}}));
        const auto items = packetsOf<WindowItemsPacket>(sent);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].items[0], wire(kDiamonds));
        EXPECT_EQ(items[0].items[54], wire(kSticks));
        s.locked([&] {
            EXPECT_EQ(chestAt(world(), kBeside).slots[0], kDiamonds);
            EXPECT_EQ(c().player->inventory[0], kSticks);
            EXPECT_FALSE(c().window.cursor.present);
        });
    }
    // A click meant for another window is not answered at all.
    const auto sent = clickAndTick({static_cast<uint8_t>(id + 1), 0, 0, 5, false, {}});
    EXPECT_TRUE(packetsOf<WindowTransactionPacket>(sent).empty());
    EXPECT_TRUE(packetsOf<WindowItemsPacket>(sent).empty());
}

// Two chests side by side open as one of 54 slots; a cube on either lid keeps both shut, glass does not.
TEST_F(Windows, ALargeChest) {
    const BlockPos other = kBeside.offset(0, 0, 1);
    setBlock(kBeside, block::kChest);
    setBlock(other, block::kChest);
    s.locked([&] {
        chestAt(world(), kBeside).slots[0] = kDiamonds;
        chestAt(world(), other).slots[26] = kCoal;
    });
    struct Case {
        const char* what;
        BlockPos clicked;
        BlockPos coverAt;
        uint8_t cover;
        bool opens;
    };
    const Case cases[] = {
        {"open sky", kBeside, other.offset(0, 1, 0), block::kAir, true},
        {"the other half clicked", other, kBeside.offset(0, 1, 0), block::kAir, true},
        {"glass on the other half", kBeside, other.offset(0, 1, 0), block::kGlass, true},
        {"stone on the other half", kBeside, other.offset(0, 1, 0), block::kStone, false},
        {"stone on the clicked half", other, other.offset(0, 1, 0), block::kStone, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        setBlock(k.coverAt, k.cover);
        const auto sent = open(k.clicked);
        const auto opened = packetsOf<OpenWindowPacket>(sent);
        setBlock(kBeside.offset(0, 1, 0), block::kAir);
        setBlock(other.offset(0, 1, 0), block::kAir);
        if (!k.opens) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].title, "Large chest");
        EXPECT_EQ(opened[0].slotCount, 54);
        const auto items = packetsOf<WindowItemsPacket>(sent);
        ASSERT_EQ(items.size(), 1u);
        ASSERT_EQ(items[0].items.size(), 90u);
        // The clicked half first.
        const bool clickedFirst = k.clicked == kBeside;
        EXPECT_EQ(items[0].items[clickedFirst ? 0 : 27], wire(kDiamonds));
        EXPECT_EQ(items[0].items[clickedFirst ? 53 : 26], wire(kCoal));
    }
    // The last slot of the second half takes a click.
    (void)open(kBeside);
    const uint8_t id = s.locked([&] { return c().window.windowId; });
    const auto sent = clickAndTick({id, 53, 0, 9, false, wire(kCoal)});
    EXPECT_EQ(packetsOf<WindowTransactionPacket>(sent), (std::vector<WindowTransactionPacket>{{id, 9, true}}));
    s.locked([&] { EXPECT_FALSE(chestAt(world(), other).slots[26].present); });
}

// A furnace sends its three bars once opened, then only the bars that change.
TEST_F(Windows, FurnaceBarsAreSentWhenTheyChange) {
    setBlock(kBeside, block::kFurnace);
    s.locked([&] {
        FurnaceTile& f = furnaceAt(world(), kBeside);
        f.cookTime = 0;
        f.burnTime = 0;
    });
    (void)open(kBeside);
    const uint8_t id = s.locked([&] { return c().window.windowId; });
    EXPECT_EQ(packetsOf<WindowProgressPacket>(tickAndRead()),
              (std::vector<WindowProgressPacket>{{id, ProgressBar::FurnaceCook, 0},
                                                 {id, ProgressBar::FurnaceBurn, 0},
                                                 {id, ProgressBar::FurnaceFuelTotal, 0}}));
    EXPECT_TRUE(packetsOf<WindowProgressPacket>(tickAndRead()).empty());
    // Once it burns, the fuel's total stays while the other two bars move every tick.
    s.locked([&] {
        FurnaceTile& f = furnaceAt(world(), kBeside);
        f.slots[0] = ItemStack::of(block::kIronOre, 8);
        f.slots[1] = ItemStack::of(item::kCoal, 8);
    });
    EXPECT_EQ(packetsOf<WindowProgressPacket>(tickAndRead()).size(), 3u);
    const auto moving = packetsOf<WindowProgressPacket>(tickAndRead());
    const FurnaceTile f = s.locked([&] { return furnaceAt(world(), kBeside); });
    EXPECT_EQ(moving,
              (std::vector<WindowProgressPacket>{{id, ProgressBar::FurnaceCook, static_cast<int16_t>(f.cookTime)},
                                                 {id, ProgressBar::FurnaceBurn, static_cast<int16_t>(f.burnTime)}}));
}

// A change made elsewhere (another player, the world tick) reaches the client as one slot.
TEST_F(Windows, OneChangedSlotIsOneSetSlot) {
    setBlock(kBeside, block::kChest);
    (void)open(kBeside);
    const uint8_t id = s.locked([&] { return c().window.windowId; });
    struct Case {
        const char* what;
        ItemStack put;
        std::optional<SetSlotPacket> sent;
    };
    const Case cases[] = {
        {"one item into an empty slot", ItemStack::of(block::kCobblestone, 5),
         SetSlotPacket{id, 3, wire(ItemStack::of(block::kCobblestone, 5))}},
        {"the same again", ItemStack::of(block::kCobblestone, 5), std::nullopt},
        {"one more of it", ItemStack::of(block::kCobblestone, 6),
         SetSlotPacket{id, 3, wire(ItemStack::of(block::kCobblestone, 6))}},
        // Block 4 and item 4 share the low id byte but are different stacks.
        {"an item with the block's low id", ItemStack{4, true, 0, 6, true}, SetSlotPacket{id, 3, {4, 0, 6, true}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        s.locked([&] { chestAt(world(), kBeside).slots[3] = k.put; });
        const auto setSlots = packetsOf<SetSlotPacket>(tickAndRead());
        if (k.sent) {
            EXPECT_EQ(setSlots, std::vector{*k.sent});
        } else {
            EXPECT_TRUE(setSlots.empty());
        }
    }
}

// Closing throws both grids and the cursor out and shows the inventory again.
TEST_F(Windows, ClosingDropsTheGridsAndTheCursor) {
    setBlock(kBeside, block::kWorkbench);
    (void)open(kBeside);
    const size_t before = s.locked([&] { return world().entities.items.size(); });
    s.locked([&] {
        c().window.tableGrid[4] = kCoal;
        c().window.inventoryGrid[0] = kSticks;
        c().window.cursor = kDiamonds;
    });
    s.sendAndTick(client, kName, {CloseWindowPacket{0}});
    s.locked([&] {
        EXPECT_EQ(world().entities.items.size(), before + 3);
        EXPECT_EQ(c().window.windowId, 0);
        EXPECT_EQ(c().window.target.kind, WindowKind::Inventory);
        EXPECT_FALSE(c().window.cursor.present);
        EXPECT_FALSE(c().window.tableGrid[4].present);
        EXPECT_FALSE(c().window.inventoryGrid[0].present);
    });
    const auto items = packetsOf<WindowItemsPacket>(s.sentSoFar(client, kName));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].windowId, 0);
}

// A player who leaves with stacks in the grids or on the cursor leaves them in the world.
TEST_F(Windows, LeavingThrowsTheGridsAndTheCursorIntoTheWorld) {
    setBlock(kBeside, block::kWorkbench);
    (void)open(kBeside);
    const size_t before = s.locked([&] {
        c().window.tableGrid[4] = kCoal;
        c().window.inventoryGrid[0] = kSticks;
        c().window.cursor = kDiamonds;
        return world().entities.items.size();
    });
    s.sendAndTick(client, kName, {DisconnectPacket{"bye"}});
    s.locked([&] {
        EXPECT_EQ(s.connection(kName), nullptr);
        const auto& items = world().entities.items;
        ASSERT_EQ(items.size(), before + 3);
        for (const ItemStack& thrown : {kCoal, kSticks, kDiamonds}) {
            EXPECT_EQ(std::ranges::count_if(items, [&](const ItemEntity& e) { return e.stack == thrown; }), 1)
                << thrown.id;
        }
    });
}

// A server that stops throws them too, before its last save.
TEST_F(Windows, StoppingTheServerThrowsTheCursorBeforeTheSave) {
    s.locked([&] { c().window.cursor = kDiamonds; });
    ASSERT_TRUE(s.server().stop());
    const auto& items = world().entities.items;
    EXPECT_EQ(std::ranges::count_if(items, [](const ItemEntity& e) { return e.stack == kDiamonds; }), 1);
}

// A click outside the window with the right button drops one item; the statistic counts one drop.
TEST_F(Windows, ClickingOutsideDropsFromTheCursor) {
    s.locked([&] { c().window.cursor = ItemStack::of(item::kCoal, 10); });
    const size_t before = s.locked([&] { return world().entities.items.size(); });
    const auto sent = clickAndTick({0, kOutsideSlot, 1, 1, false, wire(ItemStack::of(item::kCoal, 9))});
    EXPECT_EQ(packetsOf<WindowTransactionPacket>(sent), (std::vector<WindowTransactionPacket>{{0, 1, true}}));
    EXPECT_EQ(
        packetsOf<StatisticPacket>(sent),
        (std::vector<StatisticPacket>{{static_cast<int32_t>(statId(StatKey::general(GeneralStat::ItemsDropped))), 1}}));
    s.locked([&] {
        EXPECT_EQ(world().entities.items.size(), before + 1);
        EXPECT_EQ(c().window.cursor.count, 9);
    });
}

void fillMapGrid(std::array<ItemStack, 9>& grid) {
    grid.fill(ItemStack::of(item::kPaper, 2));
    grid[4] = ItemStack::of(item::kCompass, 1);
}

ItemStack mapNumbered(uint16_t id) { return {item::kMap, true, id, 1, true}; }

// Map ids come from one counter for both dimensions, and only a map made spends one.
TEST_F(Windows, CraftingAMapSpendsOneIdOnlyWhenTheMapIsMade) {
    setBlock(kBeside, block::kWorkbench);
    (void)open(kBeside);
    const uint8_t id = s.locked([&] {
        fillMapGrid(c().window.tableGrid);
        return c().window.windowId;
    });
    World& maps = s.state().overworld.world;
    // Half a stack of paper off the grid and back: the grid still makes a map, none was made.
    auto sent = clickAndTick({id, 1, 1, 1, false, wire(ItemStack::of(item::kPaper, 1))});
    sent = clickAndTick({id, 1, 0, 2, false, {}});
    EXPECT_EQ(packetsOf<WindowTransactionPacket>(sent), (std::vector<WindowTransactionPacket>{{id, 2, true}}));
    s.locked([&] { EXPECT_EQ(peekNewMapId(maps), 0); });

    sent = clickAndTick({id, 0, 0, 3, false, wire(mapNumbered(0))});
    EXPECT_EQ(packetsOf<WindowTransactionPacket>(sent), (std::vector<WindowTransactionPacket>{{id, 3, true}}));
    s.locked([&] {
        EXPECT_EQ(c().window.cursor, mapNumbered(0));
        const MapData& map = **getMapData(maps, 0);
        EXPECT_EQ(std::tuple(map.xCenter, map.zCenter, map.scale, map.dimension, map.modified),
                  std::tuple(8, 8, 3, Dimension::Overworld, true));
    });

    // The same click by a player in the nether takes the next id of the same counter.
    s.locked([&] {
        fillMapGrid(c().window.tableGrid);
        c().window.cursor = kEmptyStack;
        c().dimension = Dimension::Nether;
        ServerWorld& nether = s.state().nether;
        EXPECT_TRUE(handleWindowClick(c(), nether, {id, 0, 0, 4, false, wire(mapNumbered(1))}));
        c().dimension = Dimension::Overworld;
        EXPECT_EQ(c().window.cursor, mapNumbered(1));
        EXPECT_EQ((**getMapData(maps, 1)).dimension, Dimension::Nether);
        EXPECT_TRUE(nether.world.mapCache.empty());
        EXPECT_EQ(peekNewMapId(maps), 2);
    });
}

// The result slot holds no stack: it shows the grid's recipe as soon as the grid forms one.
TEST_F(Windows, TheInventoryResultSlotFollowsItsGrid) {
    s.locked([&] { c().window.inventoryGrid[0] = ItemStack::of(block::kLog, 1); });
    EXPECT_EQ(packetsOf<SetSlotPacket>(tickAndRead()),
              (std::vector<SetSlotPacket>{{0, 0, wire(ItemStack::of(block::kPlanks, 4))},
                                          {0, 1, wire(ItemStack::of(block::kLog, 1))}}));
}

// ---- Held maps ----

constexpr uint16_t kMapId = 0;

// Map 0 centred on the block under the player and carried in the given slot.
MapData& carriedMap(TickedServer& s, Connection& c, uint8_t scale, int slot) {
    MapData& map = **getMapData(s.state().overworld.world, kMapId);
    map.xCenter = 8;
    map.zCenter = 8;
    map.scale = scale;
    c.player->inventory[static_cast<size_t>(slot)] = mapNumbered(kMapId);
    return map;
}

std::vector<int> changedColumns(const MapData& map) {
    std::vector<int> columns;
    for (int x = 0; x < kMapSize; ++x) {
        for (int z = 0; z < kMapSize; ++z) {
            if (map.colors[static_cast<size_t>(z * kMapSize + x)] != 0) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

// Each pass colours only the columns of one residue modulo 16, inside the radius.
TEST_F(Windows, AHeldMapExploresASixteenthOfItsColumnsAroundTheHolder) {
    struct Case {
        uint8_t scale;
        std::vector<int> columns; // drawn by the first pass
    };
    const Case cases[] = {
        {3, {49, 65}}, // radius 16 around column 64
        {0, {1, 17, 33, 49, 65, 81, 97, 113}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.scale));
        s.locked([&] {
            s.state().overworld.world.mapCache.clear();
            s.state().overworld.mapTrackers.clear();
            (void)carriedMap(s, c(), k.scale, 0);
        });
        ASSERT_TRUE(s.tick());
        s.locked([&] {
            const MapData& map = **getMapData(s.state().overworld.world, kMapId);
            EXPECT_EQ(map.updateCounter, 1);
            EXPECT_TRUE(map.modified);
            EXPECT_EQ(changedColumns(map), k.columns);
            if (k.scale == 0) {
                // Block (9, 9) of the stone floor: rock, level with its neighbours.
                EXPECT_EQ(map.colors[65 * kMapSize + 65], 11 * 4 + 1);
            }
        });
    }
}

// A carried map is not drawn; its carrier gets the markers first, then a
// column a tick, and the unchanged markers give their turn to a column.
TEST_F(Windows, ACarriedMapSendsMarkersThenColumns) {
    s.locked([&] { (void)carriedMap(s, c(), 3, 1); });
    std::vector<std::vector<uint8_t>> heads;
    for (int i = 0; i < 6; ++i) {
        const auto maps = packetsOf<MapDataPacket>(tickAndRead());
        ASSERT_EQ(maps.size(), 1u);
        EXPECT_EQ(std::tuple(maps[0].itemId, maps[0].mapId), std::tuple(int16_t{item::kMap}, int16_t{kMapId}));
        const size_t head = std::min<size_t>(maps[0].data.size(), 4);
        heads.emplace_back(maps[0].data.begin(), maps[0].data.begin() + static_cast<std::ptrdiff_t>(head));
        if (i > 0) {
            EXPECT_EQ(maps[0].data.size(), 3u + kMapSize); // the whole column is due
        }
    }
    const std::vector<std::vector<uint8_t>> expected{
        {1, 0, 0, 0}, // the holder's own marker, at the centre and facing yaw 0
        {0, 0, 0, 0}, {0, 11, 0, 0}, {0, 22, 0, 0}, {0, 33, 0, 0}, {0, 44, 0, 0},
    };
    EXPECT_EQ(heads, expected);
    s.locked([&] { EXPECT_EQ((**getMapData(s.state().overworld.world, kMapId)).updateCounter, 0); });
}

// Two carriers: both are tracked; one too far away has no marker; what the
// holder draws is due for the other too.
TEST_F(Windows, TwoCarriersOfOneMap) {
    auto other = s.join("Other");
    s.locked([&] {
        Connection& o = *s.connection("Other");
        o.player->base.pos = {kFeet.x + 70, kFeet.y, kFeet.z}; // 70 pixels east at scale 0
        o.player->inventory[5] = mapNumbered(kMapId);
        (void)carriedMap(s, c(), 0, 0);
    });
    ASSERT_TRUE(s.tick());
    const auto first = packetsOf<MapDataPacket>(s.sentSoFar(client, kName));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].data, (std::vector<uint8_t>{1, 0, 1, 1})); // half a block off the centre: 2 x 0.5 + 0.5
    (void)s.sentSoFar(other, "Other");
    const uint32_t otherId = s.locked([&] { return s.connection("Other")->player->base.entityId; });
    s.locked([&] {
        auto& trackers = s.state().overworld.mapTrackers[kMapId];
        ASSERT_EQ(trackers.size(), 2u);
        for (MapTracker& t : trackers) {
            if (t.entityId != otherId) continue;
            t.dirtyMin.fill(-1);
            t.dirtyMax.fill(-1);
        }
    });
    ASSERT_TRUE(s.tick()); // the holder's second pass draws the columns of residue 2
    // The other carrier was sent one of them this tick; the rest are still due.
    const auto sent = packetsOf<MapDataPacket>(s.sentSoFar(other, "Other"));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_GE(sent[0].data.size(), 2u);
    EXPECT_EQ(sent[0].data[0], 0);
    std::vector<int> due{sent[0].data[1]};
    s.locked([&] {
        for (const MapTracker& t : s.state().overworld.mapTrackers[kMapId]) {
            if (t.entityId != otherId) continue;
            for (int x = 0; x < kMapSize; ++x) {
                if (t.dirtyMin[static_cast<size_t>(x)] >= 0) due.push_back(x);
            }
        }
    });
    std::sort(due.begin(), due.end());
    EXPECT_EQ(due, (std::vector<int>{2, 18, 34, 50, 66, 82, 98, 114}));
}

// In the nether the radius is half as large and the picture is a fixed pattern of stone and dirt.
TEST_F(Windows, ANetherMapShowsOnlyItsPattern) {
    s.locked([&] {
        MapData& map = carriedMap(s, c(), 0, 0);
        map.dimension = Dimension::Nether;
        c().dimension = Dimension::Nether;
        EXPECT_TRUE(updateHeldMap(c(), s.state().nether, 0, kMapId));
        c().dimension = Dimension::Overworld;
        EXPECT_EQ(changedColumns(map), (std::vector<int>{1, 17, 33, 49, 65, 81, 97, 113}));
        std::set<uint8_t> shown(map.colors.begin(), map.colors.end());
        EXPECT_EQ(shown, (std::set<uint8_t>{0, 10 * 4 + 1, 11 * 4 + 1})); // dirt and rock, level everywhere
        // Column 1 is 63 pixels from the holder: only rows within 64 of it are drawn,
        // and all of them lie on the rim, where every other pixel is left out.
        for (int z = 0; z < kMapSize; ++z) {
            const bool inside = 63 * 63 + (z - 64) * (z - 64) < 64 * 64;
            EXPECT_EQ(map.colors[static_cast<size_t>(z * kMapSize + 1)] != 0, inside && z % 2 == 0) << z;
        }
    });
}

} // namespace
} // namespace quarrow
