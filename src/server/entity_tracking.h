// The closing steps of a server tick. Entity tracking: for each dimension,
// every playing client is shown the entities near its player as they come
// into range, move, turn, change, get hurt, die, mount and go; then the
// dimension's explosions, lightning strikes and item pickups. Then the
// per-client state: bed, rain, health, equipment, own vehicle, inventory
// slots, the keep-alive every 21 ticks, and the flush to the writer.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/registry/item_stack.h"
#include "server/server_state.h"

namespace quarrow {

inline constexpr uint32_t kKeepAliveEvery = 21;

// Wire forms shared by the tracking packets.
int8_t angleByte(float degrees);
int32_t wirePosition(double coordinate); // 1/32 block
int16_t wireVelocity(double motion);     // 1/8000 block per tick, clamped to 16 bits

// One dimension's pass. OutOfMemory when the reference list cannot grow.
Result<void> trackEntities(ServerState& state, ServerWorld& world);

// After both dimensions: everything else a client is kept told of, then the flush.
void updatePlayerStates(ServerState& state);

// The health when it changed, with the damage and death statistics.
Result<void> sendHealth(Connection& c);

Result<void> sendEquipment(Connection& c, int32_t entityId, int16_t slot, const ItemStack& stack);

} // namespace quarrow
