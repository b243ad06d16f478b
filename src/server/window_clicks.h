// A playing client's clicks in its open window and the closing of it. The
// click runs on the server's own copy with the rules the client uses; the
// answer tells the client whether its prediction held, and a wrong one gets
// the whole window again.
#pragma once

#include "core/error.h"
#include "net/packets.h"
#include "server/server_state.h"

namespace quarrow {

Result<void> handleWindowClick(Connection& c, ServerWorld& world, const WindowClickPacket& packet);
// Throws both crafting grids and the cursor into the world and shows the own inventory.
Result<void> handleCloseWindow(Connection& c, ServerWorld& world);
// The throwing alone, for a player who leaves: what it held there is not lost.
void throwWindowStacks(Connection& c, World& world);

} // namespace quarrow
