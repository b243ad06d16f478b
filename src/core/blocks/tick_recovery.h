// Scheduled block ticks are not stored with a world. Without them a reloaded
// world would keep a pressed button, plate or detector rail on forever and
// leave flowing liquids, falling sand and glowing ore frozen. When a chunk
// loads, the blocks that must have had a pending tick get one again.
#pragma once

#include "core/error.h"

namespace quarrow {

struct Chunk;
struct World;

// Reschedules the chunk's blocks, and those of its loaded neighbours, whose
// state only a pending tick would change. A block whose 17 x 17 tick area is
// not loaded yet is skipped here and caught when the missing chunk loads.
// Rescheduling a block that already has its tick changes nothing.
Result<void> rescheduleLoadedChunkTicks(World& world, Chunk& chunk);

} // namespace quarrow
