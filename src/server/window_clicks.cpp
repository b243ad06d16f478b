// Window clicks run the click rules shared with the client on the server's
// copy of the window. Before a click is applied it has to make sense for
// this player now: the window it names is the open one, the slot lies in
// that window and the window's block is still within reach. A refused click
// changes nothing and the client gets the true window back.
#include "server/window_clicks.h"

#include <algorithm>
#include <utility>

#include "core/blocks/inventory.h"
#include "core/blocks/recipes.h"
#include "core/registry/item_ids.h"
#include "core/world/map_data.h"
#include "core/world/world.h"
#include "server/connection.h"
#include "server/container_windows.h"
#include "server/server_tick.h"

namespace quarrow {

namespace {

// Both dimensions hand out map ids from one counter and keep their maps in
// one cache, the overworld's: the world folder has one data folder.
World& mapWorld(ServerWorld& w) { return w.server != nullptr ? w.server->overworld.world : w.world; }

bool gridMakesMap(const SlotList& list) {
    if (list.grid == nullptr) return false;
    const auto made =
        findRecipe(std::span<const ItemStack>(list.grid, static_cast<size_t>(list.gridCells)), list.gridWidth);
    return made && made->isItem && made->id == item::kMap;
}

std::vector<ItemStack> gridCopy(const SlotList& list) {
    if (list.grid == nullptr) return {};
    return {list.grid, list.grid + list.gridCells};
}

// The new map is centred on the player, in the player's dimension.
Result<void> takeMapId(Connection& c, ServerWorld& w, uint16_t expected) {
    auto id = startNewMap(mapWorld(w), c.player->base.pos, c.dimension);
    if (!id) return std::unexpected(id.error());
    QUARROW_CHECK(*id == expected, "the id peeked before the click is the one taken");
    return kOk;
}

// The statistics a click counts reach the client; a server grants no achievements.
ContainerSession sessionFor(Connection& c) {
    ContainerSession s;
    s.cursor = c.window.cursor;
    s.dimension = c.dimension;
    s.stats.addCrafted = [&c](ItemRef made, int32_t amount) {
        return sendStatistic(c, StatKey::crafted(made), amount);
    };
    s.stats.addItemsDropped = [&c](int32_t amount) {
        return sendStatistic(c, StatKey::general(GeneralStat::ItemsDropped), amount);
    };
    return s;
}

// The client's prediction of its cursor after the click.
bool cursorAsExpected(const ItemStack& cursor, const PacketItem& expected) {
    if (!expected.present || expected.count == 0) return !cursor.present;
    return cursor.present && cursor.id == static_cast<uint16_t>(expected.id) && cursor.isItem == (expected.id >= 256) &&
           cursor.damage == static_cast<uint16_t>(expected.damage) && cursor.count == expected.count;
}

Result<void> answer(Connection& c, World& world, const WindowClickPacket& p, bool accepted) {
    if (auto r = sendPacket(c, WindowTransactionPacket{c.window.windowId, p.action, accepted}); !r) return r;
    return accepted ? syncInventorySlots(c, world) : sendWindowItems(c, world);
}

bool slotInWindow(const SlotList& list, int16_t slot) {
    return slot == kOutsideSlot || (slot >= 0 && static_cast<size_t>(slot) < list.count);
}

} // namespace

Result<void> handleWindowClick(Connection& c, ServerWorld& w, const WindowClickPacket& p) {
    if (!c.player || p.windowId != c.window.windowId) return kOk;
    World& world = w.world;
    SlotList list = containerSlotList(c, world);
    if (list.count == 0) return kOk;
    if (!slotInWindow(list, p.slot) || !windowWithinReach(c, world)) return answer(c, world, p, false);
    // A map id is spent only when this click takes a map from the result slot.
    const bool onResult =
        p.slot != kOutsideSlot && list.entries[static_cast<size_t>(p.slot)].kind == SlotKind::CraftingOutput;
    const bool mapOffered = onResult && gridMakesMap(list);
    if (mapOffered) list.newMapId = peekNewMapId(mapWorld(w));
    const std::vector<ItemStack> gridBefore = gridCopy(list);
    ContainerSession session = sessionFor(c);
    const Result<void> clicked = applySlotClick(session, world, *c.player, list, p.slot,
                                                p.rightClick != 0 ? MouseButton::Right : MouseButton::Left,
                                                p.shift ? ClickMode::Shift : ClickMode::Normal);
    c.window.cursor = session.cursor;
    if (!clicked) return clicked;
    if (mapOffered && gridCopy(list) != gridBefore) {
        if (auto r = takeMapId(c, w, *list.newMapId); !r) return r;
    }
    return answer(c, world, p, cursorAsExpected(c.window.cursor, p.clickedItem));
}

void throwWindowStacks(Connection& c, World& world) {
    if (!c.player) return;
    std::vector<ItemStack*> held;
    for (ItemStack& s : c.window.inventoryGrid) held.push_back(&s);
    for (ItemStack& s : c.window.tableGrid) held.push_back(&s);
    held.push_back(&c.window.cursor);
    for (ItemStack* s : held) {
        if (!s->present) continue;
        const ItemStack thrown = std::exchange(*s, kEmptyStack);
        dropPlayerItem(world.entities, *c.player, thrown, world.random);
    }
}

Result<void> handleCloseWindow(Connection& c, ServerWorld& w) {
    if (!c.player) return kOk;
    World& world = w.world;
    throwWindowStacks(c, world);
    c.window.target = {};
    c.window.windowId = 0;
    c.window.sentFurnaceProgress.fill(kFurnaceBarNotSent);
    return sendWindowItems(c, world);
}

} // namespace quarrow
