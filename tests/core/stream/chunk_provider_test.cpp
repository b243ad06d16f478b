#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/gen/terrain_generator.h"
#include "core/gen/terrain_pool.h"
#include "core/registry/block_ids.h"
#include "core/stream/chunk_provider.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

TerrainGenerator& overworld() {
    static TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, 8675309);
    return g;
}

std::vector<std::pair<int32_t, int32_t>> heldChunks(World& w) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& [key, chunk] : w.chunks) out.emplace_back(chunk->cx, chunk->cz);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ChunkProvider, CompleteChunkAnswersTwoWithoutLookingAround) {
    World w;
    w.populatedChunks.insert(chunkKey(3, -3));
    auto r = provideChunk(w, overworld(), 3, -3);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, ProvideStatus::AlreadyComplete);
    EXPECT_TRUE(w.chunks.empty());
}

TEST(ChunkProvider, NineCallsFillTheNeighbourhoodInScanOrderThenPopulate) {
    World w;
    const std::pair<int32_t, int32_t> order[] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0},
                                                 {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    for (auto [x, z] : order) {
        auto r = provideChunk(w, overworld(), 0, 0);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, ProvideStatus::MadePresent);
        ASSERT_NE(getChunk(w, x, z), nullptr) << x << "," << z;
        EXPECT_TRUE(getChunk(w, x, z)->modified);
        EXPECT_TRUE(w.populatedChunks.empty());
    }
    EXPECT_EQ(w.chunks.size(), 9u);
    auto tenth = provideChunk(w, overworld(), 0, 0);
    ASSERT_TRUE(tenth);
    EXPECT_EQ(*tenth, ProvideStatus::Completed);
    EXPECT_TRUE(w.populatedChunks.contains(chunkKey(0, 0)));
    EXPECT_EQ(w.populatedChunks.size(), 1u);
    auto eleventh = provideChunk(w, overworld(), 0, 0);
    ASSERT_TRUE(eleventh);
    EXPECT_EQ(*eleventh, ProvideStatus::AlreadyComplete);
    EXPECT_EQ(w.chunks.size(), 9u);
}

// The world reaches 2^25 blocks (chunk 2^21) from the origin on x and z.
// The chunks at its four corners are made, populated and lit in both
// dimensions, with every sum near the edge checked by the sanitizer build;
// a chunk one further, or anywhere out to the end of the 32-bit range, is
// refused and nothing is made.
TEST(ChunkProvider, ChunksAtTheWorldsCornersAreMadeAndThoseBeyondRefused) {
    constexpr int32_t kEdge = 1 << 21;
    const std::pair<int32_t, int32_t> corners[] = {{kEdge, kEdge}, {-kEdge, -kEdge}, {kEdge, -kEdge}, {-kEdge, kEdge}};
    for (Dimension dimension : {Dimension::Overworld, Dimension::Nether}) {
        TerrainGenerator g = initTerrainGenerator(dimension, 8675309);
        for (auto [x, z] : corners) {
            World w;
            w.dimension = dimension;
            ASSERT_TRUE(provideChunkFully(w, g, x, z)) << x << "," << z;
            EXPECT_TRUE(w.populatedChunks.contains(chunkKey(x, z)));
            EXPECT_EQ(w.chunks.size(), 9u);
        }
    }
    const std::pair<int32_t, int32_t> beyond[] = {
        {kEdge + 1, 0}, {0, -kEdge - 1},      {-kEdge - 1, kEdge + 1},
        {INT32_MAX, 0}, {0, 2147483647 >> 4}, {INT32_MIN, INT32_MIN},
    };
    for (auto [x, z] : beyond) {
        World w;
        auto r = provideChunk(w, overworld(), x, z);
        ASSERT_FALSE(r) << x << "," << z;
        EXPECT_EQ(errorName(r.error()), "OutsideWorld");
        EXPECT_TRUE(w.chunks.empty());
        EXPECT_FALSE(provideChunkFully(w, overworld(), x, z));
        EXPECT_TRUE(w.chunks.empty());
    }
}

