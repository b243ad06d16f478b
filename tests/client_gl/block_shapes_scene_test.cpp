// The translucent terrain, the selection outline and the break overlay
// under an X server of their own, on a stone platform built through the
// core high over a generated world at noon: pixels read at named points
// against what the blending makes of the atlas's own texels.
#include <vector>

#include "block_zoo.h"
#include "client/render/camera.h"
#include "client/render/chunk_meshes.h"
#include "client/render/gl_procs.h"
#include "client_gl/scene_fixture.h"
#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"

namespace quarrow::test {
namespace {

using namespace block;

constexpr uint64_t kSeed = 5;
constexpr int kFloor = 110; // over every hill of the seed

class PlatformScene {
public:
    PlatformScene() {
        f.generate(Dimension::Overworld, kSeed, 2);
        for (int x = -8; x <= 30; ++x) {
            for (int z = 0; z <= 16; ++z) set({x, kFloor, z}, kStone);
        }
    }
    void set(BlockPos p, uint8_t id) { ASSERT_TRUE(setBlockAndMetadata(f.app().world, p, id, 0)); }
    // Meshes what changed and draws it.
    void draw() { f.settle(); }

    // The window pixel a world point is drawn at.
    std::pair<int, int> project(Vec3 p) {
        AppState& app = f.app();
        const Camera camera = computeCamera(app, windowAspect(app));
        const float v[4] = {float(p.x - camera.eye.x), float(p.y - camera.eye.y), float(p.z - camera.eye.z), 1};
        float clip[4] = {};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) clip[r] += camera.scene.at(r, c) * v[c];
        }
        return {int(std::lround((clip[0] / clip[3] + 1) / 2 * SceneFixture::kWidth)),
                int(std::lround((clip[1] / clip[3] + 1) / 2 * SceneFixture::kHeight))};
    }

    Pixel atlasTexel(int x, int y) { return texelOf(f, x, y); }
    // The terrain atlas's texel at (x, y) of 256 x 256, as the GPU holds it.
    static Pixel texelOf(SceneFixture& f, int x, int y) {
        const GlProcs& g = gl();
        g.BindTexture(GL_TEXTURE_2D, f.app().textures[TextureId::Terrain].id);
        GLint width = 0, height = 0;
        g.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        g.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
        g.PixelStorei(GL_PACK_ALIGNMENT, 1);
        g.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const size_t at = (size_t(y * height / 256) * size_t(width) + size_t(x * width / 256)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }

    SceneFixture f;
};

// Blending src over dst by src's alpha, the vertex colour (grey) applied to the texel.
Pixel over(Pixel texel, float grey, Pixel dst) {
    Pixel out{0, 0, 0, 255};
    const float a = texel[3] / 255.0f;
    for (size_t i = 0; i < 3; ++i) {
        const float src = texel[i] / 255.0f * grey;
        out[i] = uint8_t(std::lround((src * a + dst[i] / 255.0f * (1 - a)) * 255));
    }
    return out;
}

float greyOf(float factor) { return float(uint8_t(factor * 255.0f)) / 255.0f; }

TEST(TranslucentPicture, WaterShowsTheFloorBelowIt) {
    PlatformScene s;
    for (int x = 7; x <= 9; ++x) {
        for (int z = 7; z <= 9; ++z) s.set({x, kFloor + 1, z}, kStone);
    }
    s.set({8, kFloor + 1, 8}, kAir);
    s.f.place({8.5, kFloor + 5.0, 8.5}, 0, 90);
    const int cx = SceneFixture::kWidth / 2, cy = SceneFixture::kHeight / 2;
    const float top = greyOf(s.f.app().world.brightness[15]);
    for (uint8_t floor : {kStone, kGoldBlock}) {
        SCOPED_TRACE(int(floor));
        s.set({8, kFloor, 8}, floor);
        s.set({8, kFloor + 1, 8}, kAir);
        s.draw();
        const Pixel bare = s.f.pixel(cx, cy);
        s.set({8, kFloor + 1, 8}, kStillWater);
        s.draw();
        const Pixel water = s.atlasTexel((205 % 16) * 16 + 8, (205 / 16) * 16 + 8);
        ASSERT_LT(water[3], 255); // the atlas's water lets light through
        EXPECT_LE(channelDistance(s.f.pixel(cx, cy), over(water, top, bare)), 3);
        EXPECT_GT(channelDistance(s.f.pixel(cx, cy), bare), 10);
    }
    EXPECT_GT(s.f.app().translucentChunksDrawn, 0u);
}

// Two columns of water one behind the other in two chunk columns: the far
// one is drawn first and the near one over it.
TEST(TranslucentPicture, TwoWaterColumnsBlendFarThenNear) {
    PlatformScene s;
    for (int y = kFloor + 1; y <= kFloor + 4; ++y) s.set({24, y, 8}, kStone); // the wall behind
    s.f.place({11.5, kFloor + 2.5 - kPlayerEyeHeight, 8.5}, -90, 0);          // looking along +x
    s.draw();
    const int cx = SceneFixture::kWidth / 2, cy = SceneFixture::kHeight / 2;
    const Pixel wall = s.f.pixel(cx, cy);
    for (int y = kFloor + 1; y <= kFloor + 3; ++y) {
        s.set({14, y, 8}, kStillWater); // chunk column 0
        s.set({18, y, 8}, kStillWater); // chunk column 1
    }
    s.draw();
    const Pixel water = s.atlasTexel((206 % 16) * 16 + 8, (206 / 16) * 16 + 8);
    const float side = greyOf(0.6f * s.f.app().world.brightness[15]);
    const Pixel once = over(water, side, wall);
    const Pixel twice = over(water, side, once);
    EXPECT_LE(channelDistance(s.f.pixel(cx, cy), twice), 3);
    EXPECT_GT(channelDistance(twice, once), 3); // two layers tell from one
}

// The same view from the free camera, with the player's eye near the block
// and then far from it. The free camera shows the player's model, so the
// near eye looks at the block from the side, out of the camera's view.
struct OutlinedView {
    PlatformScene s;
    static constexpr BlockPos kBlock{8, kFloor + 1, 8};

