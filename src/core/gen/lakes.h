// Lakes of still water or lava, carved from a few random ellipsoids inside a
// 16 x 8 x 16 box whose corner sits 8 blocks west and north of the given
// point and 4 blocks below the ground there.
#pragma once

#include <cstdint>

#include "core/random.h"

namespace quarrow {

struct World;

// Abandoned without a write when the shape would leak: a liquid beside its
// upper half, or a non-solid block other than its own liquid beside its lower
// half. The shape's draws are consumed either way.
void generateLake(World& world, GameRandom& random, int32_t x, int32_t y, int32_t z, uint8_t id);

} // namespace quarrow
