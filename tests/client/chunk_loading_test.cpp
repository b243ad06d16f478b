#include "client/app/chunk_loading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "client/input_fixture.h"
#include "core/gen/terrain_generator.h"
#include "core/world/world.h"

namespace quarrow::test {
namespace {

class ChunkLoadingTest : public InputTest {
protected:
    ChunkLoadingTest() {
        resetWorld(app.world);
        app.world.generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Overworld, 7));
        addPlayer(app.world, app.player);
        stand(8, 8);
        enterGame();
    }
    void stand(double x, double z) { app.player->base.pos = app.player->base.prevPos = {x, 70, z}; }
    std::pmr::vector<ChunkCandidate> walk() { return walkViewSquare(app, std::pmr::get_default_resource()); }
    void populate(int32_t cx, int32_t cz) { app.world.populatedChunks.insert(chunkKey(cx, cz)); }
    bool dirty(int32_t cx, int32_t cz) const { return app.chunkRender.dirtyChunks.contains(chunkKey(cx, cz)); }
};

std::vector<std::pair<int32_t, int32_t>> firstFive(const std::pmr::vector<ChunkCandidate>& c) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (size_t i = 0; i < 5 && i < c.size(); ++i) out.emplace_back(c[i].x, c[i].z);
    return out;
}

// The square reaches the radius plus one chunk on every side, nearest first;
// equal distances keep the walk's order (x outer, z inner).
TEST_F(ChunkLoadingTest, CandidatesNearestFirstOverTheWholeSquare) {
    struct Case {
        uint8_t viewDistance;
        int32_t radius;
    };
    for (const Case c : {Case{0, 12}, Case{1, 8}, Case{2, 4}, Case{3, 2}}) {
        SCOPED_TRACE(int(c.viewDistance));
        app.options.viewDistance = c.viewDistance;
        EXPECT_EQ(viewRadiusChunks(c.viewDistance), c.radius);
        const auto candidates = walk();
        const auto side = size_t(2 * c.radius + 3);
        EXPECT_EQ(candidates.size(), side * side); // 27 by 27 at the far distance
        using P = std::pair<int32_t, int32_t>;
        EXPECT_EQ(firstFive(candidates), (std::vector<P>{{0, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, 0}}));
        for (size_t i = 1; i < candidates.size(); ++i)
            ASSERT_LE(candidates[i - 1].squaredDistance, candidates[i].squaredDistance);
    }
}

// With the free camera on the square follows the camera; the player's
// chunk is then out of it. A block west of the origin lies in chunk -1.
TEST_F(ChunkLoadingTest, SquareFollowsTheFreeCameraAndFloors) {
    app.options.viewDistance = 3;
    stand(-0.5, 8);
    EXPECT_EQ(walk().front().x, -1);
    app.actions.freeCamera.on = true;
    app.actions.freeCamera.pos = {1000, 70, -1000};
    const auto candidates = walk();
    EXPECT_EQ(candidates.front().x, 62);
    EXPECT_EQ(candidates.front().z, -63);
}

// A populated chunk goes to the renderer only once all nine chunks around
// it are populated, and not again while it has a mesh.
TEST_F(ChunkLoadingTest, ChunkMarkedOnlyOnceItsNeighbourhoodIsPopulated) {
    app.options.viewDistance = 3;
    for (int32_t x = -1; x <= 1; ++x)
        for (int32_t z = -1; z <= 1; ++z)
            if (x != 1 || z != 1) populate(x, z);
    walk();
    EXPECT_TRUE(app.chunkRender.dirtyChunks.empty());
    populate(1, 1);
    walk();
    EXPECT_TRUE(dirty(0, 0));
    EXPECT_EQ(app.chunkRender.dirtyChunks.size(), 1u);
    app.chunkRender.dirtyChunks.clear();
    app.chunkRender.chunkMeshes[chunkKey(0, 0)];
    walk();
    EXPECT_TRUE(app.chunkRender.dirtyChunks.empty());
}

// The first step of a frame runs even past the deadline; once a step ran,
// none runs past it.
TEST_F(ChunkLoadingTest, FrameBudgetBoundsTheSteps) {
    app.options.viewDistance = 3;
    app.chunkStepDone = false;
    app.chunkStepDeadlineNs = 0;
    ASSERT_TRUE(loadChunksAroundViewer(app).has_value());
    EXPECT_EQ(app.world.chunks.size(), 1u);
    EXPECT_TRUE(app.chunkStepDone);
    ASSERT_TRUE(loadChunksAroundViewer(app).has_value());
    EXPECT_EQ(app.world.chunks.size(), 1u);
}

// A whole square loaded in one walk: every chunk is populated, and each whose
// neighbourhood is complete is marked, the nearest too, which was completed
// first and is marked when its last neighbour is.
TEST_F(ChunkLoadingTest, LoadedSquareMarksEveryCompleteNeighbourhood) {
    app.options.viewDistance = 3;
    app.chunkStepDone = false;
    app.chunkStepDeadlineNs = std::numeric_limits<uint64_t>::max() / 2;
    ASSERT_TRUE(loadChunksAroundViewer(app).has_value());
    size_t marked = 0;
    for (int32_t x = -3; x <= 3; ++x) {
        for (int32_t z = -3; z <= 3; ++z) {
            EXPECT_TRUE(app.world.populatedChunks.contains(chunkKey(x, z))) << x << "," << z;
            const bool inner = std::abs(x) <= 2 && std::abs(z) <= 2;
            EXPECT_EQ(dirty(x, z), inner) << x << "," << z;
            marked += dirty(x, z);
        }
    }
    EXPECT_EQ(marked, app.chunkRender.dirtyChunks.size());
    EXPECT_TRUE(walk().empty());
}

} // namespace
} // namespace quarrow::test
