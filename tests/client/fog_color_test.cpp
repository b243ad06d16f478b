// The clear and fog colour by what the camera is in, the time of day, the
// view distance, the weather and the light at the player.
#include <cmath>

#include <gtest/gtest.h>

#include "client/app/fog_color.h"
#include "client/render/sky.h"

namespace quarrow {
namespace {

void expectColor(Color3 c, float r, float g, float b) {
    EXPECT_NEAR(c.r, r, 1e-6);
    EXPECT_NEAR(c.g, g, 1e-6);
    EXPECT_NEAR(c.b, b, 1e-6);
}

// Present and previous brightness are both 1, so the light at the player leaves the colour
// unscaled at any partial tick. Tests change single fields from here.
FogInputs lit(int64_t time, uint8_t viewDistance) {
    return {.worldTime = time,
            .temperature = 0.8f,
            .viewDistance = viewDistance,
            .fogBrightness = 1,
            .prevFogBrightness = 1};
}

TEST(FogColor, TinyDistanceShowsThePureBaseAtNoonAndMidnight) {
    expectColor(fogColorFor(lit(6000, 3)), 0.7529412f, 0.84705883f, 1.0f);
    // Midnight keeps 0.06 of the noon red and green but 0.09 of the blue: 0.7529412 * 0.06 =
    // 0.0451765.
    expectColor(fogColorFor(lit(18000, 3)), 0.045176473f, 0.050823532f, 0.09f);
}

TEST(FogColor, FarDistanceMovesToTheSkyBy029289) {
    const Color3 sky = skyColorForTemperature(0.8f, 0);
    // Setting 0 is the farthest view. The fourth root of 0.25 is 0.70711, so the base colour moves
    // 0.29289 of the way to the sky's.
    const float k = 1.0f - std::pow(0.25f, 0.25f);
    EXPECT_NEAR(k, 0.29289f, 1e-5);
    const Color3 c = fogColorFor(lit(6000, 0));
    expectColor(c, 0.7529412f + (sky.r - 0.7529412f) * k, 0.84705883f + (sky.g - 0.84705883f) * k,
                1.0f + (sky.b - 1.0f) * k);
}

TEST(FogColor, FullRainAndThunder) {
    FogInputs in = lit(6000, 3);
    in.rain = in.prevRain = 1;
    in.thunder = in.prevThunder = 1;
    // Full rain halves red and green and keeps 0.6 of blue. Full thunder then halves all three
    // again.
    expectColor(fogColorFor(in), 0.7529412f * 0.5f * 0.5f, 0.84705883f * 0.5f * 0.5f, 0.6f * 0.5f);
    in.thunder = in.prevThunder = 0;
    expectColor(fogColorFor(in), 0.7529412f * 0.5f, 0.84705883f * 0.5f, 0.6f);
}

TEST(FogColor, LiquidsAndTheNetherIgnoreTimeAndWeatherButNotLight) {
    struct Case {
        CameraMedium medium;
        bool nether;
        Color3 expected;
    };
    // The expected colours are half of those at full light, so water is 0.02, 0.02, 0.2 before the
    // light is applied. The lava row is also in the Nether and still gets lava's colour: the
    // medium comes first.
    const Case cases[] = {
        {CameraMedium::Water, false, {0.01f, 0.01f, 0.1f}},
        {CameraMedium::Lava, true, {0.3f, 0.05f, 0.0f}},
        {CameraMedium::Air, true, {0.1f, 0.015f, 0.015f}},
    };
    for (const Case& c : cases) {
        FogInputs in = lit(18000, 0);
        in.rain = in.prevRain = 1;
        in.medium = c.medium;
        in.nether = c.nether;
        in.prevFogBrightness = 0;
        in.partialTick = 0.5f; // brightness half way from 0 to 1
        expectColor(fogColorFor(in), c.expected.r, c.expected.g, c.expected.b);
    }
}

TEST(FogColor, AnaglyphMixesTheResult) {
    FogInputs in = lit(6000, 3);
    in.anaglyph = true;
    const Color3 c = fogColorFor(in);
    // The base blue is 1, so its weights stand here as the bare numbers 11 and 70.
    expectColor(c, (0.7529412f * 30 + 0.84705883f * 59 + 11) / 100, (0.7529412f * 30 + 0.84705883f * 70) / 100,
                (0.7529412f * 30 + 70) / 100);
}

} // namespace
} // namespace quarrow
