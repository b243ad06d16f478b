/*
 * Carries a server's window messages into the client's own container and inventory records.
 * openServerWindow stores the container's place, kind and slot count in c.window, and
 * applyWindowSlot relies on them to send each slot to the cursor, the inventory window, the
 * container or the player's part. Records are looked up again for every update and never held, so
 * an update for a record that is gone is dropped. Closing clears the window, after which slot
 * numbers follow the inventory window again.
 */
#include "core/blocks/server_window.h"

#include <algorithm>
#include <span>

#include "core/blocks/container_click.h"
#include "core/blocks/tile_entity.h"
#include "core/records/entity_records.h"
#include "core/records/player_entity.h"
#include "core/registry/item_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int16_t kStorageWindowSlots = 27; // the player's storage rows, then the hotbar
constexpr int16_t kInventoryGridFirst = 1;
constexpr int16_t kInventoryArmorFirst = 5;
constexpr int16_t kInventoryStorageFirst = 9;
constexpr int16_t kInventoryHotbarFirst = 36;
constexpr int16_t kInventoryWindowEnd = 45;
// An index into player->inventory, not a window slot; it equals kInventoryHotbarFirst by number
// only.
constexpr int kArmorInventoryFirst = 36;

// The index is signed so that a caller's subtraction can go below zero and be dropped here, before
// the cast would turn it into a huge index.
void put(std::span<ItemStack> slots, int64_t index, const ItemStack& stack) {
    if (index >= 0 && uint64_t(index) < slots.size()) slots[size_t(index)] = stack;
}

// The player's own window while no other is open.
void inventoryWindowSlot(ContainerConnection& c, PlayerEntity* player, int16_t slot, const ItemStack& stack) {
    // The 2 x 2 grid belongs to the connection, so slots 1 to 4 are taken before the player is
    // needed. Slot 0 matches no range and is ignored.
    if (slot >= kInventoryGridFirst && slot < kInventoryArmorFirst) {
        c.inventoryGrid[size_t(slot - kInventoryGridFirst)] = stack;
        return;
    }
    if (player == nullptr) return;
    if (slot >= kInventoryArmorFirst && slot < kInventoryStorageFirst) {
        // Window slot 5 goes to inventory index 36, slot 8 to 39.
        player->inventory[size_t(kArmorInventoryFirst + slot - kInventoryArmorFirst)] = stack;
    } else if (slot >= kInventoryStorageFirst && slot < kInventoryHotbarFirst) {
        player->inventory[size_t(slot)] = stack;
    } else if (slot >= kInventoryHotbarFirst && slot < kInventoryWindowEnd) {
        // The hotbar comes last in the window but first in the inventory: slot 36 goes to index 0,
        // slot 44 to 8.
        player->inventory[size_t(slot - kInventoryHotbarFirst)] = stack;
    }
}

// A slot past the container's: the player's storage rows, then the hotbar.
void playerPartSlot(PlayerEntity* player, uint64_t q, const ItemStack& stack) {
    if (player == nullptr) return;
    if (q < uint64_t(kStorageWindowSlots)) {
        // The storage rows lie behind the hotbar in the inventory: with nine hotbar slots, q 0
        // goes to index 9, q 26 to 35, and q 27 starts the hotbar at 0.
        player->inventory[size_t(kHotbarSlots + q)] = stack;
    } else if (q < uint64_t(kStorageWindowSlots + kHotbarSlots)) {
        player->inventory[size_t(q - kStorageWindowSlots)] = stack;
    }
}

// The pair is found anew for each slot, so the halves follow the chests as they stand now. With 27
// slots a chest, slot 30 is slot 3 of pair.second.
void chestSlot(World& world, BlockPos pos, int16_t slot, const ItemStack& stack) {
    const ChestPair pair = findChestPartner(world, pos);
    const int16_t half = int16_t(std::size(ChestTile{}.slots));
    if (slot < half) {
        if (ChestTile* chest = findTile(world.chestTiles, pair.first)) put(chest->slots, slot, stack);
        return;
    }
    if (!pair.second) return; // a single chest has no second half
    if (ChestTile* chest = findTile(world.chestTiles, *pair.second)) put(chest->slots, slot - half, stack);
}

void containerSlot(ContainerConnection& c, World& world, int16_t slot, const ItemStack& stack) {
    const ServerWindow& w = c.window;
    switch (w.kind) {
    case kChestWindow:
        if (w.minecartId != 0) {
            if (MinecartEntity* cart = world.entities.find<MinecartEntity>(w.minecartId)) put(cart->slots, slot, stack);
        } else {
            chestSlot(world, w.position, slot, stack);
        }
        return;
    case kCraftingWindow:
        // The grid array has no place for the result, so slots 1 to 9 become indices 0 to 8.
        if (slot >= 1) put(c.tableGrid, slot - 1, stack); // slot 0, the result, is the client's own
        return;
    case kFurnaceWindow:
        if (FurnaceTile* furnace = findTile(world.furnaceTiles, w.position)) put(furnace->slots, slot, stack);
        return;
    case kDispenserWindow:
        if (DispenserTile* dispenser = findTile(world.dispenserTiles, w.position)) put(dispenser->slots, slot, stack);
        return;
    // An unknown kind has a slotCount of 0, so applyWindowSlot hands its slots to the player's
    // part and does not come here.
    default: return;
    }
}

} // namespace

