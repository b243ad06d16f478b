// The one road by which a loaded world's blocks change. A change writes the
// chunk, runs the behaviour of the block that goes and of the block that
// comes (chosen by id), records the position for relighting and re-meshing,
// calls the render hook and tells the six neighbours. Generators write chunk
// arrays directly and do not come this way.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

// Writes id and metadata at p and runs removal, placement and notification.
// Outside y 0..127 or in a chunk not loaded: success, nothing done.
Result<void> setBlockAndMetadata(World& world, BlockPos p, uint8_t id, uint8_t metadata);

// Writes only the metadata nibble, then records, announces and notifies even
// when the nibble did not change.
Result<void> setBlockMetadata(World& world, BlockPos p, uint8_t metadata);

// Records and announces a change the caller already wrote into the chunk,
// and notifies the neighbours.
Result<void> notifyBlockChanged(World& world, BlockPos p);

// onNeighborChanged for the six neighbours (x-, x+, y-, y+, z-, z+), stopping
// at the first error; nothing while the world suppresses neighbour updates.
Result<void> notifyNeighbors(World& world, BlockPos p, uint8_t id);

// The reaction of the block at p to a neighbour that became changedId.
Result<void> onNeighborChanged(World& world, BlockPos p, uint8_t changedId);

// Lava at p touching water (beside or above) becomes obsidian (level 0) or
// cobblestone (levels 1..4), always with the fizz draws.
Result<void> hardenLava(World& world, BlockPos p, bool isLava);

// Appends the drop of the block at p to pendingDrops; the block stays.
void queueBlockDrops(World& world, BlockPos p);

// Queues a tick of id at p after delay ticks, once per {p, id}; in instant
// mode runs it at once.
Result<void> scheduleBlockTick(World& world, BlockPos p, uint8_t id, uint32_t delay);

// The due tick of id at p: fluids, falling blocks, then timed blocks.
Result<void> runBlockTick(World& world, BlockPos p, uint8_t id);

inline constexpr int kTickReach = 8; // blocks on each side a tick may read or change

// Ticks run only at y -8..135 with every chunk within kTickReach blocks held.
bool blockTickAreaLoaded(World& world, BlockPos p);

// Ids whose due ticks go to runTimedBlockTick.
bool isTimedTickBlock(uint8_t id);

// A changed neighbour id that can change redstone power.
bool isPowerSourceChange(uint8_t id);

// Removal behaviour of a piston head: drops and removes its extended base.
Result<void> breakExtendedBase(World& world, BlockPos head, uint8_t headMetadata);

} // namespace quarrow