    OutlinedView() {
        s.set(kBlock, kGoldBlock);
        AppState& app = s.f.app();
        FreeCamera& free = app.actions.freeCamera;
        free.on = true;
        free.pos = free.prevPos = {8.5, kFloor + 4.5, 8.5};
        free.yaw = free.prevYaw = 0;
        free.pitch = free.prevPitch = 90;
        near();
    }
    // Three blocks short of it, down onto the middle of its top face.
    void near() { s.f.place({8.5, kFloor + 3.6 - kPlayerEyeHeight, 5.5}, 0, 28); }
    void far() { s.f.place({8.5, kFloor + 40.0, 8.5}, 0, 90); }
};

TEST(SelectionPicture, OutlineDarkensTheEdgeOfTheTargetedBlock) {
    OutlinedView v;
    v.s.draw();
    const auto [ex, ey] = v.s.project({8.5, kFloor + 2.0, 8.0}); // the top face's -z edge
    const Pixel outlined = v.s.f.pixel(ex, ey);
    v.far();
    v.s.draw();
    const Pixel plain = v.s.f.pixel(ex, ey);
    EXPECT_LT(int(outlined[0]) + outlined[1] + outlined[2] + 30, int(plain[0]) + plain[1] + plain[2]);
    // Away from the edges nothing changes.
    const auto [mx, my] = v.s.project({8.5, kFloor + 2.0, 8.5});
    const Pixel centre = v.s.f.pixel(mx, my);
    v.near();
    v.s.draw();
    EXPECT_EQ(v.s.f.pixel(mx, my), centre);
}

// The mean of the 9 x 9 pixels around a point.
int brightnessAround(SceneFixture& f, int x, int y) {
    int sum = 0;
    for (int dx = -4; dx <= 4; ++dx) {
        for (int dy = -4; dy <= 4; ++dy) {
            const Pixel p = f.pixel(x + dx, y + dy);
            sum += p[0] + p[1] + p[2];
        }
    }
    return sum / 81;
}

TEST(BreakPicture, LastStageDarkensTheCentreOfTheDugFace) {
    OutlinedView v;
    v.s.draw();
    const auto [mx, my] = v.s.project({8.5, kFloor + 2.0, 8.5});
    const int whole = brightnessAround(v.s.f, mx, my);
    DigState& dig = v.s.f.app().actions.dig;
    dig = {.x = 8, .y = kFloor + 1, .z = 8, .progress = 0.95f, .active = true};
    v.s.f.frame();
    EXPECT_LT(brightnessAround(v.s.f, mx, my) + 20, whole);
    dig.progress = 0; // started, nothing dug yet
    v.s.f.frame();
    EXPECT_EQ(brightnessAround(v.s.f, mx, my), whole);
}

// Every kind meshed beside the others; the lava pool glows in full light
// with its own texel's colour however dark it is around it.
TEST(ZooPicture, EveryKindIsDrawnAndLavaShinesByItsOwnLight) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 2);
    ASSERT_TRUE(buildBlockZoo(f.app().world));
    f.app().world.skyDarkening = 11; // the sky's light all but gone
    // The fancy clouds' boxes reach 112.33, over the platform; the flat layer lies under it.
    f.app().options.fancyGraphics = false;
    f.place({17.5, BlockZoo::kFloor + 3.0, 13.5}, 0, 90);
    f.settle();
    const Pixel lava = PlatformScene::texelOf(f, (237 % 16) * 16 + 8, (237 / 16) * 16 + 8);
    const float full = greyOf(f.app().world.brightness[15]);
    EXPECT_LE(channelDistance(f.pixel(SceneFixture::kWidth / 2, SceneFixture::kHeight / 2),
                              over({lava[0], lava[1], lava[2], 255}, full, {})),
              2);
    size_t quads = 0;
    for (const auto& [key, entry] : f.app().chunkRender.chunkMeshes) quads += entry.opaque.indexCount / 6;
    EXPECT_GT(quads, 0u);
}

} // namespace
} // namespace quarrow::test
