// How blocks answer entities that walk on them or stand in them: farmland
// can be trampled, redstone ore glows, pressure plates are pressed. Moves
// only record the stepped block; the world tick calls these afterwards.
#pragma once

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

// An entity stepped onto the block at pos.
Result<void> onEntityWalking(World& world, BlockPos pos);

// Presses the plates inside the box (shrunk by a hair, so a box resting on
// a block's top does not reach into it).
Result<void> touchBlocksInBox(World& world, const Box& box);

// Redstone ore starts to glow, with its particles; ore that already glows
// only shows them again. The glow ends at the ore's timed tick.
Result<void> lightRedstoneOre(World& world, BlockPos pos);

// The red specks on every face of the ore that is not covered by an opaque cube.
void redstoneOreParticles(World& world, BlockPos pos);

} // namespace quarrow
