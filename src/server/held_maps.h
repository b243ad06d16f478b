// Maps carried by playing players: each carrier shows as a marker, the
// player holding the map in hand colours the part of the world around it,
// and each carrier receives at most one mapData packet per map item a
// tick: the markers when they changed, else one changed column.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "server/server_state.h"

namespace quarrow {

// Every map item in the player's 36 main slots, in slot order; runs once a
// tick for every playing player. An error ends this player's update.
Result<void> updateHeldMaps(Connection& c, ServerWorld& world);

// One map item in the given slot.
Result<void> updateHeldMap(Connection& c, ServerWorld& world, int slot, uint16_t mapId);

} // namespace quarrow