uint64_t windowKindSlots(uint8_t kind, uint32_t minecartId) {
    switch (kind) {
    // A chest may claim both halves even when it stands alone; chestSlot then drops what falls in
    // the second.
    case kChestWindow: return minecartId != 0 ? std::size(MinecartEntity{}.slots) : kDoubleChestSlots;
    case kCraftingWindow: return kCraftingWindowSlots;
    case kFurnaceWindow: return std::size(FurnaceTile{}.slots);
    case kDispenserWindow: return std::size(DispenserTile{}.slots);
    default: return 0;
    }
}

ItemStack serverStack(int16_t id, int16_t damage, uint8_t count, bool present) {
    // The count is read as signed, so 200 means -56 and gives the empty stack. A negative id has
    // to be refused before the cast, which would make 65535 of -1.
    if (!present || int8_t(count) <= 0 || id < 0 || !isKnownItemId(uint16_t(id))) return kEmptyStack;
    return ItemStack{uint16_t(id), id >= 256, uint16_t(damage), count, true};
}

void openServerWindow(ContainerConnection& c, World& world, uint8_t windowId, uint8_t kind, uint8_t slotByte,
                      BlockPos lastUsedBlock, uint32_t lastUsedMinecart) {
    // A byte of 128 or more is negative and counts as 0, which leaves the window with the player's
    // part alone.
    uint64_t slotCount = int8_t(slotByte) > 0 ? uint64_t(int8_t(slotByte)) : 0;
    switch (kind) {
    case kChestWindow:
        if (lastUsedMinecart == 0) {
            const ChestPair pair = findChestPartner(world, lastUsedBlock);
            // containerSlot only looks records up and drops a slot without one, so both halves get
            // theirs before slots arrive.
            chestAt(world, lastUsedBlock);
            if (pair.second) chestAt(world, *pair.second);
        }
        break;
    case kCraftingWindow:
        // The grid is the connection's and outlives a window, so the last table's stacks must go.
        c.tableGrid.fill(kEmptyStack);
        slotCount = kCraftingWindowSlots;
        break;
    case kFurnaceWindow: furnaceAt(world, lastUsedBlock); break;
    case kDispenserWindow: dispenserAt(world, lastUsedBlock); break;
    default: break;
    }
    // This count is the border between container and player slots: a chest sent with 90 gets 54.
    // The whole window is replaced, so a window still open needs no close first.
    c.window = {std::min(slotCount, windowKindSlots(kind, lastUsedMinecart)), lastUsedBlock, lastUsedMinecart, kind};
    c.openWindowId = windowId;
    c.actionCounter = 0;
}

void closeServerWindow(ContainerConnection& c) {
    c.window = {};
    // The empty id, not the cleared window, is what makes applyWindowSlot use the inventory
    // numbering.
    c.openWindowId.reset();
    c.actionCounter = 0;
}

void applyWindowSlot(ContainerConnection& c, World& world, PlayerEntity* player, uint8_t windowId, int16_t slot,
                     const ItemStack& stack) {
    // The cursor comes first because its slot of -1 would fail the range test below. It is
    // accepted with or without an open window.
    if (windowId == kCursorWindow && slot == kCursorWindowSlot) {
        c.cursor = stack;
        return;
    }
    // With no window open only id 0 passes; while window 3 is open, an update for id 0 is dropped.
    if (windowId != c.openWindowId.value_or(kInventoryWindow) || slot < 0) return;
    if (!c.openWindowId) {
        inventoryWindowSlot(c, player, slot, stack);
    } else if (uint64_t(slot) < c.window.slotCount) {
        containerSlot(c, world, slot, stack);
    } else {
        // In a window of 27 container slots, slot 27 becomes q 0 and slot 62 becomes q 35, the
        // last of the hotbar.
        playerPartSlot(player, uint64_t(slot) - c.window.slotCount, stack);
    }
}

void applyWindowProgress(const ContainerConnection& c, World& world, uint8_t windowId, int16_t bar, int16_t value) {
    // Bars count only for the open window, and only a furnace has them; no window means no
    // position to look up.
    if (!c.openWindowId || *c.openWindowId != windowId || c.window.kind != kFurnaceWindow) return;
    FurnaceTile* furnace = findTile(world.furnaceTiles, c.window.position);
    if (furnace == nullptr) return;
    switch (bar) {
    case 0: furnace->cookTime = uint16_t(value); return;
    case 1: furnace->burnTime = uint16_t(value); return;
    case 2: furnace->fuelTotal = uint16_t(value); return;
    default: return;
    }
}

} // namespace quarrow