TEST(ChunkProvider, NeighbourPresentAlreadyIsSkipped) {
    World w;
    for (auto [x, z] : {std::pair{-1, -1}, {0, 0}}) {
        ASSERT_TRUE(provideChunk(w, overworld(), x, z));
    }
    // (0, 0)'s scan finds (-1, -1) present and makes (-1, 0) next.
    EXPECT_EQ(heldChunks(w), (std::vector<std::pair<int32_t, int32_t>>{{-2, -2}, {-1, -1}}));
    ASSERT_TRUE(provideChunk(w, overworld(), 0, 0));
    EXPECT_EQ(heldChunks(w), (std::vector<std::pair<int32_t, int32_t>>{{-2, -2}, {-1, -1}, {-1, 0}}));
}

TEST(ChunkProvider, PopulatedChunkIsLitWithItsNeighbours) {
    World w;
    for (int n = 0; n < 10; ++n) ASSERT_TRUE(provideChunk(w, overworld(), 0, 0));
    Chunk* c = getChunk(w, 0, 0);
    ASSERT_NE(c, nullptr);
    // Open sky over every column: the cell above the height map sees 15.
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            int h = c->heightMap[static_cast<size_t>(columnIndex(x, z))];
            ASSERT_LT(h, kWorldHeight);
            EXPECT_EQ(c->skyLightAt(blockIndex(x, h, z)), 15);
        }
    }
}

TEST(ChunkProvider, IsAreaPopulatedNeedsAllNine) {
    World w;
    EXPECT_FALSE(isAreaPopulated(w, 0, 0));
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) w.populatedChunks.insert(chunkKey(5 + i, -5 + j));
    EXPECT_TRUE(isAreaPopulated(w, 5, -5));
    EXPECT_FALSE(isAreaPopulated(w, 6, -5));
    for (auto [i, j] : {std::pair{-1, -1}, {0, 0}, {1, 1}, {1, -1}}) {
        World partial;
        partial.populatedChunks = w.populatedChunks;
        partial.populatedChunks.erase(chunkKey(5 + i, -5 + j));
        EXPECT_FALSE(isAreaPopulated(partial, 5, -5)) << i << "," << j;
    }
}

// Records the stages the provider runs; a stage that ends is the one that began last.
class StageLog final : public StageWatch {
public:
    std::vector<GenerationStage> stages;
    bool balanced() const { return paired && !open; }
    void stageBegins(GenerationStage stage) override {
        paired = paired && !open;
        open = stage;
        stages.push_back(stage);
    }
    void stageEnds(GenerationStage stage) override {
        paired = paired && open == stage;
        open.reset();
    }

private:
    bool paired = true;
    std::optional<GenerationStage> open;
};

TEST(ChunkProvider, WatchSeesEveryStageInOrderForBothDimensions) {
    using S = GenerationStage;
    for (Dimension dimension : {Dimension::Overworld, Dimension::Nether}) {
        TerrainGenerator g = initTerrainGenerator(dimension, 4242);
        World w;
        w.dimension = dimension;
        StageLog log;
        ASSERT_TRUE(provideChunkFully(w, g, 0, 0, &log));
        std::vector<S> want;
        for (int n = 0; n < 9; ++n) want.insert(want.end(), {S::Noise, S::Surface, S::Caves, S::Light});
        want.insert(want.end(), {S::Population, S::Relight});
        EXPECT_EQ(log.stages, want);
        EXPECT_TRUE(log.balanced());
    }
}

TEST(ChunkProvider, InitialSkyLightRunsDownUntilItIsSpent) {
    Chunk c(0, 0);
    c.skyLight.fill(0x77); // cells the light never reaches keep their value
    // Column (0, 0): air. Column (1, 0): four still water blocks at the top
    // over dirt. Column (3, 0): five of them over air. Column (2, 0): stone at 100.
    for (int y = 124; y <= 127; ++y) c.setBlockId(blockIndex(1, y, 0), 9);
    c.setBlockId(blockIndex(1, 123, 0), 3);
    for (int y = 123; y <= 127; ++y) c.setBlockId(blockIndex(3, y, 0), 9);
    c.setBlockId(blockIndex(2, 100, 0), 1);
    setInitialSkyLight(c);
    for (int y = 1; y < kWorldHeight; ++y) EXPECT_EQ(c.skyLightAt(blockIndex(0, y, 0)), 15) << y;
    EXPECT_EQ(c.skyLightAt(blockIndex(0, 0, 0)), 7);
    const int water[] = {12, 9, 6, 3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.skyLightAt(blockIndex(1, 127 - i, 0)), water[i]);
    EXPECT_EQ(c.skyLightAt(blockIndex(1, 123, 0)), 7);
    EXPECT_EQ(c.skyLightAt(blockIndex(3, 124, 0)), 3);
    for (int y = 0; y <= 123; ++y) EXPECT_EQ(c.skyLightAt(blockIndex(3, y, 0)), 7) << y;
    EXPECT_EQ(c.skyLightAt(blockIndex(2, 101, 0)), 15);
    EXPECT_EQ(c.skyLightAt(blockIndex(2, 100, 0)), 7);
    EXPECT_TRUE(c.modified);
}

