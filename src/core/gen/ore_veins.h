// Veins of ore, dirt, gravel and clay: a chain of small blobs along a random
// line, replacing only the one block id they are given.
#pragma once

#include <cstdint>

#include "core/random.h"
#include "core/types.h"

namespace quarrow {

struct World;

void generateOreVein(World& world, GameRandom& random, BlockPos pos, uint8_t replaced, uint8_t newId, int32_t size);

} // namespace quarrow
