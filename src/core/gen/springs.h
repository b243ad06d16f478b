// Springs: a single flowing water or lava block set into a stone wall with
// exactly one open side, so that it pours out of the wall.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

// Placed through placeWithInstantUpdates when the spot fits.
Result<void> placeSpring(World& world, BlockPos pos, uint8_t id);

// Sets the block through setBlockAndMetadata with the world's instant updates
// on, so the first flow of a spring is computed before this returns.
Result<void> placeWithInstantUpdates(World& world, BlockPos pos, uint8_t id);

} // namespace quarrow
