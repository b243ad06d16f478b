/*
 * Checks overworld terrain both as a whole and stage by stage. shapeOverworldTerrain lays down
 * stone, water and ice, and paintOverworldSurface then turns the top of the stone into grass, sand
 * or shore. The stage tests feed these two a uniform climate, and the painting tests also a flat
 * slab of stone, so that the expected blocks follow from a few rules. The remaining tests run full
 * generation, directly or through the provider, and check that a chunk depends on its seed and
 * position but not on what was generated before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <unordered_map>

#include "core/gen/overworld_terrain.h"
#include "core/registry/block_ids.h"
#include "core/stream/chunk_provider.h"
#include "core/world/chunk.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// Builds each seed's generator once and keeps it until the process ends, so the returned reference
// stays valid. The tests share these generators, which is why it is const.
const TerrainGenerator& generator(uint64_t seed) {
    static std::unordered_map<uint64_t, std::unique_ptr<TerrainGenerator>> cache;
    auto& g = cache[seed];
    if (!g) g = std::make_unique<TerrainGenerator>(initTerrainGenerator(Dimension::Overworld, seed));
    return *g;
}

std::unique_ptr<Chunk> generated(uint64_t seed, int32_t cx, int32_t cz) {
    auto c = std::make_unique<Chunk>(cx, cz);
    generateOverworldTerrain(generator(seed), *c);
    return c;
}

// Temperature fills the first 256 cells and humidity the next 256. Equal values everywhere leave
// the noise as the only source of difference between columns.
ClimateGrid uniformClimate(double temperature, double humidity) {
    ClimateGrid c;
    for (size_t i = 0; i < 256; ++i) {
        c[i] = temperature;
        c[256 + i] = humidity;
    }
    return c;
}

// Stone up to and including top, air above.
std::unique_ptr<Chunk> flatStone(int32_t cx, int32_t cz, int top) {
    auto c = std::make_unique<Chunk>(cx, cz);
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y <= top; ++y) c->setBlockId(blockIndex(x, y, z), block::kStone);
    return c;
}

TEST(OverworldTerrain, BedrockFloorThinsOutUpToFour) {
    int counts[8] = {};
    for (int32_t cx = -2; cx < 2; ++cx) {
        auto c = generated(3, cx, 1);
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                for (int y = 0; y < kWorldHeight; ++y) {
                    bool bedrock = c->blockAt(blockIndex(x, y, z)) == block::kBedrock;
                    if (y == 0) {
                        EXPECT_TRUE(bedrock);
                    }
                    if (y >= 5) {
                        EXPECT_FALSE(bedrock) << y;
                    }
                    // The bound of 8 keeps the index inside counts and still leaves room above the
                    // last row where bedrock may occur.
                    if (y < 8 && bedrock) ++counts[y];
                }
            }
        }
    }
    // Four chunks of 256 columns each, with the bottom row solid in every one.
    EXPECT_EQ(counts[0], 1024);
    for (int y = 1; y <= 4; ++y) {
        EXPECT_GT(counts[y], 0);
        // The thinning is random per cell, so it is judged by the totals of 1024 columns and not
        // column by column.
        EXPECT_LT(counts[y], counts[y - 1]);
    }
}

TEST(OverworldTerrain, ClimateIsStoredNarrowedAtTheChunkColumnIndex) {
    auto c = generated(9, -3, 5);
    ClimateGrid grid;
    // computeClimate takes block coordinates, so chunk (-3, 5) starts at (-48, 80).
    computeClimate(grid, generator(9), -3 * 16, 5 * 16);
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            // The two arrays run in different orders: the column x 2, z 3 is at 2 * 16 + 3 = 35 in
            // the grid but at (3 << 4) | 2 = 50 in the chunk. The grid value is narrowed to float
            // before comparing because that is how the chunk stores it.
            EXPECT_EQ(c->temperature[static_cast<size_t>((z << 4) | x)], static_cast<float>(grid[x * 16 + z]));
            EXPECT_EQ(c->humidity[static_cast<size_t>((z << 4) | x)], static_cast<float>(grid[256 + x * 16 + z]));
        }
    }
}

// Sea level cells of an ocean chunk: the same cells are ice just below a
// temperature of 0.5 and water at exactly 0.5.
TEST(OverworldTerrain, WaterRatherThanIceAtTemperatureExactlyOneHalf) {
    const TerrainGenerator& g = generator(1);
    int found = 0;
    // Walks along x until some chunk has an open cell at sea level, and stops after that chunk.
    for (int32_t cx = 0; cx < 40 && found == 0; ++cx) {
        Chunk warm(cx, 0), cold(cx, 0);
        shapeOverworldTerrain(g, warm, uniformClimate(0.5, 0.5));
        // nextafter gives the largest double below 0.5, so the two climates stand directly on
        // either side of the limit.
        shapeOverworldTerrain(g, cold, uniformClimate(std::nextafter(0.5, 0.0), 0.5));
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                int i = blockIndex(x, 63, z);
                // Stone at this height is land, where neither water nor ice is expected.
                if (warm.blockAt(i) == block::kStone) continue;
                ++found;
                EXPECT_EQ(warm.blockAt(i), block::kStillWater);
                EXPECT_EQ(cold.blockAt(i), block::kIce);
                // Neighbouring indices are neighbouring heights, so i - 1 is y 62 and i + 1 is y
                // 64. The cold may change only the surface cell, not what lies below it.
                EXPECT_EQ(warm.blockAt(i - 1), cold.blockAt(i - 1));
                EXPECT_EQ(warm.blockAt(i + 1), block::kAir);
            }
        }
    }
    // The loop may end without having met any open water, and then nothing above would have been
    // checked.
    EXPECT_GT(found, 0);
}

TEST(OverworldTerrain, SurfaceBandEndsAtSixtyFive) {
    // First stone at 66: the column top and filler stay whatever the bands say.
    auto c = flatStone(4, 4, 66);
    paintOverworldSurface(generator(2), *c, uniformClimate(0.5, 0.5));
    int grass = 0;
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            uint8_t top = c->blockAt(blockIndex(x, 66, z));
            ASSERT_TRUE(top == block::kGrass || top == block::kAir) << int(top); // air where the depth came out <= 0
            if (top == block::kGrass) {
                ++grass;
                // Top and filler go together: a grass top has dirt under it, while a column with
                // no depth loses its top block and keeps bare stone below.
                EXPECT_EQ(c->blockAt(blockIndex(x, 65, z)), block::kDirt);
            } else {
                EXPECT_EQ(c->blockAt(blockIndex(x, 65, z)), block::kStone);
            }
        }
    }
    EXPECT_GT(grass, 200);
}

TEST(OverworldTerrain, BandsShapeTheShoreAndDepthZeroLeavesBareStone) {
    // First stone at 63: a sand band gives sand, a gravel band or a depth of
    // zero gives still water in place of the top; nothing else is possible.
    auto c = flatStone(-7, 12, 63);
    paintOverworldSurface(generator(2), *c, uniformClimate(0.5, 0.5));
    // Indexed by block id, which fits because ids are 8 bits wide.
    int seen[256] = {};
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            uint8_t top = c->blockAt(blockIndex(x, 63, z));
            uint8_t below = c->blockAt(blockIndex(x, 62, z));
            ++seen[top];
            switch (top) {
            case block::kSand: EXPECT_EQ(below, block::kSand); break;
            case block::kGrass: EXPECT_EQ(below, block::kDirt); break;
            case block::kStillWater:
                // The block underneath tells the two causes of water apart: gravel for the gravel
                // band, stone for a depth of zero.
                EXPECT_TRUE(below == block::kGravel || below == block::kStone) << int(below);
                break;
            default: ADD_FAILURE() << "top " << int(top);
            }
        }
    }
    EXPECT_GT(seen[block::kSand] + seen[block::kStillWater], 0);
}

TEST(OverworldTerrain, DesertGivesSandWithSandstoneOnlyUnderSand) {
    auto c = flatStone(0, 0, 70);
    // Full temperature with zero humidity makes every column a desert.
    paintOverworldSurface(generator(5), *c, uniformClimate(1.0, 0.0));
    int sandstone = 0;
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            uint8_t top = c->blockAt(blockIndex(x, 70, z));
            EXPECT_TRUE(top == block::kSand || top == block::kAir) << int(top);
            // Stops at 69 so that the block above is at most the top at 70. As the top is never
            // sandstone, each run of sandstone that passes this check must end in sand.
            for (int y = 1; y < 70; ++y) {
                if (c->blockAt(blockIndex(x, y, z)) != block::kSandstone) continue;
                ++sandstone;
                uint8_t above = c->blockAt(blockIndex(x, y + 1, z));
                EXPECT_TRUE(above == block::kSand || above == block::kSandstone);
            }
        }
    }
    EXPECT_GT(sandstone, 0);
}

TEST(OverworldTerrain, GeneratingTwiceGivesTheSameChunk) {
    auto a = generated(77, 10, -10);
    // Both results are thrown away. The first call reuses the same generator on a neighbouring
    // chunk and the second runs another seed at the same place, so state kept by either would show
    // in b.
    generated(77, 11, -10);
    generated(78, 10, -10);
    auto b = generated(77, 10, -10);
    EXPECT_EQ(a->blocks, b->blocks);
    EXPECT_EQ(a->temperature, b->temperature);
    EXPECT_TRUE(a->modified);
}

// Through the provider: a chunk is the same whichever chunks came before it.
TEST(OverworldTerrain, ChunkDoesNotDependOnGenerationOrder) {
    TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, 31337);
    World first, second;
    // The first world asks for (0, 0) before anything else, the second only after two other
    // chunks.
    for (auto [cx, cz] : {std::pair{0, 0}, {5, 5}}) ASSERT_TRUE(provideChunk(first, g, cx, cz));
    for (auto [cx, cz] : {std::pair{5, 5}, {-3, 2}, {0, 0}}) ASSERT_TRUE(provideChunk(second, g, cx, cz));
    // (0, 0) is made present by the 5th call of its scan; both worlds make it now.
    for (int n = 0; n < 4; ++n) {
        ASSERT_TRUE(provideChunk(first, g, 0, 0));
        ASSERT_TRUE(provideChunk(second, g, 0, 0));
    }
    Chunk* a = getChunk(first, 0, 0);
    Chunk* b = getChunk(second, 0, 0);
    // The pointers are checked first because a chunk that is not present comes back as null, and
    // the comparisons below read through them.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->blocks, b->blocks);
    EXPECT_EQ(a->skyLight, b->skyLight);
    EXPECT_EQ(a->heightMap, b->heightMap);
}

} // namespace
} // namespace quarrow
