// What the client is shown of its windows. The own inventory is window 0
// with 45 slots: the crafting result, the 2 by 2 grid, the four armour
// slots, the three storage rows and the hotbar. A container window lists
// its own slots first and then the player's 36; the result slot of a
// crafting window holds no stack and shows the grid's recipe.
#include <algorithm>

#include "core/blocks/recipes.h"
#include "core/blocks/tile_entity.h"
#include "server/connection.h"
#include "server/container_windows.h"
#include "server/server_tick.h"

namespace quarrow {

namespace {

constexpr int32_t kStatisticStep = 127;
constexpr size_t kInventoryHotbarSlot = 36; // the hotbar's first slot in the own inventory

PacketItem wireStack(const ItemStack& s) {
    if (!s.present) return {};
    // An item travels as its 16-bit id, a block as its low byte.
    const auto id = static_cast<int16_t>(s.isItem ? s.id : (s.id & 0xFF));
    return {id, static_cast<int16_t>(s.damage), s.count, true};
}

// A block and an item of the same low id differ; empty stacks are equal whatever their leftovers.
bool sameAsSent(const ItemStack& a, const ItemStack& b) {
    if (!a.present || !b.present) return a.present == b.present;
    return a.id == b.id && a.isItem == b.isItem && a.count == b.count && a.damage == b.damage;
}

// The stack a slot shows: the recipe for a result slot.
ItemStack shownStack(const SlotList& list, const SlotRef& slot) {
    if (slot.kind == SlotKind::CraftingOutput) {
        const std::span<const ItemStack> grid(list.grid, static_cast<size_t>(list.gridCells));
        return findRecipe(grid, list.gridWidth).value_or(kEmptyStack);
    }
    return slot.stack != nullptr ? *slot.stack : kEmptyStack;
}

bool playing(const Connection& c) { return c.loginState == LoginState::Play && c.player; }

Result<void> sendCursor(Connection& c) {
    c.window.sentCursor = c.window.cursor;
    return sendPacket(c, SetSlotPacket{kCursorWindowId, kCursorSlot, wireStack(c.window.cursor)});
}

// Cook progress, fuel left and the fuel's whole burn time, each only when it changed.
Result<void> syncFurnaceBars(Connection& c, World& world) {
    auto& sent = c.window.sentFurnaceProgress;
    if (c.window.target.kind != WindowKind::Furnace) {
        sent.fill(kFurnaceBarNotSent);
        return kOk;
    }
    const FurnaceTile* furnace = findTile(world.furnaceTiles, c.window.target.position);
    if (furnace == nullptr) return kOk;
    const std::array<WindowProgressPacket, kFurnaceBars> bars{{
        {c.window.windowId, ProgressBar::FurnaceCook, static_cast<int16_t>(furnace->cookTime)},
        {c.window.windowId, ProgressBar::FurnaceBurn, static_cast<int16_t>(furnace->burnTime)},
        {c.window.windowId, ProgressBar::FurnaceFuelTotal, static_cast<int16_t>(furnace->fuelTotal)},
    }};
    for (size_t i = 0; i < kFurnaceBars; ++i) {
        if (bars[i].value == sent[i]) continue;
        sent[i] = bars[i].value;
        if (auto r = sendPacket(c, bars[i]); !r) return r;
    }
    return kOk;
}

} // namespace

Result<void> sendWindowItems(Connection& c, World& world) {
    if (!playing(c)) return kOk;
    const SlotList list = containerSlotList(c, world);
    if (list.count == 0) return kOk;
    WindowItemsPacket items{c.window.windowId, {}};
    items.items.reserve(list.count);
    for (size_t i = 0; i < list.count; ++i) {
        const ItemStack shown = shownStack(list, list.entries[i]);
        c.window.sentWindowSlots[i] = shown;
        items.items.push_back(wireStack(shown));
    }
    c.window.snapshotCount = list.count;
    if (auto r = sendPacket(c, items); !r) return r;
    return sendCursor(c);
}

Result<void> syncInventorySlots(Connection& c, World& world) {
    if (!playing(c)) return kOk;
    const SlotList list = containerSlotList(c, world);
    if (list.count != c.window.snapshotCount) return sendWindowItems(c, world);
    for (size_t i = 0; i < list.count; ++i) {
        const ItemStack shown = shownStack(list, list.entries[i]);
        if (sameAsSent(shown, c.window.sentWindowSlots[i])) continue;
        c.window.sentWindowSlots[i] = shown;
        if (auto r = sendPacket(c, SetSlotPacket{c.window.windowId, static_cast<int16_t>(i), wireStack(shown)}); !r) {
            return r;
        }
    }
    if (!sameAsSent(c.window.cursor, c.window.sentCursor)) {
        if (auto r = sendCursor(c); !r) return r;
    }
    return syncFurnaceBars(c, world);
}

Result<void> resendHeldSlot(Connection& c) {
    if (!playing(c)) return kOk;
    const ItemStack& held = c.player->heldStack();
    const size_t slot = kInventoryHotbarSlot + c.player->selectedSlot;
    if (c.window.windowId == 0 && slot < c.window.snapshotCount) c.window.sentWindowSlots[slot] = held;
    return sendPacket(c, SetSlotPacket{0, static_cast<int16_t>(slot), wireStack(held)});
}

Result<void> sendStatistic(Connection& c, StatKey key, int32_t amount) {
    if (!playing(c) || amount == 0) return kOk;
    const auto id = static_cast<int32_t>(statId(key));
    // Widened: subtracting a step from the lowest amount must not overflow.
    int64_t left = amount;
    while (left != 0) {
        const int64_t step = std::clamp<int64_t>(left, -kStatisticStep, kStatisticStep);
        if (auto r = sendPacket(c, StatisticPacket{id, static_cast<int8_t>(step)}); !r) return r;
        left -= step;
    }
    return kOk;
}

} // namespace quarrow
