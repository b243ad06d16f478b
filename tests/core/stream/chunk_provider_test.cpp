#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/gen/terrain_generator.h"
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
                                                 {0, 1},   {1, -1},  {1, 0},  {1, 1}};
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
    for (int y = 124; y <= 127; ++y) c.blocks[static_cast<size_t>(blockIndex(1, y, 0))] = 9;
    c.blocks[static_cast<size_t>(blockIndex(1, 123, 0))] = 3;
    for (int y = 123; y <= 127; ++y) c.blocks[static_cast<size_t>(blockIndex(3, y, 0))] = 9;
    c.blocks[static_cast<size_t>(blockIndex(2, 100, 0))] = 1;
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

} // namespace
} // namespace quarrow
