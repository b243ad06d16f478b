// The window a server has open for the client: which container it shows
// and how the server's slot numbers reach that container's records, the
// crafting grids, the cursor and the player's inventory. Every slot is
// checked against the size of the record it writes, so a server can name
// any slot or slot count without reaching past a record.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

struct ContainerConnection;
struct PlayerEntity;
struct World;

// The kinds a server names: a chest (or a storage minecart), a crafting
// table, a furnace and a dispenser. Any other kind is kept and shows nothing.
inline constexpr uint8_t kChestWindow = 0;
inline constexpr uint8_t kCraftingWindow = 1;
inline constexpr uint8_t kFurnaceWindow = 2;
inline constexpr uint8_t kDispenserWindow = 3;

inline constexpr uint8_t kCursorWindow = 255; // with slot -1: the stack on the cursor
inline constexpr int16_t kCursorWindowSlot = -1;
inline constexpr uint8_t kInventoryWindow = 0; // the player's own, while no other is open

// The container part of a window numbering; the player's 36 slots follow it.
inline constexpr uint64_t kDoubleChestSlots = 54;    // both halves; the second only with a partner
inline constexpr uint64_t kCraftingWindowSlots = 10; // the result, then the 3 x 3 grid

// What the open window shows. Its id is the connection's openWindowId.
struct ServerWindow {
    uint64_t slotCount = 0;  // container slots, at most the kind's own
    BlockPos position;       // the container block
    uint32_t minecartId = 0; // a storage minecart's window, 0 for a block
    uint8_t kind = kChestWindow;
};

// The most container slots a window of the kind has.
uint64_t windowKindSlots(uint8_t kind, uint32_t minecartId);

// A server's stack: empty unless present, its count above 0 as a signed
// byte and its id one the game knows.
ItemStack serverStack(int16_t id, int16_t damage, uint8_t count, bool present);

// Opens the server's window on the block or minecart the player last used,
// making sure the container records exist. The slot byte counts as a signed
// value, cut to the kind's own count; a crafting table always has 10.
void openServerWindow(ContainerConnection& c, World& world, uint8_t windowId, uint8_t kind, uint8_t slotByte,
                      BlockPos lastUsedBlock, uint32_t lastUsedMinecart);

// Whatever window the server names: none is open afterwards.
void closeServerWindow(ContainerConnection& c);

// One slot of the open window (or of the inventory window while none is
// open, or the cursor). An update that names no record is ignored.
// `player` is the local player, none before it exists.
void applyWindowSlot(ContainerConnection& c, World& world, PlayerEntity* player, uint8_t windowId, int16_t slot,
                     const ItemStack& stack);

// A furnace window's bar: 0 cook time, 1 burn time, 2 the fuel's whole burn time.
void applyWindowProgress(const ContainerConnection& c, World& world, uint8_t windowId, int16_t bar, int16_t value);

} // namespace quarrow
