// The world's picture under an X server of its own: the sky above a
// generated world at noon, terrain below the horizon, the nether's clear
// colour beyond its terrain, a block set through the core in the next
// frame, and occlusion queries that hide nothing visible.
#include <vector>

#include "client/render/sky.h"
#include "client_gl/scene_fixture.h"
#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"

namespace quarrow::test {
namespace {

constexpr uint64_t kSeed = 5;

Pixel toPixel(Color3 c) {
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), 255};
}

std::vector<uint8_t> wholeFrame() {
    std::vector<uint8_t> rgba(size_t{SceneFixture::kWidth} * SceneFixture::kHeight * 4);
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().ReadPixels(0, 0, SceneFixture::kWidth, SceneFixture::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Straight up at noon the sun stands at the zenith: the sky plane is read
// beside it, where the sky pass gives the sky's colour fogged over the
// plane's 16 blocks.
TEST(ScenePicture, SkyAboveIsTheSkyColourOfThePlayersColumn) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 2);
    f.place({8.5, 120, 8.5}, 0, -90);
    f.settle();
    AppState& app = f.app();
    const Color3 sky = skyColor(temperatureAtPlayer(app), celestialAngle(app.world.time, 0), {});
    const Color3 fog = computeFogColor(app);
    const float visible = (204.8f - 16.0f) / 204.8f;
    const Color3 expected{fog.r + (sky.r - fog.r) * visible, fog.g + (sky.g - fog.g) * visible,
                          fog.b + (sky.b - fog.b) * visible};
    EXPECT_LE(channelDistance(f.pixel(SceneFixture::kWidth / 2 + 150, SceneFixture::kHeight / 2), toPixel(expected)),
              2);
    // The sun itself is brighter than any sky.
    const Pixel sun = f.pixel(SceneFixture::kWidth / 2, SceneFixture::kHeight / 2);
    EXPECT_GT(sun[0] + sun[1] + sun[2], 3 * 240);
}

TEST(ScenePicture, LookingLevelTerrainCoversTheLowerHalf) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 3);
    f.place({8.5, f.surfaceY(8, 8) + 8.0, 8.5}, 30, 0); // over the trees
    std::unordered_set<ChunkKey> dirty;
    std::swap(dirty, f.app().chunkRender.dirtyChunks);
    f.frame(); // nothing meshed yet
    const std::vector<uint8_t> without = wholeFrame();
    std::swap(dirty, f.app().chunkRender.dirtyChunks);
    f.settle();
    const std::vector<uint8_t> with = wholeFrame();
    const auto at = [](const std::vector<uint8_t>& rgba, int x, int y) {
        const size_t i = (size_t(y) * SceneFixture::kWidth + size_t(x)) * 4;
        return Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    };
    for (int x : {20, 200, 427, 650, 830}) {
        for (int y : {10, 80, 160}) {
            EXPECT_GT(channelDistance(at(with, x, y), at(without, x, y)), 8) << x << ", " << y;
        }
    }
    EXPECT_GT(f.app().chunksDrawn, 10u);
    EXPECT_LT(f.app().chunksDrawn, 49u); // the columns behind are culled
}

TEST(ScenePicture, InTheNetherOnlyTheClearColourLiesBeyondTerrain) {
    SceneFixture f;
    f.generate(Dimension::Nether, kSeed, 2);
    f.place({8.5, 140, 8.5}, 0, 0); // above the roof
    f.settle();
    const Pixel clear = toPixel(computeFogColor(f.app()));
    for (int x : {10, 427, 840}) {
        for (int y : {300, 400, 475}) EXPECT_LE(channelDistance(f.pixel(x, y), clear), 1) << x << ", " << y;
        EXPECT_GT(channelDistance(f.pixel(x, 20), clear), 8) << x; // the roof below
    }
}

TEST(ScenePicture, ABlockSetThroughTheCoreShowsInTheNextFrame) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 1);
    const int ground = f.surfaceY(8, 8);
    f.place({8.5, ground + 3.0, 8.5}, 0, 90); // looking straight down
    f.settle();
    const int cx = SceneFixture::kWidth / 2, cy = SceneFixture::kHeight / 2;
    const Pixel before = f.pixel(cx, cy);
    ASSERT_TRUE(setBlockAndMetadata(f.app().world, {8, ground, 8}, block::kGoldBlock, 0));
    f.frame();
    const Pixel after = f.pixel(cx, cy);
    EXPECT_GT(channelDistance(before, after), 20);
    EXPECT_GT(int(after[0]), int(after[2]) + 40); // gold is yellow
    EXPECT_TRUE(f.app().chunkRender.dirtyChunks.empty());
}

TEST(ScenePicture, OcclusionQueriesHideNothingThatShows) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 3);
    f.place({8.5, static_cast<double>(f.surfaceY(8, 8)), 8.5}, 200, 10);
    f.settle();
    const std::vector<uint8_t> plain = wholeFrame();
    f.app().options.advancedOpengl = true;
    for (int i = 0; i < 4; ++i) {
        f.frame(); // queries issued, read back frames later
        ++f.app().renderTicks;
        gl().Finish();
    }
    f.frame();
    EXPECT_EQ(wholeFrame(), plain);
    size_t queried = 0;
    for (const auto& [key, entry] : f.app().chunkRender.chunkMeshes) queried += entry.query != 0 ? 1 : 0;
    EXPECT_GT(queried, 0u);
    EXPECT_LE(queried, f.app().chunkRender.chunkMeshes.size() - 16);
}

TEST(ScenePicture, SixteenColumnsOrFewerAreNeverQueried) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 1); // 9 columns
    f.place({8.5, 100, 8.5}, 0, 45);
    f.app().options.advancedOpengl = true;
    f.settle();
    for (int i = 0; i < 3; ++i) f.frame();
    ASSERT_EQ(f.app().chunkRender.chunkMeshes.size(), 9u);
    for (const auto& [key, entry] : f.app().chunkRender.chunkMeshes) {
        EXPECT_EQ(entry.query, 0u);
        EXPECT_TRUE(entry.visible);
    }
}

TEST(ScenePicture, MeshesOfUnloadedColumnsAreFreed) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 1);
    f.place({8.5, 100, 8.5}, 0, 45);
    f.settle();
    ASSERT_EQ(f.app().chunkRender.chunkMeshes.size(), 9u);
    World& world = f.app().world;
    world.lastChunk = nullptr;
    world.chunks.erase(chunkKey(1, 1));
    f.frame();
    EXPECT_EQ(f.app().chunkRender.chunkMeshes.size(), 8u);
    EXPECT_FALSE(f.app().chunkRender.chunkMeshes.contains(chunkKey(1, 1)));
}

TEST(ScenePicture, LeavesCullingOffAndDepthWritesOn) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 1);
    f.place({8.5, 100, 8.5}, 0, 45);
    f.settle();
    EXPECT_EQ(gl().IsEnabled(GL_CULL_FACE), GL_FALSE);
    GLboolean depthWrites = GL_FALSE;
    gl().GetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    EXPECT_EQ(gl().IsEnabled(GL_BLEND), GL_FALSE);
}

} // namespace
} // namespace quarrow::test
