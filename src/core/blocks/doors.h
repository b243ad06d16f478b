// Doors (two blocks of one id, bottom below top) and trapdoors: bit 4 of the
// metadata is open, bit 8 marks a door's top half; the other bits are set at
// placement and carried unchanged.
#pragma once

#include "core/blocks/mechanisms.h"
#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

// Opens a closed door or closes an open one, from either half.
Result<void> toggleDoor(World& world, BlockPos p);

} // namespace quarrow
