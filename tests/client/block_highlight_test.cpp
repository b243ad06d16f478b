// The marks on the block in front of the player and the order of the
// translucent terrain, without a window: the outline's edges, the crack
// tiles by progress, and the far-to-near list of translucent columns.
#include <gtest/gtest.h>

#include "client/render/block_highlight.h"
#include "client/render/chunk_meshes.h"
#include "core/player/player.h"
#include "core/player/player_actions.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "mesher_fixture.h"

namespace quarrow::test {
namespace {

using namespace block;

constexpr BlockPos kSlabAt{4, 64, 4};

// A player above the slab looking straight down, its eye `height` above the slab's top.
std::shared_ptr<PlayerEntity> lookingDown(double height) {
    auto p = newClientPlayer();
    // Works back from the eye to the position: the slab's top is at 64.5, so a height of 2 puts
    // the eye at 66.5, and the eye height comes off that.
    p->base.pos = {4.5, 64.5 + height - kPlayerEyeHeight, 4.5};
    p->pitch = 90;
    return p;
}

TEST(SelectionOutline, FollowsTheShapeBoundsWithAMargin) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kSlabAt, kSlab);
    MeshBuilder builder;
    // Vertices are relative to the camera, so the slab's x from 4 to 5 becomes 0 to 1 and its y
    // from 64 to 64.5 becomes 4 to 4.5.
    const Vec3 camera{4, 60, 4};
    ASSERT_TRUE(addSelectionOutline(builder, w.world(), *lookingDown(2), camera));
    // A box has 12 edges and each is a separate line with two vertices of its own, hence 24 of
    // both.
    ASSERT_EQ(builder.vertices.size(), 24u);
    ASSERT_EQ(builder.indices.size(), 24u);
    float yMax = -1e9f, yMin = 1e9f, xMax = -1e9f;
    for (const Vertex& v : builder.vertices) {
        yMax = std::max(yMax, v.y), yMin = std::min(yMin, v.y), xMax = std::max(xMax, v.x);
        EXPECT_EQ(v.color, colorBytes(kSelectionColor));
    }
    EXPECT_FLOAT_EQ(yMax, 4.5f + kSelectionMargin);
    EXPECT_FLOAT_EQ(yMin, 4.0f - kSelectionMargin);
    EXPECT_FLOAT_EQ(xMax, 1.0f + kSelectionMargin);
    // The first edge runs along x at the bottom, at z0.
    EXPECT_FLOAT_EQ(builder.vertices[0].z, -kSelectionMargin);
    EXPECT_FLOAT_EQ(builder.vertices[1].x, 1 + kSelectionMargin);
}

TEST(SelectionOutline, EndsAtTheReach) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kSlabAt, kSlab);
    // The two heights bracket the reach: the slab's top is in range at 4.4 and out of range at
    // 4.6.
    for (auto [height, drawn] : {std::pair{4.4, true}, {4.6, false}}) {
        MeshBuilder builder;
        EXPECT_EQ(addSelectionOutline(builder, w.world(), *lookingDown(height), {}), drawn) << height;
        EXPECT_EQ(builder.empty(), !drawn);
    }
    // The lowered eye reaches a block the standing eye does not.
    auto p = lookingDown(4.6);
    // The offset lowers the eye by 0.2, from 4.6 to 4.4 above the slab, which the case above found
    // to be within reach.
    p->stepOffset = 0.2;
    MeshBuilder builder;
    EXPECT_TRUE(addSelectionOutline(builder, w.world(), *p, {}));
}

TEST(BreakOverlay, StageTilesByProgress) {
    struct Case {
        float progress;
        int tile;
    };
    // The tile is 240 plus the whole tenths of progress, held between 240 and 249: 0.95 gives 9
    // and so 249, while 1.0 would give 10 and stays at 249, and a negative value stays at 240.
    const Case cases[] = {{0.0f, 240}, {0.05f, 240}, {0.1f, 241}, {0.95f, 249}, {1.0f, 249}, {1.5f, 249}, {-1, 240}};
    for (const Case& c : cases) EXPECT_EQ(breakStageTile(c.progress), c.tile) << c.progress;
}

TEST(BreakOverlay, CrackedFacesAreWhiteAndCulledAsInTheChunk) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kSlabAt, kGrass);
    w.set(kSlabAt.offset(1, 0, 0), kStone);
    ColorMaps maps;
    // A dark grass tint, so that a tinted face could not pass for white in the colour check below.
    maps.grass.assign(ColorMaps::kBytes, 0x40);
    DigState dig{.x = 4, .y = 64, .z = 4, .progress = 0.95f, .active = true};
    MeshBuilder builder;
    ASSERT_TRUE(addBreakOverlay(builder, w.world(), maps, dig, {4, 64, 4}));
    const auto quads = quadsOf(builder);
    ASSERT_EQ(quads.size(), 5u); // not toward the stone
    for (const RecordedQuad& q : quads) {
        // The stone stands at x + 1, and face 5 looks that way.
        EXPECT_NE(q.face, 5);
        EXPECT_EQ(q.tile, 249);
        for (const auto& c : q.colors) EXPECT_EQ(c, (std::array<uint8_t, 4>{255, 255, 255, 255}));
    }
    EXPECT_FLOAT_EQ(quads[0].corners[3].x, 0); // camera-relative
}

