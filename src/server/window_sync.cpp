// What the client is shown of its windows. The own inventory is window 0
// with 45 slots: the crafting result, the 2 by 2 grid, the four armour
// slots, the three storage rows and the hotbar.
#include "core/blocks/recipes.h"
#include "server/connection.h"
#include "server/server_tick.h"

namespace quarrow {

namespace {

constexpr size_t kInventoryWindowSlots = 45;
constexpr uint8_t kCursorWindow = 255; // window -1 on the wire
constexpr int16_t kCursorSlot = -1;

PacketItem wireStack(const ItemStack& s) {
    if (!s.present) return {};
    // An item travels as its 16-bit id, a block as its low byte.
    const auto id = static_cast<int16_t>(s.isItem ? s.id : (s.id & 0xFF));
    return {id, static_cast<int16_t>(s.damage), s.count, true};
}

std::array<ItemStack, kInventoryWindowSlots> inventoryWindow(const Connection& c) {
    std::array<ItemStack, kInventoryWindowSlots> slots{};
    const auto& grid = c.window.inventoryGrid;
    slots[0] = findRecipe(grid, 2).value_or(kEmptyStack);
    for (size_t i = 0; i < 4; ++i) slots[1 + i] = grid[i];
    const auto& inventory = c.player->inventory;
    for (size_t i = 0; i < kArmorSlots; ++i) slots[5 + i] = inventory[kInventorySlots + i];
    for (size_t i = 9; i < kInventorySlots; ++i) slots[i] = inventory[i];   // storage rows
    for (size_t i = 0; i < 9; ++i) slots[36 + i] = inventory[i];             // hotbar
    return slots;
}

} // namespace

Result<void> sendWindowItems(Connection& c, World&) {
    if (c.loginState != LoginState::Play || !c.player) return kOk;
    const auto slots = inventoryWindow(c);
    WindowItemsPacket items{c.window.windowId, {}};
    items.items.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        c.window.sentWindowSlots[i] = slots[i];
        items.items.push_back(wireStack(slots[i]));
    }
    c.window.snapshotCount = slots.size();
    if (auto r = sendPacket(c, items); !r) return r;
    c.window.sentCursor = c.window.cursor;
    return sendPacket(c, SetSlotPacket{kCursorWindow, kCursorSlot, wireStack(c.window.cursor)});
}

} // namespace quarrow