// Everything a provided square leaves in a world, to compare two worlds.
void expectSameWorld(const World& a, const World& b) {
    ASSERT_EQ(a.chunks.size(), b.chunks.size());
    for (const auto& [key, chunk] : a.chunks) {
        auto other = b.chunks.find(key);
        ASSERT_NE(other, b.chunks.end()) << chunkKeyX(key) << "," << chunkKeyZ(key);
        const Chunk& c = *other->second;
        EXPECT_TRUE(chunk->blocks == c.blocks && chunk->metadata == c.metadata && chunk->skyLight == c.skyLight &&
                    chunk->blockLight == c.blockLight && chunk->heightMap == c.heightMap &&
                    chunk->temperature == c.temperature && chunk->humidity == c.humidity)
            << chunkKeyX(key) << "," << chunkKeyZ(key);
    }
    EXPECT_EQ(a.populatedChunks, b.populatedChunks);
    ASSERT_EQ(a.chestTiles.size(), b.chestTiles.size());
    for (const auto& [pos, chest] : a.chestTiles) {
        ASSERT_TRUE(b.chestTiles.contains(pos));
        EXPECT_EQ(chest.slots, b.chestTiles.at(pos).slots);
    }
    ASSERT_EQ(a.spawnerTiles.size(), b.spawnerTiles.size());
    for (const auto& [pos, spawner] : a.spawnerTiles) {
        ASSERT_TRUE(b.spawnerTiles.contains(pos));
        EXPECT_EQ(spawner.mobName, b.spawnerTiles.at(pos).mobName);
    }
    const auto ticksA = a.scheduledTicks.inRunOrder(), ticksB = b.scheduledTicks.inRunOrder();
    ASSERT_EQ(ticksA.size(), ticksB.size());
    for (size_t i = 0; i < ticksA.size(); ++i) {
        EXPECT_EQ(ticksA[i].pos, ticksB[i].pos);
        EXPECT_EQ(ticksA[i].dueTick, ticksB[i].dueTick);
    }
}

// Terrain from worker threads gives the same world as terrain made on the
// world's thread: with one worker and with eight, asked ahead in the
// provider's order or only by the provider itself, in both dimensions.
TEST(ChunkProvider, WorldIsTheSameWithAnyNumberOfWorkers) {
    for (Dimension dimension : {Dimension::Overworld, Dimension::Nether}) {
        SCOPED_TRACE(dimension == Dimension::Nether ? "nether" : "overworld");
        std::vector<std::pair<int32_t, int32_t>> square;
        for (int32_t cx = -2; cx <= 2; ++cx) {
            for (int32_t cz = 3; cz <= 7; ++cz) square.emplace_back(cx, cz);
        }
        // Returns the generator's running random at the end.
        auto provide = [&](World& world, size_t threads, bool askAhead) {
            TerrainGenerator g = initTerrainGenerator(dimension, 2024);
            world.dimension = dimension;
            std::optional<TerrainPool> pool;
            if (threads > 0) pool.emplace(g, threads);
            if (pool && askAhead) {
                for (auto [cx, cz] : chunksMadePresent(square)) EXPECT_TRUE(pool->request(cx, cz));
            }
            for (auto [cx, cz] : square) {
                EXPECT_TRUE(provideChunkFully(world, g, cx, cz, nullptr, pool ? &*pool : nullptr));
            }
            if (pool) {
                EXPECT_EQ(pool->pending(), 0u);
            }
            return g.runningRandom.state;
        };
        World alone, one, eight, eightOnDemand;
        const uint64_t random = provide(alone, 0, false);
        EXPECT_EQ(provide(one, 1, true), random);
        EXPECT_EQ(provide(eight, 8, true), random);
        EXPECT_EQ(provide(eightOnDemand, 8, false), random);
        expectSameWorld(alone, one);
        expectSameWorld(alone, eight);
        expectSameWorld(alone, eightOnDemand);
    }
}

