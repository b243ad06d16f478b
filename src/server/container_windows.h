// Container windows of a connection: the slot list that numbers a window's
// slots, opening a window, sending a whole window and, every tick, only the
// slots, the cursor and the furnace bars that changed. The server is the
// authority over every slot; a client only ever sees copies.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/blocks/container_click.h"
#include "core/error.h"
#include "core/player/stats.h"
#include "core/types.h"
#include "net/packets.h"
#include "server/server_state.h"

namespace quarrow {

// The open window's slots in wire order: the window's own, then the
// player's storage rows and hotbar. Empty when the connection has no player
// or the target is gone (looked up, never created).
SlotList containerSlotList(Connection& c, World& world);

// Gives the window the next id and sends it whole. A target that is gone
// leaves the own inventory open and sends nothing.
Result<void> openWindowFor(Connection& c, World& world, const WindowTarget& target, WindowType type,
                           std::string_view title);

// The right click on a block that opens a window: dispenser, chest (both
// halves of a double chest), crafting table, furnace and lit furnace. The
// caller has checked reach and that the chunk is there.
bool opensWindow(uint8_t blockId);
Result<void> openBlockWindow(Connection& c, World& world, BlockPos pos);
// Nothing opens when the lid, or the lid of the chest beside it, is covered.
Result<void> openChestWindow(Connection& c, World& world, BlockPos pos);
Result<void> openStorageMinecartWindow(Connection& c, World& world, uint32_t minecartId);

// The target of the open window is still within reach of the player's
// feet; always true for the own inventory.
bool windowWithinReach(const Connection& c, World& world);

// Sends what changed since the last send; the tick's closing step calls it
// for every connection.
Result<void> syncInventorySlots(Connection& c, World& world);

// The selected hotbar slot as the server holds it, as slot of the own
// inventory (window 0), whatever window is open.
Result<void> resendHeldSlot(Connection& c);

// Sends an increment in steps of at most 127 either way.
Result<void> sendStatistic(Connection& c, StatKey key, int32_t amount);

} // namespace quarrow
