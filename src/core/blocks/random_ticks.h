// Blocks that change by themselves when the world tick picks them at
// random: grass spreads and dies, saplings and crops grow, farmland dries,
// mushrooms spread, snow and ice melt, cactus and reeds grow, and the locked
// chest vanishes. Each operation draws only from the world's random, in a
// fixed order, and fails only when a block write or a list append fails.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct Chunk;
struct World;

// Trees are built by generation, above block behaviour; whoever ticks blocks
// at random hands its tree builder down.
using GrowTree = Result<void> (*)(World& world, BlockPos sapling);

// The row's random-tick operation for the block id at pos; ids without one do nothing.
Result<void> runRandomTick(World& world, BlockPos pos, uint8_t id, GrowTree growTree);

// Grass under light of kGrassDarkLight or less may die; in kGrassSpreadLight
// or more it tries to spread.
inline constexpr uint8_t kGrassDarkLight = 3;
inline constexpr uint8_t kGrassSpreadLight = 9;
Result<void> tickGrass(World& world, BlockPos pos, uint8_t id);
Result<void> tickSapling(World& world, BlockPos pos, uint8_t id, GrowTree growTree);
Result<void> spreadMushroom(World& world, BlockPos pos, uint8_t id);
Result<void> tickCrops(World& world, BlockPos pos, uint8_t id);
Result<void> tickFarmland(World& world, BlockPos pos, uint8_t id);
Result<void> tickSnow(World& world, BlockPos pos, uint8_t id);
Result<void> tickIce(World& world, BlockPos pos, uint8_t id);
Result<void> growCactusOrReed(World& world, BlockPos pos, uint8_t id);
Result<void> tickLockedChest(World& world, BlockPos pos, uint8_t id);

// Farmland's neighbour rule: a solid block on top turns it back into dirt.
Result<void> farmlandNeighborChanged(World& world, BlockPos pos, uint8_t id);

// Queues the block's drop and puts newId (metadata 0) in its place.
Result<void> meltBlock(World& world, BlockPos pos, uint8_t id, uint8_t newId);

// How fast a crop grows: 1 plus what the farmland under and around it
// gives, halved when crops crowd it. A random tick grows it one stage with
// chance 1 in floor(100 / rate).
float cropGrowthRate(World& world, BlockPos pos);

// Rain falls on the position: the weather's rain strength, the column's open
// sky and its climate allow it.
bool isRainingAt(World& world, BlockPos pos);

// The y of the column's highest block, from 127 down to 1, whose material is
// solid or liquid; -1 when there is none. Rain and snow stop on it.
int topSolidOrLiquidY(const Chunk& chunk, int localX, int localZ);

} // namespace quarrow