// A torch placed beside a chunk border waits in the changed positions while
// the provider generates, populates and lights the chunks next to it, with
// and without a pool: nothing there drops it, and the relight that follows
// lights it on both sides of the border.
TEST(ChunkProvider, ChangedPositionsOutliveGenerationNearby) {
    for (size_t threads : {size_t{0}, size_t{2}}) {
        SCOPED_TRACE(threads);
        World w;
        TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, 8675309);
        std::optional<TerrainPool> pool;
        if (threads > 0) pool.emplace(g, threads);
        TerrainPool* ask = pool ? &*pool : nullptr;
        ASSERT_TRUE(provideChunkFully(w, g, 0, 0, nullptr, ask));
        const Chunk& home = *getChunk(w, 0, 0);
        const int top = home.heightMap[static_cast<size_t>(columnIndex(15, 8))];
        ASSERT_LT(top + 1, kWorldHeight);
        const BlockPos torch{15, top, 8};
        ASSERT_TRUE(setBlockAndMetadata(w, torch, block::kTorch, 5));
        ASSERT_EQ(w.changedPositions, std::vector<BlockPos>{torch});
        for (auto [cx, cz] : {std::pair{1, 0}, {2, 0}, {1, 1}, {1, -1}}) {
            ASSERT_TRUE(provideChunkFully(w, g, cx, cz, nullptr, ask));
        }
        // Population adds its own (springs), after the torch.
        ASSERT_FALSE(w.changedPositions.empty());
        EXPECT_EQ(w.changedPositions.front(), torch);
        relightChangedPositions(w);
        EXPECT_TRUE(w.changedPositions.empty());
        EXPECT_EQ(getChunk(w, 0, 0)->blockLightAt(blockIndex(15, top, 8)), 14);
        EXPECT_EQ(getChunk(w, 0, 0)->blockLightAt(blockIndex(15, top + 1, 8)), 13);
        // Across the border, in the open above the neighbour's ground: one
        // less for each step from the torch, up its open column then east.
        const Chunk& east = *getChunk(w, 1, 0);
        const int y = std::max<int>(top + 1, east.heightMap[static_cast<size_t>(columnIndex(0, 8))]);
        ASSERT_LT(y, kWorldHeight);
        EXPECT_EQ(east.blockLightAt(blockIndex(0, y, 8)), std::max(0, 13 - (y - top)));
    }
}

// The order a caller asks a pool in: each provided chunk's missing
// neighbours, x outer and z inner, none twice.
TEST(ChunkProvider, ChunksMadePresentFollowTheProvidersOrder) {
    World w;
    const std::vector<std::pair<int32_t, int32_t>> provided{{0, 0}, {0, 1}};
    const auto order = chunksMadePresent(provided);
    std::vector<std::pair<int32_t, int32_t>> made;
    for (auto [cx, cz] : provided) {
        for (;;) {
            const size_t before = w.chunks.size();
            auto r = provideChunk(w, overworld(), cx, cz);
            ASSERT_TRUE(r);
            if (*r != ProvideStatus::MadePresent) break;
            ASSERT_EQ(w.chunks.size(), before + 1);
            for (int32_t x = cx - 1; x <= cx + 1; ++x) {
                for (int32_t z = cz - 1; z <= cz + 1; ++z) {
                    if (getChunk(w, x, z) != nullptr &&
                        std::find(made.begin(), made.end(), std::pair{x, z}) == made.end()) {
                        made.emplace_back(x, z);
                    }
                }
            }
        }
    }
    EXPECT_EQ(order, made);
    EXPECT_EQ(order.size(), 12u);
}

} // namespace
} // namespace quarrow
