// Overworld terrain: raw land for an empty chunk from the density field,
// seas of still water up to y 63 with ice on cold columns, grass over dirt
// (sand in deserts, sand and gravel bands near sea level), bedrock at the
// bottom, then caves. A pure function of the seed and the chunk coordinates.
#pragma once

#include <array>
#include <cstdint>

#include "core/gen/generation_stages.h"
#include "core/gen/terrain_generator.h"

namespace quarrow {

struct Chunk;

// The whole overworld terrain of a new chunk, in order: climate and shape
// (the Noise stage), Surface, Caves. Height map and light are the caller's.
void generateOverworldTerrain(const TerrainGenerator& generator, Chunk& chunk, StageWatch* watch = nullptr);

// Its steps.
// Stores the chunk's climate (narrowed) and returns it in double precision.
void storeChunkClimate(const TerrainGenerator& generator, Chunk& chunk, ClimateGrid& climate);
// Stone, water and ice from the interpolated density field.
void shapeOverworldTerrain(const TerrainGenerator& generator, Chunk& chunk, const ClimateGrid& climate);
// Top and filler layers, bands and bedrock, drawn from the chunk's own random.
void paintOverworldSurface(const TerrainGenerator& generator, Chunk& chunk, const ClimateGrid& climate);

// The noise both dimensions paint their surface bands and depths from, by
// column x * 16 + z; sand is the soul sand band in the nether.
struct SurfaceNoise {
    std::array<double, 256> sand, gravel, depth;
};
void sampleSurfaceNoise(const TerrainGenerator& generator, int32_t cx, int32_t cz, SurfaceNoise& noise);

// The chunk random's seed: the same formula seeds the nether's running random.
constexpr int64_t chunkRandomSeed(int32_t cx, int32_t cz) {
    return static_cast<int64_t>(static_cast<uint64_t>(int64_t{cx}) * 341873128712ull +
                                static_cast<uint64_t>(int64_t{cz}) * 132897987541ull);
}

} // namespace quarrow
