// The world's picture under an X server of its own: the sky above a
// generated world at noon, terrain below the horizon, the nether's clear
// colour beyond its terrain, a block set through the core in the next
// frame, and occlusion queries that hide nothing visible.
#include <vector>

#include "client/render/block_highlight.h"
#include "client/render/camera.h"
#include "client/render/chunk_meshes.h"
#include "client/render/clouds.h"
#include "client/render/lightning_bolts.h"
#include "client/render/sky.h"
#include "client/render/weather.h"
#include "client_gl/scene_fixture.h"
#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/tick/world_tick.h"

namespace quarrow::test {
namespace {

constexpr uint64_t kSeed = 5;

Pixel toPixel(Color3 c) {
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), 255};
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
    const std::vector<uint8_t> without = SceneFixture::wholeFrame();
    std::swap(dirty, f.app().chunkRender.dirtyChunks);
    f.settle();
    const std::vector<uint8_t> with = SceneFixture::wholeFrame();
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
    const std::vector<uint8_t> plain = SceneFixture::wholeFrame();
    const uint64_t ticks = f.app().renderTicks;
    f.app().options.advancedOpengl = true;
    for (int i = 0; i < 4; ++i) {
        f.frame(); // queries issued, read back frames later
        ++f.app().renderTicks;
        gl().Finish();
    }
    f.app().renderTicks = ticks; // the clouds back where the plain frame drew them
    f.frame();
    EXPECT_EQ(SceneFixture::wholeFrame(), plain);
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

// Both eyes of the red and cyan mode draw; only the first re-meshes, and
// neither tests columns against queries. The listener follows the eye.
TEST(ScenePicture, AnaglyphFrameMeshesOnceAndQueriesNothing) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 4); // 81 columns, 3 of them near
    f.place({8.5, 100, 8.5}, 0, 30);
    AppState& app = f.app();
    app.options.anaglyph3d = true;
    app.options.advancedOpengl = true;
    app.options.fpsLimit = 1;
    f.frame();
    EXPECT_EQ(app.chunkRender.dirtyChunks.size(), 81u - 64u); // the walk stops at list index 64, once
    for (int i = 0; i < 3; ++i) f.frame();
    EXPECT_TRUE(app.chunkRender.dirtyChunks.empty());
    for (const auto& [key, entry] : app.chunkRender.chunkMeshes) EXPECT_EQ(entry.query, 0u);
    EXPECT_FALSE(app.anaglyphPass);
    GLboolean mask[4] = {};
    gl().GetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[3], GL_FALSE); // alpha stays off after the two eyes
    ASSERT_NE(app.sound, nullptr);
    EXPECT_EQ(app.sound->listenerPosition, (Vec3{8.5, 101.62, 8.5}));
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

// A column's translucent mesh is drawn while a section holding some of it
// is in sight: not when all of it lies past the fog that ends the short
// distances, nor when it is buried in rock no line of sight reaches.
TEST(ScenePicture, TranslucentColumnsOutOfSightAreLeftOut) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 4);
    f.place({8.5, 118, 8.5}, -90, 10); // looking along +x, a little down
    f.settle();
    // A column 40 blocks ahead, its own water turned to stone.
    const ChunkKey column = chunkKey(3, 0);
    for (int x = 48; x < 64; ++x) {
        for (int z = 0; z < 16; ++z) {
            for (int y = 0; y < kWorldHeight; ++y) {
                if (!blockInfo(blockIdAt(f.app().world, {x, y, z})).translucentPass) continue;
                ASSERT_TRUE(setBlockAndMetadata(f.app().world, {x, y, z}, block::kStone, 0));
            }
        }
    }
    f.settle();
    ASSERT_EQ(f.app().chunkRender.chunkMeshes.at(column).translucent.indexCount, 0u);
    struct Case {
        int y;
        uint8_t viewDistance;
        bool inSight;
    };
    const Case cases[] = {
        {120, 0, true},  // in the open air
        {120, 2, true},  // short: the fog ends at 64
        {120, 3, false}, // tiny: past the fog's end at 32
        {2, 0, false},   // in a pocket of air deep in the rock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "y " << c.y << " view distance " << int(c.viewDistance));
        const BlockPos ice{56, c.y, 8}, pocket = above(ice);
        const uint8_t was = blockIdAt(f.app().world, ice), wasAbove = blockIdAt(f.app().world, pocket);
        ASSERT_TRUE(setBlockAndMetadata(f.app().world, ice, block::kIce, 0));
        ASSERT_TRUE(setBlockAndMetadata(f.app().world, pocket, block::kAir, 0));
        f.app().options.viewDistance = c.viewDistance;
        f.settle();
        const ChunkMeshEntry& entry = f.app().chunkRender.chunkMeshes.at(column);
        EXPECT_GT(entry.translucent.indexCount, 0u);
        EXPECT_EQ(entry.translucentInSight, c.inSight);
        ASSERT_TRUE(setBlockAndMetadata(f.app().world, pocket, wasAbove, 0));
        ASSERT_TRUE(setBlockAndMetadata(f.app().world, ice, was, 0));
    }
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

