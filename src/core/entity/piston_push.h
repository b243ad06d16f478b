// Blocks moved by pistons push the players, mobs and dropped items in their
// way, moving them with collision. Fits the piston step's push request.
#pragma once

#include "core/types.h"

namespace quarrow {

struct PistonMove;
struct World;

// The moved block's shape, placed at pos and shifted back along the facing
// by how far the move still has to go, pushes every entity it overlaps
// along the facing by amount.
void pushEntitiesByPiston(World& world, BlockPos pos, const PistonMove& move, float progress, float amount);

} // namespace quarrow
