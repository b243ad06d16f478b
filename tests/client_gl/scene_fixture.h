// A started client past its logo, in game, with a generated world around
// the spawn, for the window tests of the world's picture: the program's own
// frames draw it. The player is put where a test wants it; frames run until
// every dirty column is meshed.
#pragma once

#include <cmath>
#include <string_view>
#include <vector>

#include "client/app/fog_color.h"
#include "client/render/scene.h"
#include "client_gl/client_harness.h"
#include "generated_square.h"

namespace quarrow::test {

using Pixel = std::array<uint8_t, 4>;

inline int channelDistance(Pixel a, Pixel b) {
    int d = 0;
    for (size_t i = 0; i < 3; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

class SceneFixture {
public:
    static constexpr int kWidth = 854, kHeight = 480;

    SceneFixture() {
        EXPECT_EQ(client.start(), AppResult::Continue);
        client.passLogo();
        AppState& a = app();
        a.timer.lastNs = a.clock->nowNs(); // the world stands still for its picture: no tick is due
        a.menuState = MenuState::InGame;
        a.fogBrightness = a.prevFogBrightness = 1; // until the client tick smooths it
        a.world.time = 6000;
        a.overlays.hudHidden = true; // the world's picture alone, as F1 leaves it
    }
    ~SceneFixture() { app().world.renderHook = {}; }

    AppState& app() { return client.app(); }

    // A generated square of chunks, each column dirty as a loaded one is.
    void generate(Dimension dimension, uint64_t seed, int32_t radius) {
        AppState& a = app();
        a.world.generator.reset();
        a.currentDimension = dimension;
        ASSERT_TRUE(provideGeneratedSquare(a.world, dimension, seed, 0, 0, radius, 2));
        a.world.renderHook = renderHookFor(a); // as the loading step leaves it
        for (const auto& [key, chunk] : a.world.chunks) {
            if (std::abs(chunkKeyX(key)) <= radius && std::abs(chunkKeyZ(key)) <= radius) {
                a.chunkRender.dirtyChunks.insert(key);
            }
        }
    }

    // The top of the highest block of the column.
    int surfaceY(int32_t x, int32_t z) {
        for (int y = kWorldHeight - 1; y > 0; --y) {
            if (blockIdAt(app().world, {x, y, z}) != 0) return y + 1;
        }
        return 0;
    }

    void place(Vec3 feet, float yaw, float pitch) {
        PlayerEntity& p = *app().player;
        p.base.pos = p.base.prevPos = feet;
        p.yaw = p.prevYaw = yaw;
        p.pitch = p.prevPitch = pitch;
    }

    // One frame of the program; the software renderer's swap keeps the
    // picture in the back buffer.
    void frame() { EXPECT_EQ(client.step(), AppResult::Continue); }
    // Frames until nothing is left to mesh, then one more. With the frame
    // limit of the display's rate and a clock that stands still, each frame
    // meshes 64 far columns.
    void settle() {
        app().options.fpsLimit = 1;
        for (int i = 0; i < 50 && !app().chunkRender.dirtyChunks.empty(); ++i) frame();
        EXPECT_TRUE(app().chunkRender.dirtyChunks.empty());
        frame();
    }

    Pixel pixel(int x, int y) { return readPixel(x, y); }
    // Every pixel of the window, RGBA rows from the bottom.
    static std::vector<uint8_t> wholeFrame() {
        std::vector<uint8_t> rgba(size_t{kWidth} * kHeight * 4);
        gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    ClientHarness client;
};

} // namespace quarrow::test
