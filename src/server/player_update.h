// The server's own step for each playing client's player, once a tick
// after the world ticks and the block broadcast, before entity tracking:
// what single player's local tick does for its player (water, lava, fire,
// the void, air, falls, cactus, rain putting fire out, the hurt timers, the
// drops of a death, the portal timer) and the move into the other
// dimension.
#pragma once

#include "core/error.h"
#include "core/types.h"
#include "server/server_state.h"

namespace quarrow {

inline constexpr double kNetherScale = 8; // one nether block is eight overworld blocks

void updateServerPlayers(ServerState& state);

// Takes the player out of its world and into the other dimension's at the
// point: what the client knew is destroyed, its chunks stream anew, and it is
// told respawn, its place, the time and its inventory.
Result<void> moveToDimension(ServerState& state, Connection& c, Dimension target, Vec3 at, bool throughPortal);

} // namespace quarrow
