// Overworld population: once a chunk's 3 x 3 neighbourhood exists, the 16 x 16
// columns from block (16 cx + 8, 16 cz + 8) are decorated with lakes,
// dungeons, clay, ores, trees, plants, springs and snow. Every choice comes
// from one random seeded from the world seed and the chunk, in a fixed
// order; populations of neighbouring chunks overlap, so the order in which
// chunks are populated is part of the world.
#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "core/random.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

struct TerrainGenerator;
struct World;

// The class of land that decides trees and plants.
enum class BiomeClass : uint8_t {
    Cold,
    DryWarm,
    Desert,
    WetMild,
    Cool,
    WarmSparse,
    WarmWooded,
    HotOpen,
    HotMixed,
    HotLush,
};

// Classifies by the quantised temperature and humidity of one column.
BiomeClass biomeClassOf(double temperature, double humidity);
// The class of the column at block (x, z); population reads it at the
// corner of the area it decorates, block (16 cx + 16, 16 cz + 16).
BiomeClass biomeClassAt(const TerrainGenerator& generator, int32_t x, int32_t z);

// The generator is only read. Errors come from tile records, springs and
// snow; what was placed before the error stays.
Result<void> populateChunk(const TerrainGenerator& generator, World& world, int32_t cx, int32_t cz);

// One dungeon try around centre with half sizes along x and z: a room needs
// a solid floor and ceiling and one to five two-high openings in its rim.
// False when it does not fit (nothing written, nothing drawn); otherwise
// walls, up to two loot chests and the spawner are placed.
Result<bool> tryDungeon(World& world, GameRandom& random, BlockPos centre, int32_t halfX, int32_t halfZ);

// One roll of a dungeon chest's loot; some rolls yield nothing.
std::optional<ItemStack> rollDungeonLoot(GameRandom& random);

// Tree density term from the generator's tree noise at block (x, z).
double treeDensityNoise(const TerrainGenerator& generator, int32_t x, int32_t z);

} // namespace quarrow
