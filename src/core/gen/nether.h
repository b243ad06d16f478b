// The nether: a closed cavern of netherrack between a bedrock floor and
// ceiling over a lava sea below y 32, with soul sand and gravel near y 64;
// population adds lava springs, fire, hanging glowstone and mushrooms. All
// of its draws come from the generator's running random: terrain reseeds it
// per chunk, population continues from wherever it was left, so population
// depends on which chunks were generated and populated before.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/gen/generation_stages.h"
#include "core/random.h"
#include "core/types.h"

namespace quarrow {

struct Chunk;
struct TerrainGenerator;
struct World;

// Terrain and caves of a new chunk, in order: shape (the Noise stage),
// Surface, Caves. Height map and light are the caller's.
void generateNetherTerrain(TerrainGenerator& generator, Chunk& chunk, StageWatch* watch = nullptr);

// The nether's climate, the same in every column: hot and dry.
void storeNetherClimate(Chunk& chunk);

Result<void> populateNether(TerrainGenerator& generator, World& world, int32_t cx, int32_t cz);

// Flowing lava under netherrack where exactly four of the five sides and
// bottom are netherrack and one is open; its first flow runs at once.
Result<void> placeNetherLavaSpring(World& world, BlockPos pos);

// A glowstone cluster hanging from a netherrack ceiling, grown downwards.
Result<void> generateGlowstone(World& world, GameRandom& random, BlockPos pos);

} // namespace quarrow
