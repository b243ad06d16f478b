#include "core/gen/terrain_pool.h"

#include <gtest/gtest.h>

#include "core/gen/generation_stages.h"

namespace quarrow {
namespace {

bool sameTerrain(const Chunk& a, const Chunk& b) {
    return a.cx == b.cx && a.cz == b.cz && a.blocks == b.blocks && a.metadata == b.metadata &&
           a.skyLight == b.skyLight && a.blockLight == b.blockLight && a.heightMap == b.heightMap &&
           a.temperature == b.temperature && a.humidity == b.humidity;
}

// What a worker makes is what generating on the caller's thread makes, and
// the running random it hands back is the one that generating leaves (the
// nether's population goes on from it).
TEST(TerrainPool, ChunkAndRunningRandomMatchGeneratingHere) {
    for (Dimension dimension : {Dimension::Overworld, Dimension::Nether}) {
        TerrainGenerator here = initTerrainGenerator(dimension, 777);
        TerrainPool pool(here, 3);
        const std::pair<int32_t, int32_t> chunks[] = {{0, 0}, {-5, 9}, {31, -2}, {1000, -1000}};
        for (auto [cx, cz] : chunks) ASSERT_TRUE(pool.request(cx, cz));
        for (auto [cx, cz] : chunks) {
            SCOPED_TRACE(::testing::Message() << cx << "," << cz);
            NewTerrain made = pool.take(cx, cz);
            ASSERT_NE(made.chunk, nullptr);
            Chunk expected(cx, cz);
            generateNewChunk(here, expected);
            EXPECT_TRUE(sameTerrain(*made.chunk, expected));
            EXPECT_EQ(made.runningRandom.state, here.runningRandom.state);
        }
        EXPECT_EQ(pool.pending(), 0u);
    }
}

TEST(TerrainPool, RequestsAreKeyedByPositionAndBounded) {
    TerrainPool pool(initTerrainGenerator(Dimension::Overworld, 5), 1);
    EXPECT_EQ(pool.take(4, 4).chunk, nullptr); // never asked for
    ASSERT_TRUE(pool.request(4, 4));
    ASSERT_TRUE(pool.request(4, 4));
    EXPECT_EQ(pool.pending(), 1u);
    pool.cancel(4, 4);
    EXPECT_EQ(pool.pending(), 0u);
    EXPECT_EQ(pool.take(4, 4).chunk, nullptr);
    ASSERT_TRUE(pool.request(4, 4)); // asked again after a cancel: a new request
    EXPECT_NE(pool.take(4, 4).chunk, nullptr);
    EXPECT_EQ(pool.take(4, 4).chunk, nullptr); // taken once
    // The bound: one worker cannot keep up, so the requests pile up to it.
    size_t accepted = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(kMaxTerrainRequests) + 10; ++i) accepted += pool.request(i, 100);
    EXPECT_EQ(accepted, kMaxTerrainRequests);
    EXPECT_FALSE(pool.request(-1, -1));
    pool.cancel(0, 100);
    EXPECT_TRUE(pool.request(-1, -1));
}

} // namespace
} // namespace quarrow
