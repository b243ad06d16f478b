// The reaction of a block to a neighbour's change, by the id of the block:
// which mechanism runs, under which condition, with which arguments.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

// Nothing outside y 0..127 or in a chunk not loaded.
Result<void> neighborChangeById(World& world, BlockPos p, uint8_t changedId);

} // namespace quarrow
