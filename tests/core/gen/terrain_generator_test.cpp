/*
 * Checks how the noise sets of a terrain generator are built from a seed and how the climate is
 * read from them. The sets fall in two groups: seven that both dimensions have, and four that only
 * the overworld fills. Generators are built separately and compared set by set by value, which
 * shows what the seed and the dimension decide. The climate cases then hold the one-column reading
 * against the full 16 by 16 grid.
 */
#include <gtest/gtest.h>

#include "core/gen/terrain_generator.h"

namespace quarrow {
namespace {

// Compares contents, not pointers, so sets from two separate builds can be equal. Offsets are
// compared exactly, because equal draws must give identical doubles.
bool sameSet(const OctaveNoise& a, const OctaveNoise& b) {
    if (a.count != b.count) return false;
    for (size_t i = 0; i < a.count; ++i) {
        const NoiseOctave &x = a.view()[i], &y = b.view()[i];
        if (x.xOffset != y.xOffset || x.yOffset != y.yOffset || x.zOffset != y.zOffset ||
            x.permutation != y.permutation) {
            return false;
        }
    }
    return true;
}

std::vector<const OctaveNoise*> terrainSets(const TerrainGenerator& g) {
    return {&g.lowerLimitNoise,   &g.upperLimitNoise, &g.selectorNoise, &g.sandGravelNoise,
            &g.surfaceDepthNoise, &g.scaleNoise,      &g.depthNoise};
}

std::vector<const OctaveNoise*> overworldOnlySets(const TerrainGenerator& g) {
    return {&g.treeNoise, &g.temperatureNoise, &g.humidityNoise, &g.climateVariationNoise};
}

TEST(TerrainGenerator, SetsHaveTheirOctaveCounts) {
    TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, 77);
    std::vector<size_t> counts;
    for (auto* s : terrainSets(g)) counts.push_back(s->count);
    for (auto* s : overworldOnlySets(g)) counts.push_back(s->count);
    // The first seven counts are the shared sets and the last four the overworld's own, in the
    // order the two helpers list them. Changing a helper's order breaks this line.
    EXPECT_EQ(counts, (std::vector<size_t>{16, 16, 8, 4, 4, 10, 16, 8, 4, 4, 2}));
    EXPECT_EQ(g.dimension, Dimension::Overworld);
    EXPECT_EQ(g.seed, 77u);
}

TEST(TerrainGenerator, NetherSharesTheFirstSevenSetsAndStartsItsRandomAtTheSeed) {
    TerrainGenerator o = initTerrainGenerator(Dimension::Overworld, 123456789);
    TerrainGenerator n = initTerrainGenerator(Dimension::Nether, 123456789);
    auto os = terrainSets(o), ns = terrainSets(n);
    for (size_t i = 0; i < os.size(); ++i) EXPECT_TRUE(sameSet(*os[i], *ns[i])) << "set " << i + 1;
    EXPECT_EQ(n.dimension, Dimension::Nether);
    // The nether's running random is back at the seed's starting state after the build, as if the
    // noise sets had drawn nothing from it.
    EXPECT_EQ(n.runningRandom.state, GameRandom(123456789).state);
    for (auto* s : overworldOnlySets(n)) EXPECT_EQ(s->count, 0u);
}

TEST(TerrainGenerator, SameSeedSameSetsAndHighSeedBitsDoNotScramble) {
    const uint64_t seed = 0x0000123456789ABCull;
    TerrainGenerator a = initTerrainGenerator(Dimension::Overworld, seed);
    // The variants differ from seed only in bits 48 and up, which must not affect the sets. Adding
    // 1 below changes a low bit and must, which also shows that sameSet can fail.
    for (uint64_t other : {seed, seed | (uint64_t{1} << 50), seed | (uint64_t{0xFFFF} << 48)}) {
        TerrainGenerator b = initTerrainGenerator(Dimension::Overworld, other);
        auto as = terrainSets(a), bs = terrainSets(b);
        auto ao = overworldOnlySets(a), bo = overworldOnlySets(b);
        as.insert(as.end(), ao.begin(), ao.end());
        bs.insert(bs.end(), bo.begin(), bo.end());
        for (size_t i = 0; i < as.size(); ++i) EXPECT_TRUE(sameSet(*as[i], *bs[i])) << other << " set " << i;
    }
    TerrainGenerator c = initTerrainGenerator(Dimension::Overworld, seed + 1);
    EXPECT_FALSE(sameSet(a.lowerLimitNoise, c.lowerLimitNoise));
    EXPECT_FALSE(sameSet(a.temperatureNoise, c.temperatureNoise));
}

TEST(TerrainGenerator, CopySharesTheOctavesAndFreeKeepsTheCopyUsable) {
    TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, 5);
    TerrainGenerator copy = g;
    // Copying a generator shares the octave storage instead of duplicating it. Freeing one
    // therefore has to drop its own hold only, and the copy must still give the same climate.
    EXPECT_EQ(copy.depthNoise.octaves.get(), g.depthNoise.octaves.get());
    double before = climateAt(copy, 100, -100);
    freeTerrainGenerator(g);
    EXPECT_EQ(g.depthNoise.count, 0u);
    EXPECT_EQ(climateAt(copy, 100, -100), before);
}

TEST(Climate, StaysWithinZeroAndOneEverywhere) {
    for (uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{0xDEADBEEFCAFE}, ~uint64_t{0}}) {
        TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, seed);
        ClimateGrid c;
        for (int32_t x = -4000; x <= 4000; x += 400) {
            computeClimate(c, g, x, x * 3 - 777);
            for (double v : c) {
                EXPECT_GE(v, 0.0);
                EXPECT_LE(v, 1.0);
            }
        }
    }
}

TEST(Climate, ClimateAtEqualsTheFirstColumnOfTheGrid) {
    TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, 42);
    // Corners are block positions, not chunk numbers, and need not be multiples of 16; negative
    // and far ones are included.
    const int32_t corners[][2] = {{0, 0}, {-1, -1}, {16, -32}, {-12345, 6789}, {1 << 20, -(1 << 20)}};
    for (const auto& p : corners) {
        ClimateGrid c;
        computeClimate(c, g, p[0], p[1]);
        EXPECT_EQ(climateAt(g, p[0], p[1]), c[0]);
    }
    // Column (x, z) of the grid is index x * 16 + z.
    ClimateGrid c;
    computeClimate(c, g, 32, 48);
    // Column (3, 5) is index 3 * 16 + 5 = 53. Swapping x and z would read index 83.
    EXPECT_EQ(climateAt(g, 32 + 3, 48 + 5), c[3 * 16 + 5]);
}

TEST(Climate, NetherIsAlwaysHot) {
    TerrainGenerator n = initTerrainGenerator(Dimension::Nether, 42);
    // The nether's climate sets are empty, so the value has to be a constant that reads no noise.
    for (int32_t x : {0, -100, 99999}) EXPECT_EQ(climateAt(n, x, -x), 1.0);
}

} // namespace
} // namespace quarrow