TEST(BreakOverlay, NothingWithoutADigThatShows) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kSlabAt, kStone);
    const ColorMaps maps;
    struct Case {
        const char* what;
        DigState dig;
    };
    // Each case departs in one respect from a dig that would show. Only the chunks around the
    // origin exist, so x 400, in chunk 25, has none, and the world's heights run from 0 to 127.
    const Case cases[] = {
        {"no progress", {.x = 4, .y = 64, .z = 4, .progress = 0, .active = true}},
        {"not digging", {.x = 4, .y = 64, .z = 4, .progress = 0.5f, .active = false}},
        {"air", {.x = 5, .y = 64, .z = 4, .progress = 0.5f, .active = true}},
        {"unloaded chunk", {.x = 400, .y = 64, .z = 4, .progress = 0.5f, .active = true}},
        {"above the world", {.x = 4, .y = 128, .z = 4, .progress = 0.5f, .active = true}},
        {"below the world", {.x = 4, .y = -1, .z = 4, .progress = 0.5f, .active = true}},
    };
    for (const Case& c : cases) {
        MeshBuilder builder;
        EXPECT_FALSE(addBreakOverlay(builder, w.world(), maps, c.dig, {})) << c.what;
        EXPECT_TRUE(builder.empty()) << c.what;
    }
}

// Chunks whose translucent meshes are named by their GPU numbers only.
ChunkRenderState translucentColumns(std::initializer_list<std::pair<int32_t, int32_t>> columns) {
    ChunkRenderState state;
    uint32_t name = 1;
    for (auto [x, z] : columns) {
        ChunkMeshEntry& e = state.chunkMeshes[chunkKey(x, z)];
        e.translucent.vertexArray = name++;
        // Two triangles' worth of indices; a column with an index count of 0 is left out of the
        // list.
        e.translucent.indexCount = 6;
    }
    return state;
}

FrustumPlanes everywhere() {
    FrustumPlanes planes;
    // With a zero normal and a distance of 1, the plane equation gives 1 for every point, so
    // nothing is culled.
    for (auto& p : planes) p = {0, 0, 0, 1};
    return planes;
}

TEST(TranslucentTerrain, FarthestColumnFirstByHorizontalDistance) {
    ChunkRenderState state = translucentColumns({{0, 0}, {3, 0}, {-2, 0}, {0, 1}});
    state.chunkMeshes[chunkKey(0, 1)].visible = false; // hidden by the opaque pass's query
    // The camera stands over the middle of column (0, 0). The other centres lie at x 56 and x -24,
    // which is 48 and 32 away, so column 3 comes before column -2 and the camera's own column
    // comes last.
    const auto list = translucentDrawList(state, everywhere(), {8, 500, 8}, std::pmr::get_default_resource());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].mesh.vertexArray, state.chunkMeshes[chunkKey(3, 0)].translucent.vertexArray);
    EXPECT_EQ(list[1].mesh.vertexArray, state.chunkMeshes[chunkKey(-2, 0)].translucent.vertexArray);
    EXPECT_EQ(list[2].mesh.vertexArray, state.chunkMeshes[chunkKey(0, 0)].translucent.vertexArray);
    EXPECT_DOUBLE_EQ(list[0].squaredDistance, 48.0 * 48.0); // the camera's height does not count
    // The column's origin minus the camera: 48 - 8, 0 - 500 and 0 - 8.
    EXPECT_EQ(list[0].offset, (Float3{40, -500, -8}));
}

TEST(TranslucentTerrain, TiesKeepTheMapOrderAndOutsideColumnsAreSkipped) {
    // Seen from x 8, the centres of columns 1 and -1 are at 24 and -8, both 16 away, so distance
    // alone cannot order them.
    ChunkRenderState state = translucentColumns({{1, 0}, {-1, 0}, {0, 5}, {0, 0}});
    state.chunkMeshes[chunkKey(0, 0)].translucent.indexCount = 0; // nothing translucent
    std::vector<uint32_t> mapOrder;
    // The order of equal columns is read from the map itself, so the test does not depend on how
    // the keys happen to be arranged.
    for (const auto& [key, e] : state.chunkMeshes) {
        if (key == chunkKey(1, 0) || key == chunkKey(-1, 0)) mapOrder.push_back(e.translucent.vertexArray);
    }
    FrustumPlanes planes = everywhere();
    // Column (0, 5) starts at z 80, which is 72 from the camera, and 40 - 72 is negative. The
    // columns at z 0 span -8 to 8 and pass.
    planes[0] = {0, 0, -1, 40}; // z <= 40 from the camera: the column at z 5 lies beyond
    const auto list = translucentDrawList(state, planes, {8, 64, 8}, std::pmr::get_default_resource());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].mesh.vertexArray, mapOrder[0]);
    EXPECT_EQ(list[1].mesh.vertexArray, mapOrder[1]);
}

} // namespace
} // namespace quarrow::test
