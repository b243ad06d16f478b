// Scattered plants: flowers and mushrooms thrown around a point, each kind
// with its own test of the spot it may grow on.
#pragma once

#include <cstdint>

#include "core/random.h"
#include "core/types.h"

namespace quarrow {

struct World;

using PlantTest = bool (*)(World& world, BlockPos pos);

// 64 tries around pos; a try lands only on air in a held chunk, y 1..127.
void scatterPlants(World& world, GameRandom& random, BlockPos pos, uint8_t id, PlantTest test);

// Light enough from above (below y 127) and grass or dirt below.
bool canPlaceFlower(World& world, BlockPos pos);
// Dim from above, not at the top of the world, and any floor that is not a
// plant, snow, fire, portal, circuit or air; liquids count as floors.
bool canPlaceMushroom(World& world, BlockPos pos);

} // namespace quarrow
