// A sapling growing into a tree: by its kind a spruce, a birch, or an oak
// that is big one time in ten. A sapling that cannot grow is put back.
#pragma once

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

// Draws from the world's random. Only the changed-position list and the
// render hook can fail; a tree that does not fit is no error.
Result<void> growSapling(World& world, BlockPos pos);

} // namespace quarrow