// The scene as it would be with every column in the frustum drawn whole: no
// section left out, no face group, nothing past the fog; then the passes
// that follow the opaque terrain, as the scene draws them.
std::vector<uint8_t> unculledFrame(SceneFixture& f) {
    AppState& app = f.app();
    const GlProcs& g = gl();
    app.frameArena.reset();
    g.Viewport(0, 0, SceneFixture::kWidth, SceneFixture::kHeight);
    const Color3 fog = computeFogColor(app);
    applyClearColor(fog);
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Camera camera = computeCamera(app, windowAspect(app));
    const ShaderProgram& shader = app.shader;
    g.UseProgram(shader.program);
    g.Uniform1f(shader.alphaCutoff, 0.1f);
    if (app.currentDimension == Dimension::Overworld && app.options.viewDistance <= 1) drawSky(app, camera, fog);
    g.UniformMatrix4fv(shader.viewProj, 1, GL_FALSE, camera.scene.m.data());
    setWorldFog(app, fog);
    g.ActiveTexture(GL_TEXTURE0);
    bindTexture2d(app.textures[TextureId::Terrain].id);
    g.Uniform1i(shader.atlas, 0);
    g.Uniform1i(shader.alphaTest, 1);
    g.Uniform1i(shader.textured, 1);
    g.Uniform4f(shader.tint, 1, 1, 1, 1);
    g.Enable(GL_CULL_FACE);
    const FrustumPlanes frustum = extractFrustumPlanes(camera.scene);
    for (const auto& [key, entry] : app.chunkRender.chunkMeshes) {
        const Float3 min{static_cast<float>(16.0 * chunkKeyX(key) - camera.eye.x), static_cast<float>(-camera.eye.y),
                         static_cast<float>(16.0 * chunkKeyZ(key) - camera.eye.z)};
        if (!boxInFrustum(frustum, min, {min.x + 16, static_cast<float>(128 - camera.eye.y), min.z + 16})) continue;
        g.Uniform3f(shader.modelOffset, min.x, min.y, min.z);
        drawMesh(entry.opaque);
    }
    g.Uniform3f(shader.modelOffset, 0, 0, 0);
    g.Disable(GL_CULL_FACE);
    // The passes after the opaque terrain leave nothing out.
    drawSelectionOutline(app, camera.eye);
    drawBreakOverlay(app, camera.eye);
    for (auto& [key, entry] : app.chunkRender.chunkMeshes) entry.translucentInSight = true;
    drawTranslucentChunks(app, frustum, camera.eye);
    drawLightningBolts(app, camera);
    drawWeather(app, camera);
    drawClouds(app, camera);
    return SceneFixture::wholeFrame();
}

struct PictureDifference {
    size_t pixels = 0;
    size_t pinholes = 0; // pixels whose four neighbours are the same in both
};

PictureDifference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const auto same = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= SceneFixture::kWidth || y >= SceneFixture::kHeight) return true;
        const size_t i = (size_t(y) * SceneFixture::kWidth + size_t(x)) * 4;
        return std::equal(&a[i], &a[i + 3], &b[i]);
    };
    PictureDifference d;
    for (int y = 0; y < SceneFixture::kHeight; ++y) {
        for (int x = 0; x < SceneFixture::kWidth; ++x) {
            if (same(x, y)) continue;
            ++d.pixels;
            d.pinholes += same(x - 1, y) && same(x + 1, y) && same(x, y - 1) && same(x, y + 1) ? 1 : 0;
        }
    }
    return d;
}

// Leaving out what cannot show changes the picture at most in pinholes:
// where faces meet at grazing angles, rasterisation leaves now and then a
// pixel uncovered, which shows what lies behind the surface (a hidden cave
// wall) when everything is drawn, and what the sky pass left when the hidden
// sections are not. The faces turned away and the sections lost in the fog
// at the short distances change nothing at all.
TEST(ScenePicture, CullingChangesNothingButPinholes) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 4);
    const double ground = f.surfaceY(8, 8);
    struct View {
        Vec3 feet;
        float yaw, pitch;
        uint8_t viewDistance;
    };
    const View views[] = {
        {{8.5, ground, 8.5}, 30, 0, 0},       {{8.5, ground + 10, 8.5}, 140, 20, 0},
        {{8.5, ground + 6, 8.5}, 250, 5, 2},  {{8.5, ground, 8.5}, 80, -30, 3},
        {{8.5, 30, 8.5}, 0, 10, 0},           {{40.5, 150, -30.5}, 10, 70, 1},
        {{-60.5, ground + 2, 5.5}, 90, 8, 0},
    };
    f.settle();
    uint64_t culled = 0, whole = 0;
    for (const View& v : views) {
        SCOPED_TRACE(::testing::Message() << v.feet.x << ", " << v.feet.y << ", " << v.feet.z << " yaw " << v.yaw);
        f.app().options.viewDistance = v.viewDistance;
        f.place(v.feet, v.yaw, v.pitch);
        f.frame();
        const std::vector<uint8_t> picture = SceneFixture::wholeFrame();
        culled += f.app().chunkRender.indicesDrawn;
        const PictureDifference d = difference(picture, unculledFrame(f));
        EXPECT_EQ(d.pinholes, d.pixels);
        EXPECT_LE(d.pixels, 40u);
        for (const auto& [key, entry] : f.app().chunkRender.chunkMeshes) whole += entry.opaque.indexCount;
    }
    EXPECT_LT(culled * 3, whole); // and a good part is left out
}

} // namespace
} // namespace quarrow::test
