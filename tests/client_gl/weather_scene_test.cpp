// Rain, clouds and lightning in the program's own frames: frames of one
// world told apart only by the weather they draw.
#include <vector>

#include "client_gl/scene_fixture.h"
#include "core/records/entity_records.h"

namespace quarrow::test {
namespace {

constexpr uint64_t kSeed = 5;

Pixel at(const std::vector<uint8_t>& rgba, int x, int y) {
    const size_t i = (size_t(y) * SceneFixture::kWidth + size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Pixels of the 40 by 40 square around (x, y) that differ between two frames.
int changedAround(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x, int y) {
    int n = 0;
    for (int dy = -20; dy < 20; ++dy)
        for (int dx = -20; dx < 20; ++dx) n += channelDistance(at(a, x + dx, y + dy), at(b, x + dx, y + dy)) > 2;
    return n;
}

// Every column a hot climate, wet (rain) east of x 8 or dry (a desert) there.
void setClimate(AppState& app, bool wetEast) {
    for (auto& [key, chunk] : app.world.chunks) {
        chunk->temperature.fill(1.0f);
        for (int i = 0; i < 256; ++i) {
            const int32_t x = chunk->cx * 16 + (i & 15);
            chunk->humidity[static_cast<size_t>(i)] = wetEast && x > 8 ? 0.9f : 0.0f;
        }
    }
}

// Facing +z, the columns east of the eye (+x) stand on the left of the picture.
TEST(WeatherPicture, RainFallsOverWetColumnsAndNotOverDeserts) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 2);
    AppState& app = f.app();
    app.world.rainStrength = app.world.previousRainStrength = 1;
    f.place({8.5, f.surfaceY(8, 8) + 0.0, 8.5}, 0, -30);
    setClimate(app, false);
    f.settle();
    const std::vector<uint8_t> dry = SceneFixture::wholeFrame();
    setClimate(app, true);
    f.frame();
    const std::vector<uint8_t> wet = SceneFixture::wholeFrame();
    EXPECT_GT(changedAround(dry, wet, 200, 300), 40) << "rain over the wet columns";
    EXPECT_EQ(changedAround(dry, wet, 654, 300), 0) << "none over the desert";
}

TEST(WeatherPicture, CloudsDriftOverTheSkyAtNoonAndNotInTheNether) {
    for (Dimension d : {Dimension::Overworld, Dimension::Nether}) {
        SceneFixture f;
        f.generate(d, kSeed, 2);
        AppState& app = f.app();
        f.place({8.5, 100, 8.5}, 30, -40);
        f.settle();
        const std::vector<uint8_t> before = SceneFixture::wholeFrame();
        app.renderTicks += 400; // 12 blocks of drift
        f.frame();
        const std::vector<uint8_t> after = SceneFixture::wholeFrame();
        int changed = 0, white = 0;
        for (int y = 240; y < 470; y += 5) {
            for (int x = 10; x < 844; x += 5) {
                const Pixel a = at(after, x, y);
                if (channelDistance(a, at(before, x, y)) <= 2) continue;
                ++changed;
                white += a[0] > 200 && a[1] > 200 && a[2] > 200;
            }
        }
        if (d == Dimension::Overworld) {
            EXPECT_GT(changed, 100);
            EXPECT_GT(white, 20) << "white clouds at noon";
        } else {
            EXPECT_EQ(changed, 0);
        }
    }
}

TEST(WeatherPicture, ABoltLightsItsColumnWhileItFlashes) {
    SceneFixture f;
    f.generate(Dimension::Overworld, kSeed, 2);
    AppState& app = f.app();
    const int ground = f.surfaceY(8, 24);
    f.place({8.5, f.surfaceY(8, 8) + 0.0, 8.5}, 0, -10);
    f.settle();
    const std::vector<uint8_t> clear = SceneFixture::wholeFrame();
    LightningBolt bolt;
    bolt.base.pos = {8, double(ground), 24};
    bolt.boltSeed = 99;
    bolt.life = 1;
    app.world.entities.lightningBolts.push_back(bolt);
    f.frame();
    const std::vector<uint8_t> lit = SceneFixture::wholeFrame();
    int brighter = 0;
    for (int y = 0; y < SceneFixture::kHeight; y += 2) {
        for (int x = 0; x < SceneFixture::kWidth; x += 2) {
            const Pixel a = at(lit, x, y), b = at(clear, x, y);
            brighter += a[0] + a[1] + a[2] > b[0] + b[1] + b[2] + 30;
        }
    }
    EXPECT_GT(brighter, 50);
    app.world.entities.lightningBolts[0].life = -1; // between two flashes
    f.frame();
    EXPECT_EQ(SceneFixture::wholeFrame(), clear);
}

} // namespace
} // namespace quarrow::test
