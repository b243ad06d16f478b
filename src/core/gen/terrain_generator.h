// The terrain generator of one dimension: the seeded noise sets every chunk
// of that dimension is generated from, and the climate of columns. It is
// built once from the world seed; the order of its draws fixes every world.
#pragma once

#include <array>
#include <cstdint>

#include "core/gen/noise.h"
#include "core/random.h"
#include "core/world/world.h"

namespace quarrow {

// The sea's surface: overworld water fills the open cells below it and those
// at it where the column is not frozen. Both dimensions paint a column's top
// layer only from here up and flood a bare column up to here, so shores and
// sea floors meet at this height.
inline constexpr int kSeaLevel = 63;
// Columns whose ground lies in these heights take the sand, gravel or soul
// sand band instead of their own layers: the beaches and shallows around the
// sea level.
inline constexpr int kShoreBandLow = 60;
inline constexpr int kShoreBandHigh = 65;

// A copy shares the octave storage (it never changes after creation), so
// handing population a copy costs little; the nether's running random is
// copied by value.
struct TerrainGenerator {
    OctaveNoise lowerLimitNoise;   // 16 octaves
    OctaveNoise upperLimitNoise;   // 16
    OctaveNoise selectorNoise;     // 8
    OctaveNoise sandGravelNoise;   // 4; soul sand and gravel in the nether
    OctaveNoise surfaceDepthNoise; // 4
    OctaveNoise scaleNoise;        // 10; overworld only
    OctaveNoise depthNoise;        // 16; overworld only
    // Overworld only.
    OctaveNoise treeNoise;             // 8
    OctaveNoise temperatureNoise;      // simplex, 4
    OctaveNoise humidityNoise;         // simplex, 4
    OctaveNoise climateVariationNoise; // simplex, 2
    // Nether only: reseeded for every nether chunk generated.
    GameRandom runningRandom;
    uint64_t seed = 0;
    Dimension dimension = Dimension::Overworld;
};

TerrainGenerator initTerrainGenerator(Dimension dimension, uint64_t seed);

// Releases the octave sets of the generator's kind (storage shared with
// copies stays alive while they hold it).
void freeTerrainGenerator(TerrainGenerator& generator);

// An owned generator for a World.
TerrainGeneratorPtr makeTerrainGenerator(TerrainGenerator&& generator);

// 256 temperatures then 256 humidities, each indexed x * 16 + z from the corner.
using ClimateGrid = std::array<double, 512>;

// The climate of the 16 x 16 columns from block (x, z) to (x + 15, z + 15),
// from an overworld generator.
void computeClimate(ClimateGrid& out, const TerrainGenerator& generator, int32_t x, int32_t z);

// Temperature of one column; exactly 1.0 for the nether.
double climateAt(const TerrainGenerator& generator, int32_t x, int32_t z);
// Humidity of one column, from an overworld generator.
double humidityAt(const TerrainGenerator& generator, int32_t x, int32_t z);

} // namespace quarrow
