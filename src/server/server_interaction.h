// A playing client's hands on the world: the right click on a block or into
// the air (placeBlock) and the click on an entity (useEntity). The server
// decides alone, on its own copy of the held stack, and only within reach
// and sight at the moment of the click; what changes reaches the clients
// through the block broadcast, entity tracking and the inventory sync, and
// a refused click changes nothing and resends that client the true blocks
// and held slot.
#pragma once

#include "core/error.h"
#include "net/packets.h"
#include "server/server_state.h"

namespace quarrow {

Result<void> handlePlaceBlock(ServerState& state, Connection& c, ServerWorld& world, const PlaceBlockPacket& packet);
Result<void> handleUseEntity(ServerState& state, Connection& c, ServerWorld& world, const UseEntityPacket& packet);

} // namespace quarrow
