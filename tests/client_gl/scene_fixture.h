// A started client with a generated world around the spawn and the scene's
// frame steps, for the window tests of the world's picture: the fog and
// clear colour, the clear, the scene. The player is put where a test wants
// it; frames run until every dirty column is meshed.
#pragma once

#include <cmath>
#include <string_view>

#include "client/app/fog_color.h"
#include "client/app/startup.h"
#include "client/render/builtin_images.h"
#include "client/render/png_image.h"
#include "client/render/scene.h"
#include "client_gl/client_harness.h"
#include "generated_square.h"

namespace quarrow::test {

// A texture of a built-in image, as the texture set makes them.
inline uint32_t builtinTexture(std::string_view name) {
    auto bytes = findEmbeddedFile(builtinImages(), name);
    EXPECT_TRUE(bytes.has_value()) << name;
    auto image = decodePng(*bytes);
    EXPECT_TRUE(image.has_value()) << name;
    const GlProcs& g = gl();
    uint32_t texture = 0;
    g.GenTextures(1, &texture);
    g.BindTexture(GL_TEXTURE_2D, texture);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image->width), static_cast<GLsizei>(image->height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, image->pixels.data());
    return texture;
}

inline std::vector<uint8_t> builtinColorMap(std::string_view name) {
    auto image = decodePng(*findEmbeddedFile(builtinImages(), name));
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < image->pixels.size(); i += 4)
        rgb.insert(rgb.end(), &image->pixels[i], &image->pixels[i + 3]);
    return rgb;
}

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
        AppState& a = app();
        a.sceneTextures = {builtinTexture("terrain.png"), builtinTexture("terrain/sun.png"),
                           builtinTexture("terrain/moon.png")};
        a.colorMaps.grass = builtinColorMap(kGrassColorMapImage.name);
        a.colorMaps.foliage = builtinColorMap(kFoliageColorMapImage.name);
        a.menuState = MenuState::InGame;
        a.fogBrightness = a.prevFogBrightness = 1; // until the client tick smooths it
        a.world.time = 6000;
    }
    ~SceneFixture() {
        AppState& a = app();
        a.world.renderHook = {};
        const uint32_t textures[] = {a.sceneTextures.terrain, a.sceneTextures.sun, a.sceneTextures.moon};
        gl().DeleteTextures(3, textures);
    }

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

    // One frame's world steps; the picture stays in the back buffer.
    void frame() {
        AppState& a = app();
        a.frameArena.reset();
        a.frameStartNs = client.clock().nowNs(); // the clock stands still: 64 far columns a frame
        gl().Viewport(0, 0, kWidth, kHeight);
        const Color3 fog = computeFogColor(a);
        applyClearColor(fog);
        gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderScene(a, fog);
    }
    // Frames until nothing is left to mesh, then one more.
    void settle() {
        app().options.fpsLimit = 1;
        for (int i = 0; i < 50 && !app().chunkRender.dirtyChunks.empty(); ++i) frame();
        EXPECT_TRUE(app().chunkRender.dirtyChunks.empty());
        frame();
    }

    Pixel pixel(int x, int y) { return readPixel(x, y); }

    ClientHarness client;
};

} // namespace quarrow::test
