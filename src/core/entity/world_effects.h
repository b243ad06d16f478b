// The side effects that block changes queue in the world, carried out in
// one pass: relighting, block drops, falling blocks, primed TNT, dispenser
// shots and smoke. The world tick drains the queues once a tick, and every
// player action that changes blocks drains them before it returns.
#pragma once

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

// Each queue is drained in order. A record leaves its queue as it takes
// effect, so after a failure part-way nothing that took effect runs again;
// the failed record and those after it wait for the next drain.
Result<void> drainWorldEffects(World& world);

// Where a dispenser at pos facing (dx, dz) launches its shot: the centre of
// its front face.
Vec3 dispenserLaunchPoint(BlockPos pos, int32_t dx, int32_t dz);

} // namespace quarrow
