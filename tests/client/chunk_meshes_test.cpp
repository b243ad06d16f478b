// The chunk meshes without a GPU: the dirty set's walk on an injected clock,
// the marks of the render hook, the column mesher's loop and the frustum.
#include <cstring>

#include <gtest/gtest.h>

#include "client/app/app_state.h"
#include "client/render/camera.h"
#include "client/render/chunk_meshes.h"
#include "client/render/scene.h"
#include "core/blocks/block_update.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "mesher_fixture.h"

namespace quarrow::test {
namespace {

// Time stands still unless a caller sleeps or a test sets it, so whether a deadline has passed
// never depends on how fast the test runs.
class StillClock final : public Clock {
public:
    uint64_t nowNs() override { return now; }
    void sleepNs(uint64_t ns) override { now += ns; }
    uint64_t now = 1'000'000;
};

// Columns loaded and dirty at the given chunk coordinates; the player stands
// at the centre of column (0, 0).
struct DirtyFixture {
    World world;
    ChunkRenderState state;
    StillClock clock;
    std::vector<ChunkKey> rebuilt;

    void dirty(int32_t cx, int32_t cz, bool loaded = true) {
        if (loaded) getOrCreateChunk(world, cx, cz);
        state.dirtyChunks.insert(chunkKey(cx, cz));
    }
    uint32_t frame(std::optional<uint64_t> deadline) {
        return rebuildDirtyColumns(state, world, 8.0, 8.0, deadline, clock,
                                   [this](Chunk& c) { rebuilt.push_back(chunkKey(c.cx, c.cz)); });
    }
};

TEST(ChunkRemesh, WithoutAFrameLimitTwoFarColumnsAFrameNearestFirst) {
    DirtyFixture f;
    // The nearest centre, that of column 2, is 32 blocks away, so all ten are far and only the
    // allowance of two a frame applies.
    for (int i = 0; i < 10; ++i) f.dirty(2 + i, 0);
    EXPECT_EQ(f.frame(std::nullopt), 2u);
    EXPECT_EQ(f.rebuilt, (std::vector<ChunkKey>{chunkKey(2, 0), chunkKey(3, 0)}));
    EXPECT_EQ(f.state.dirtyChunks.size(), 8u);
    EXPECT_EQ(f.frame(std::nullopt), 2u);
    // The list runs on from the first frame: columns 2 and 3, then 4 and 5.
    EXPECT_EQ(f.rebuilt[3], chunkKey(5, 0));
}

// Five columns have their centre within 16 blocks of a player at a column's
// centre (the edge ones exactly at 256): all are rebuilt at once, beside the
// two far ones of the frame.
TEST(ChunkRemesh, NearColumnsAreNeverPutOff) {
    DirtyFixture f;
    for (auto [x, z] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {2, 0}, {3, 0}, {-2, 2}, {5, 5}}) {
        f.dirty(x, z);
    }
    // The near five use none of the far allowance, which goes to (1, 1) at a squared distance of
    // 512 and (2, 0) at 1024; the other three wait.
    EXPECT_EQ(f.frame(std::nullopt), 7u);
    EXPECT_EQ(f.rebuilt.front(), chunkKey(0, 0));
    EXPECT_EQ(f.state.dirtyChunks.size(), 3u);
}

// Were the edge counted as far, (1, 0) and (4, 0) would use up the two far rebuilds and the frame
// would return 2 rather than 3.
TEST(ChunkRemesh, SquaredDistanceOf256CountsAsNear) {
    DirtyFixture f;
    f.dirty(1, 0); // centre (24, 8): exactly 16 blocks off
    f.dirty(4, 0);
    f.dirty(5, 0);
    f.dirty(6, 0);
    EXPECT_EQ(f.frame(std::nullopt), 3u);
    EXPECT_EQ(f.state.dirtyChunks, (std::unordered_set<ChunkKey>{chunkKey(6, 0)}));
}

// The callback never advances the clock, so the deadline stays 8 ms ahead and the stop can only
// come from the position in the list.
TEST(ChunkRemesh, WithADeadlineAheadFarColumnsStopAtListIndex64) {
    DirtyFixture f;
    for (int i = 0; i < 70; ++i) f.dirty(2 + i % 10, 2 + i / 10);
    EXPECT_EQ(f.frame(f.clock.now + 8'000'000), 64u);
    EXPECT_EQ(f.state.dirtyChunks.size(), 6u);
}

TEST(ChunkRemesh, APassedDeadlineStillAllowsTwoFarColumns) {
    DirtyFixture f;
    for (int i = 0; i < 5; ++i) f.dirty(3 + i, 0);
    // A deadline equal to the current time already counts as passed.
    EXPECT_EQ(f.frame(f.clock.now), 2u);
    EXPECT_EQ(f.frame(f.clock.now + 1), 3u); // the clock has not reached it
}

TEST(ChunkRemesh, AnUnloadedColumnLeavesTheSetWithoutARebuild) {
    DirtyFixture f;
    // The nearest key has no chunk: it is dropped from the set and reaches neither the callback
    // nor the count, so it does not linger for later frames.
    f.dirty(0, 0, false);
    f.dirty(2, 0);
    EXPECT_EQ(f.frame(std::nullopt), 1u);
    EXPECT_EQ(f.rebuilt, (std::vector<ChunkKey>{chunkKey(2, 0)}));
    EXPECT_TRUE(f.state.dirtyChunks.empty());
}

TEST(ChunkRemesh, DeadlinesByFrameLimit) {
    // Setting 0 has no deadline; the others add a fixed span to the given time, a 120th of a
    // second for 1 and a 40th for 2.
    EXPECT_EQ(remeshDeadline(0, 100), std::nullopt);
    EXPECT_EQ(remeshDeadline(1, 100), 100u + 8'333'333u);
    EXPECT_EQ(remeshDeadline(2, 100), 100u + 25'000'000u);
}

TEST(RemeshMarks, ColumnsOfAChangeInOrder) {
    struct Case {
        BlockPos pos;
        std::vector<ChunkKey> keys;
    };
    // A block on a column's border also touches the column beyond it. The order is the block's own
    // column, its x neighbour, its z neighbour, then the diagonal one. For x -17 the own column is
    // -2 (blocks -32 to -17) and x -16 brings in column -1; z 3 is inside column 0, leaving two
    // keys.
    const Case cases[] = {
        {{-1, 5, 16}, {chunkKey(-1, 1), chunkKey(0, 1), chunkKey(-1, 0), chunkKey(0, 0)}},
        {{5, 64, 7}, {chunkKey(0, 0)}},
        {{16, 0, 31}, {chunkKey(1, 1), chunkKey(0, 1), chunkKey(1, 2), chunkKey(0, 2)}},
        {{-17, 127, 3}, {chunkKey(-2, 0), chunkKey(-1, 0)}},
    };
    for (const Case& c : cases) {
        const MarkedColumns marked = columnsOfChange(c.pos);
        EXPECT_EQ(std::vector<ChunkKey>(marked.keys.begin(), marked.keys.begin() + marked.count), c.keys);
    }
}

TEST(RemeshMarks, OnlyLoadedColumnsAreMarked) {
    World world;
    ChunkRenderState state;
    markBlockForRemesh(state, world, {-1, 5, 16}); // nothing loaded
    EXPECT_TRUE(state.dirtyChunks.empty());
    getOrCreateChunk(world, -1, 1);
    getOrCreateChunk(world, 0, 0);
    markBlockForRemesh(state, world, {-1, 5, 16});
    EXPECT_EQ(state.dirtyChunks, (std::unordered_set<ChunkKey>{chunkKey(-1, 1), chunkKey(0, 0)}));
    state.dirtyChunks.clear();
    // (0, 0) is loaded and meets this corner too, but with the block's own column missing no
    // neighbour is marked either.
    markBlockForRemesh(state, world, {16, 5, 16}); // its own column (1, 1) is not loaded
    EXPECT_TRUE(state.dirtyChunks.empty());
}

TEST(RemeshMarks, DarkeningMarksTheMeshedColumnsOnly) {
    ChunkRenderState state;
    // Indexing creates an entry with a default mesh, which is enough: the marks follow the keys of
    // this map, with no world involved.
    state.chunkMeshes[chunkKey(3, 4)];
    state.chunkMeshes[chunkKey(-7, 0)];
    markAllChunksForRemesh(state);
    EXPECT_EQ(state.dirtyChunks, (std::unordered_set<ChunkKey>{chunkKey(3, 4), chunkKey(-7, 0)}));
}

TEST(RemeshMarks, TheCoresBlockChangesReachTheDirtySet) {
    AppState app;
    for (int cx = -1; cx <= 1; ++cx) {
        for (int cz = -1; cz <= 1; ++cz) getOrCreateChunk(app.world, cx, cz);
    }
    app.world.renderHook = renderHookFor(app);
    ASSERT_TRUE(setBlockAndMetadata(app.world, {0, 64, 5}, block::kStone, 0));
    EXPECT_EQ(app.chunkRender.dirtyChunks, (std::unordered_set<ChunkKey>{chunkKey(0, 0), chunkKey(-1, 0)}));
    app.chunkRender.chunkMeshes[chunkKey(1, 1)];
    ASSERT_TRUE(app.world.renderHook.allChanged());
    EXPECT_TRUE(app.chunkRender.dirtyChunks.contains(chunkKey(1, 1)));
}

// Compares bytes, with no tolerance for rounding; passing both end iterators makes a difference in
// length count as unequal.
bool sameVertices(const MeshBuilder& a, const MeshBuilder& b) {
    return std::equal(a.vertices.begin(), a.vertices.end(), b.vertices.begin(), b.vertices.end(),
                      [](const Vertex& x, const Vertex& y) { return std::memcmp(&x, &y, sizeof(Vertex)) == 0; });
}

// Skipping the blocks walled in by opaque cubes changes nothing: a column
// of random blocks meshes as if every block were offered to the mesher.
TEST(ChunkColumnMesher, MatchesMeshingEveryBlock) {
    BlockWorld w;
    w.around(0, 0);
    GameRandom random(7);
    const uint8_t palette[] = {block::kStone, block::kDirt,  block::kGlass, block::kLeaves, block::kDoubleSlab,
                               block::kSlab,  block::kChest, block::kGrass, block::kIce,    block::kGlowstone,
                               block::kAir,   block::kAir,   block::kStone, block::kStone,  200};
    for (auto& [key, chunk] : w.world().chunks) {
        for (int i = 0; i < kChunkBlocks; ++i) {
            // The low seven bits of the index are y, so random blocks fill 0 to 80 and the rest is
            // left alone.
            if ((i & 127) > 80) continue;
            chunk->setBlockId(i, palette[random.nextInt(static_cast<int32_t>(std::size(palette)))]);
            setNibble(chunk->metadata, i, static_cast<uint8_t>(random.nextInt(16)));
            setNibble(chunk->skyLight, i, static_cast<uint8_t>(random.nextInt(16)));
            setNibble(chunk->blockLight, i, static_cast<uint8_t>(random.nextInt(16)));
        }
    }
    for (const MeshSettings settings : {MeshSettings{}, MeshSettings{.ao = true, .fancyGraphics = true}}) {
        LightCache light;
        ColumnBuild build;
        const Chunk& chunk = w.chunk(0, 0);
        meshChunkColumn(build, buildChunkCache(w.world(), 0, 0), chunk, {}, settings, &light);
        MeshBuilder expectedOpaque, expectedTranslucent;
        std::vector<uint8_t> expectedSections;
        uint8_t expectedTranslucentSections = 0;
        ChunkCache cache = buildChunkCache(w.world(), 0, 0);
        LightCache expectedLight;
        expectedLight.reset();
        if (settings.ao) cache.lightCache = &expectedLight;
        // Vertices and indices are compared in sequence, so the loops must nest x, z, y to give
        // the column mesher's order.
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                for (int y = 0; y < kWorldHeight; ++y) {
                    const int index = blockIndex(x, y, z);
                    const uint8_t id = chunk.blockAt(index);
                    if (id == 0) continue;
                    const bool translucent = blockInfo(id).translucentPass;
                    MeshBuilder& b = translucent ? expectedTranslucent : expectedOpaque;
                    const size_t before = b.vertices.size();
                    meshBlock(b, cache, id, chunk.metadataAt(index), {x, y, z},
                              {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}, {}, 0.5, 0.5,
                              settings);
                    // One section number for each quad of four vertices; resize fills only the new
                    // entries. With 8 vertices before and 12 added by a block at y 37, the list
                    // grows from 2 to 5 entries and the last three get 2.
                    if (!translucent) expectedSections.resize(b.vertices.size() / 4, static_cast<uint8_t>(y / 16));
                    // One bit for each 16-high section, set only if the block really added
                    // vertices: y 37 sets bit 2.
                    if (translucent && b.vertices.size() != before) expectedTranslucentSections |= 1 << (y / 16);
                }
            }
        }
        ASSERT_GT(build.opaque.vertices.size(), 1000u);
        EXPECT_TRUE(sameVertices(build.opaque, expectedOpaque));
        EXPECT_EQ(build.opaque.indices, expectedOpaque.indices);
        EXPECT_EQ(build.opaqueSections, expectedSections);
        EXPECT_TRUE(sameVertices(build.translucent, expectedTranslucent));
        EXPECT_FALSE(build.translucent.empty());
        EXPECT_EQ(build.translucentSections, expectedTranslucentSections);
        // Bits 6 and 7 stand for y 96 to 127; the highest filled layer, y 80, is in section 5.
        EXPECT_EQ(build.translucentSections & 0xC0, 0); // nothing above y 80
    }
}

TEST(Frustum, BoxesInFrontAreInsideAndBehindOutside) {
    const Mat4 scene = perspectiveMatrix(70, 854.0f / 480.0f) * lookMatrix(0, 180); // looking along -z
    const FrustumPlanes planes = extractFrustumPlanes(scene);
    EXPECT_TRUE(boxInFrustum(planes, {-1, -1, -20}, {1, 1, -18}));
    EXPECT_FALSE(boxInFrustum(planes, {-1, -1, 18}, {1, 1, 20}));
    // At 20 blocks ahead the view reaches no more than about 25 blocks to either side (20 times
    // tan 35° times 854/480), so x 100 is well out.
    EXPECT_FALSE(boxInFrustum(planes, {100, -1, -20}, {102, 1, -18}));
    // Some corners lie behind the eye, but a box is outside only when all of it is beyond one
    // plane.
    EXPECT_TRUE(boxInFrustum(planes, {-50, -50, -5}, {50, 50, 5}));     // around the eye
    EXPECT_FALSE(boxInFrustum(planes, {-1, -1, -1200}, {1, 1, -1100})); // beyond the far plane
}

} // namespace
} // namespace quarrow::test
