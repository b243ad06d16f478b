// The tree shapes: oak and birch (one generator, two settings), spruce, the
// big oak, and the two pieces (leaf ring and trunk) that population also
// builds its pine tree from. Trees write chunk arrays directly; a tree that
// fails a check writes nothing, but the draws it made stay consumed.
#pragma once

#include <cstdint>

#include "core/random.h"
#include "core/types.h"

namespace quarrow {

struct World;

inline constexpr uint8_t kWoodOak = 0;
inline constexpr uint8_t kWoodSpruce = 1;
inline constexpr uint8_t kWoodBirch = 2;

// Oak: height base 4, wood oak; birch: height base 5, wood birch.
bool generateTree(World& world, GameRandom& random, int32_t x, int32_t y, int32_t z, int32_t heightBase, uint8_t wood);
bool generateSpruceTree(World& world, GameRandom& random, BlockPos pos);
// Draws one long from random for a tree random of its own.
bool generateBigTree(World& world, GameRandom& random, int32_t x, int32_t y, int32_t z);

// Logs (block ids only) from one point to another, both ends included.
void placeLogLine(World& world, BlockPos from, BlockPos to);
// Spruce logs up from pos into free cells.
void placeTrunk(World& world, BlockPos pos, int32_t length);
// A square of spruce leaves without its corners (radius 0: one cell).
void placeLeafRing(World& world, BlockPos pos, int32_t radius);

// Air or leaves: what a tree may grow into.
bool isFreeForTree(uint8_t id);

} // namespace quarrow
