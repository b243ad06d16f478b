// Reference figures from tools/noise_vectors.py, an independent Python
// evaluation of the same formulas in IEEE doubles: equality is bit for bit.
#include <gtest/gtest.h>

#include <vector>

#include "core/gen/terrain_generator.h"

namespace quarrow {
namespace {

// Seed and octave count belong to the reference figures. A fresh random on each call keeps one
// test's figures independent of the others.
OctaveNoise referenceOctaves() {
    GameRandom r(2024);
    return initOctaveNoise(r, 3);
}

// The sizes are asserted first because the loop indexes want by the length of got. EXPECT_EQ
// allows no tolerance on doubles, but it does take 0.0 and -0.0 as equal.
void expectBits(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "index " << i;
}

TEST(NoiseVectors, ImprovedNoiseGrid3d) {
    std::vector<double> out(12);
    perlinOctaves3d(referenceOctaves(), out, {.start{-1.5, 3.25, 7}, .size{2, 3, 2}, .scale{0.7, 13.1, 0.05}});
    // The figures run through y fastest, then z, then x: index 7 is x 1, z 0, y 1, from (1 * 2 +
    // 0) * 3 + 1.
    expectBits(out, {0x1.1cad77bf74fc8p-3, -0x1.e8584f5a2d12dp-2, -0x1.26258e46281d5p+1, 0x1.60f7ee54c20a0p-3,
                     -0x1.095bc32189799p-1, -0x1.2bc76344bac88p+1, 0x1.7cfd275277cfcp-3, -0x1.3100c68a34d20p-1,
                     -0x1.72024bff34168p+1, 0x1.92a1821451c98p-4, -0x1.6588294011cb0p-1, -0x1.7a056eb2598cdp+1});
}

TEST(NoiseVectors, ImprovedNoiseGrid2d) {
    std::vector<double> out(6);
    perlinOctaves3d(referenceOctaves(), out, {.start{100, 0, -40.5}, .size{3, 1, 2}, .scale{1.121, 1, 200}});
    // With a height of 1 the index is ix * 2 + iz, so each pair of figures is one x with its two z
    // values.
    expectBits(out, {-0x1.b6ff858efe5b8p+0, 0x1.573b8fe08a8d6p-1, -0x1.4cc501d3368eep+0, 0x1.6be6e22b49400p-1,
                     0x1.ff60f2dc915f4p-2, 0x1.27ab01f4c4b4ep-2});
}

TEST(NoiseVectors, SimplexOctaves) {
    std::vector<double> out(4);
    simplexOctaves2d(referenceOctaves(), out, {.start{-20, 0, 33}, .size{2, 1, 2}, .scale{0.25, 1, 0.25}}, 1.0 / 1.7);
    expectBits(out, {-0x1.0ef89610054cap+1, -0x1.3265dcb5b708fp+0, -0x1.99f6693faf1a4p+0, -0x1.93618fe886096p-1});
}

TEST(NoiseVectors, Climate) {
    struct Case {
        uint64_t seed;
        int32_t x, z;
        std::vector<double> temperatures, humidities;
    };
    // The second seed is -30000 as an unsigned 64 bit number, and its x origin is negative too, so
    // sign handling is covered.
    const Case cases[] = {
        {1,
         0,
         0,
         {0x1.fcbd366cf3e15p-1, 0x1.fc66a1421fee7p-1, 0x1.fbf8c21a55375p-1, 0x1.fb9da2f70c6dfp-1},
         {0x1.f05c8802fff78p-7, 0x1.8fca362b3085fp-6, 0x1.0dfca75f6f3cdp-6, 0x1.b533d32066040p-6}},
        {0xFFFFFFFFFFFF8AD0ull,
         -512,
         1024,
         {0x1.dfd043510dac8p-1, 0x1.e0e1999d209dep-1, 0x1.de5b3448ea2ffp-1, 0x1.df6a8b9934904p-1},
         {0x1.4ab8d231ac0c2p-1, 0x1.52005f574a1e8p-1, 0x1.4a2e03fb0e9e0p-1, 0x1.5141712b7e069p-1}},
    };
    for (const Case& k : cases) {
        TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, k.seed);
        ClimateGrid c;
        computeClimate(c, g, k.x, k.z);
        // The reference grid is 2 x 2: columns (0, 0), (0, 1), (1, 0), (1, 1).
        const size_t at[] = {0, 1, 16, 17};
        std::vector<double> t, h;
        for (size_t i : at) {
            t.push_back(c[i]);
            // Humidity follows the 256 temperatures in the same array.
            h.push_back(c[256 + i]);
        }
        expectBits(t, k.temperatures);
        expectBits(h, k.humidities);
    }
}

} // namespace
} // namespace quarrow
