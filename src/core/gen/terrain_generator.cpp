/*
 * Builds the noise sets of a generator from the world seed, and empties or hands over a finished
 * one. The sets drawn from one random depend on each other's order, while the climate sets have
 * randoms of their own.
 */
#include "core/gen/terrain_generator.h"

namespace quarrow {
namespace {

// Each set continues the draws of the previous one.
void initSets(GameRandom& r, std::initializer_list<std::pair<OctaveNoise*, size_t>> sets) {
    for (auto [set, count] : sets) *set = initOctaveNoise(r, count);
}

} // namespace

TerrainGenerator initTerrainGenerator(Dimension dimension, uint64_t seed) {
    TerrainGenerator g;
    GameRandom r(static_cast<int64_t>(seed));
    // The list order is the draw order: swapping two entries or changing a count alters the sets
    // after it. Both dimensions draw all seven.
    initSets(r, {{&g.lowerLimitNoise, 16},
                 {&g.upperLimitNoise, 16},
                 {&g.selectorNoise, 8},
                 {&g.sandGravelNoise, 4},
                 {&g.surfaceDepthNoise, 4},
                 {&g.scaleNoise, 10},
                 {&g.depthNoise, 16}});
    g.seed = seed;
    g.dimension = dimension;
    switch (dimension) {
    case Dimension::Nether:
        // Starts where r started, not where it stands now.
        g.runningRandom.setSeed(static_cast<int64_t>(seed));
        // The nether leaves here with its tree and climate sets still empty.
        return g;
    case Dimension::Overworld: break;
    }
    // Goes on from where depthNoise left r, so it must follow the list above.
    initSets(r, {{&g.treeNoise, 8}});
    // The climate randoms take the full 64-bit product; masking comes with the seeding.
    GameRandom t(static_cast<int64_t>(seed * 9871ull));
    GameRandom h(static_cast<int64_t>(seed * 39811ull));
    GameRandom v(static_cast<int64_t>(seed * 543321ull));
    initSets(t, {{&g.temperatureNoise, 4}});
    initSets(h, {{&g.humidityNoise, 4}});
    initSets(v, {{&g.climateVariationNoise, 2}});
    return g;
}

void freeTerrainGenerator(TerrainGenerator& generator) {
    Dimension dimension = generator.dimension;
    uint64_t seed = generator.seed;
    // Resets every field, hence the two values saved before it.
    generator = TerrainGenerator{};
    generator.dimension = dimension;
    generator.seed = seed;
}

void TerrainGeneratorDeleter::operator()(TerrainGenerator* generator) const noexcept { delete generator; }

TerrainGeneratorPtr makeTerrainGenerator(TerrainGenerator&& generator) {
    return TerrainGeneratorPtr(new TerrainGenerator(std::move(generator)));
}

} // namespace quarrow
