// The animated tiles without a window: the generators' rules that show in
// their images, the needles' targets, the schedule of ticks and uploads,
// and the portal loop, the same on every run.
#include "client/render/animated_textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "client/app/texture_effects.h"
#include "core/tick/world_tick.h"

namespace quarrow {
namespace {

// Drives the texture generators with fixed seeds and compares their state and pixels with values
// worked out here or with a second copy stepped by hand. Needle inputs become target angles, the
// targets move the compass and clock, and a tick advances these together with the fluids, the fire
// and the portal; advanceAnimatedTextures runs the due ticks and tells whether an upload is
// needed. Effects and needles draw from separate randoms, and several tests compare the random's
// state afterwards to prove which draws were made.
constexpr double kPi = std::numbers::pi;

// The 64-bit FNV-1a hash: each byte is mixed in by xor before the multiplication, which wraps
// modulo 2^64. Swapping the two steps would give a different hash.
uint64_t fnv1a(std::span<const uint8_t> bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// Every image, field and counter of the two states.
bool sameState(const AnimatedTextures& a, const AnimatedTextures& b) {
    auto sameFluid = [](const FluidTexture& x, const FluidTexture& y) {
        return x.current == y.current && x.next == y.next && x.heat == y.heat && x.heatDelta == y.heatDelta &&
               x.ticks == y.ticks && x.pixels == y.pixels;
    };
    auto sameFire = [](const FireTexture& x, const FireTexture& y) {
        return x.current == y.current && x.pixels == y.pixels;
    };
    // Floats are compared exactly, because both sides take the same steps with the same draws and
    // not even rounding may differ.
    return a.compass.angle == b.compass.angle && a.compass.velocity == b.compass.velocity &&
           a.compass.pixels == b.compass.pixels && a.clock.angle == b.clock.angle &&
           a.clock.velocity == b.clock.velocity && a.clock.pixels == b.clock.pixels &&
           sameFluid(a.stillWater, b.stillWater) && sameFluid(a.flowingWater, b.flowingWater) &&
           sameFluid(a.stillLava, b.stillLava) && sameFluid(a.flowingLava, b.flowingLava) &&
           sameFire(a.fire1, b.fire1) && sameFire(a.fire2, b.fire2) && a.portal.frameCounter == b.portal.frameCounter &&
           a.portal.pixels == b.portal.pixels;
}

TEST(PortalFrames, LoopIsTheSameOnEveryRun) {
    PortalTexture a, b;
    buildPortalFrames(a);
    buildPortalFrames(b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    uint64_t hash = 0xcbf29ce484222325ull;
    // The shifted running value goes into each step, so the order of the frames counts and not
    // only their content. A change to any frame's pixels is meant to show here; on a mismatch the
    // message prints the new hash in hex.
    for (const TileImage& frame : a.frames) hash ^= fnv1a(frame) + (hash << 6);
    EXPECT_EQ(hash, 0xc6c987067e4479bbu) << std::hex << hash;
    // Pixel (0, 0) of frame 0: spiral 0 sits on its centre; nothing wraps past a byte.
    EXPECT_GE(a.frames[0][2], 155);
    // Bytes 2 and 3 of a pixel are its blue and its alpha.
    EXPECT_EQ(a.frames[0][2], a.frames[0][3]);
    EXPECT_EQ(a.frameCounter, 0u);
}

TEST(AnimatedTextures, ThreeDueTicksAdvanceEveryAnimationThreeTimesThenOneUpload) {
    AnimatedTextures textures;
    initAnimatedTextures(textures);
    AnimatedTextures expected = textures;
    GameRandom fx(5), needles(6), fxExpected(5), needlesExpected(6);
    const NeedleInputs inGame{.inGame = true, .yaw = 30, .playerX = 4, .playerZ = -7, .worldTime = 6000};
    EXPECT_TRUE(advanceAnimatedTextures(textures, 3, Paused::No, inGame, fx, needles));
    // The expected copy takes its ticks one by one, with needle targets worked out anew for each
    // and randoms of the same seeds as the batched call.
    for (int i = 0; i < 3; ++i) tickAnimatedTextures(expected, needleTargets(inGame, needlesExpected), fxExpected);
    EXPECT_TRUE(sameState(textures, expected));
    EXPECT_EQ(textures.portal.frameCounter, 3u);
    EXPECT_EQ(textures.stillWater.ticks, 3u);
    // The counter moves before the frame is picked: three ticks from 0 show frame 3, not frame 2.
    EXPECT_EQ(textures.portal.pixels, textures.portal.frames[3]);

    const AnimatedTextures before = textures;
    EXPECT_FALSE(advanceAnimatedTextures(textures, 3, Paused::Yes, inGame, fx, needles)) << "paused: no upload";
    EXPECT_FALSE(advanceAnimatedTextures(textures, 0, Paused::No, inGame, fx, needles)) << "no due tick";
    EXPECT_TRUE(sameState(textures, before));
    // Neither the paused call nor the one without a due tick may spend a draw, or the animations
    // would run differently after a pause.
    EXPECT_EQ(fx.state, fxExpected.state);
}

TEST(AnimatedTextures, FlowingWaterScrollsEverySixteenTicksLavaEveryFortyEight) {
    // Water's colour of a cell: blue 255, the rest from the squared value.
    auto waterPixel = [](float value) {
        // For a value of 0.5 the square is 0.25, which gives red 40, green 66, blue 255 and alpha
        // 158 after the fraction is cut.
        const float v = std::clamp(value, 0.0f, 1.0f), s = v * v;
        return std::array<uint8_t, 4>{uint8_t(32 + 32 * s), uint8_t(50 + 64 * s), 255, uint8_t(146 + 50 * s)};
    };
    auto lavaPixel = [](float value) {
        // Lava doubles the value first, so anything from 0.5 up is already at full brightness.
        const float v = std::clamp(value * 2, 0.0f, 1.0f), s = v * v;
        return std::array<uint8_t, 4>{uint8_t(100 * v + 155), uint8_t(255 * s), uint8_t(128 * s * s), 255};
    };
    // The update counts its own tick first. Water then moves a row each tick, modulo 16: 15 before
    // makes 16, back to row 0. Lava moves a row every three ticks: 14 before makes 15, so 5 rows,
    // and 46 makes 47, so 15.
    const struct {
        bool lava;
        uint32_t ticksBefore;
        uint32_t shift; // rows the image has moved down
    } cases[] = {{false, 4, 5}, {false, 15, 0}, {false, 16, 1}, {true, 14, 5}, {true, 47, 0}, {true, 46, 15}};
    for (const auto& c : cases) {
        FluidTexture fluid;
        fluid.flowing = true;
        fluid.ticks = c.ticksBefore;
        GameRandom random(9);
        // A flat field would look the same at any shift.
        for (size_t i = 0; i < 256; ++i) fluid.current[i] = float(i % 7) * 0.1f; // a pattern to follow
        c.lava ? updateLavaTexture(fluid, random) : updateWaterTexture(fluid, random);
        for (uint32_t i = 0; i < 256; ++i) {
            // Read after the update, so this is the field the image was drawn from. The mask wraps
            // rows from the bottom to the top: with a shift of 5, cell 0 shows cell (0 - 80) & 255
            // = 176, the start of row 11.
            const float value = fluid.current[(i - 16 * c.shift) & 255];
            const auto want = c.lava ? lavaPixel(value) : waterPixel(value);
            ASSERT_EQ(0, std::memcmp(&fluid.pixels[i * 4], want.data(), 4))
                << c.lava << " " << c.ticksBefore << " " << i;
        }
    }
}

TEST(AnimatedTextures, FireEdgeColumnsKeepTheFullDivisor) {
    FireTexture fire;
    fire.current.fill(1.0f);
    GameRandom random(1);
    updateFireTexture(fire, random);
    // With every cell at 1, an inner cell sums 18 + 6. At either edge two of the six neighbours
    // fall outside and add nothing, yet the divisor stays, so the edge columns come out cooler:
    // about 0.865 against 0.943.
    EXPECT_FLOAT_EQ(fire.current[16 * 5 + 0], (18 + 4) / (24 * 1.06f));
    EXPECT_FLOAT_EQ(fire.current[16 * 5 + 15], (18 + 4) / (24 * 1.06f));
    EXPECT_FLOAT_EQ(fire.current[16 * 5 + 7], (18 + 6) / (24 * 1.06f));
}

TEST(NeedleTargets, CompassPointsToTheSpawnAndClockFollowsTheDay) {
    // Spawn 10 blocks below the player's x, same z, yaw 0.
    const NeedleInputs west{.inGame = true, .yaw = 0, .playerX = 10, .playerZ = 0, .spawnX = 0, .spawnZ = 0};
    GameRandom unused(1);
    const uint64_t untouched = unused.state;
    const NeedleTargets t = needleTargets(west, unused);
    EXPECT_DOUBLE_EQ(t.compass, -3 * kPi / 2);
    CompassTexture compass;
    updateNeedle(compass, t.compass);
    // One step gives 0.08 of velocity per radian of way left, and the way is held to 1 at most.
    // The needle then moves by that velocity.
    EXPECT_DOUBLE_EQ(compass.velocity, 0.08) << "the way wraps to pi / 2, clamped to 1";
    EXPECT_DOUBLE_EQ(compass.angle, 0.08);

    EXPECT_NEAR(celestialAngle(0, 1.0f), 0.78456098, 1e-6) << "time 0 is a quarter past the day's start";
    // The clock's target is the celestial angle as a negative share of a full turn: -0.78456 * 2
    // pi.
    EXPECT_NEAR(t.clock, -4.92954201, 1e-5);
    EXPECT_EQ(unused.state, untouched) << "no draw outside the nether";
    const NeedleTargets title = needleTargets({}, unused);
    EXPECT_EQ(title.compass, 0);
    EXPECT_EQ(title.clock, 0);
}

TEST(NeedleTargets, TheNetherSpinsBothNeedlesWithTwoDrawsATick) {
    GameRandom needles(77), expected(77);
    const NeedleTargets t = needleTargets({.inGame = true, .nether = true, .yaw = 45}, needles);
    // The compass takes the first draw and the clock the second; the twin random fixes that order.
    EXPECT_DOUBLE_EQ(t.compass, 2 * kPi * expected.nextDouble());
    EXPECT_DOUBLE_EQ(t.clock, 2 * kPi * expected.nextDouble());
    EXPECT_EQ(needles.state, expected.state);

    // The generators' random does not see the needles'.
    AnimatedTextures nether, overworld;
    initAnimatedTextures(nether);
    initAnimatedTextures(overworld);
    // Both worlds start from equal seeds, and only the nether's needles draw. If they drew from
    // the effects' random, the water images would part after the first tick.
    GameRandom fxA(3), fxB(3), nA(4), nB(4);
    advanceAnimatedTextures(nether, 2, Paused::No, {.inGame = true, .nether = true}, fxA, nA);
    advanceAnimatedTextures(overworld, 2, Paused::No, {.inGame = true}, fxB, nB);
    EXPECT_EQ(fxA.state, fxB.state);
    EXPECT_EQ(nether.stillWater.pixels, overworld.stillWater.pixels);
}

TEST(NeedleTargets, AFarOffOrBrokenTargetNeverStallsTheNeedle) {
    const struct {
        double target;
        // Taking 2 pi off 1e30 leaves a double unchanged, so wrapping by repeated subtraction
        // would never end. A velocity of 0 marks a target checked only for a finite angle. 4 pi +
        // 0.5 wraps to 0.5, and 0.5 * 0.08 = 0.04.
        double velocity;
    } cases[] = {{1e30, 0}, {std::nan(""), 0}, {INFINITY, 0}, {4 * kPi + 0.5, 0.04}};
    for (const auto& c : cases) {
        double angle = 0, velocity = 0;
        moveNeedle(angle, velocity, c.target);
        EXPECT_TRUE(std::isfinite(angle)) << c.target;
        if (c.velocity != 0) {
            EXPECT_NEAR(velocity, c.velocity, 1e-12) << c.target;
        }
    }
}

TEST(AnimatedAtlas, TilesAreWrittenOnlyIntoAtlasesOfWholeMultiplesOf256) {
    const struct {
        uint32_t width, height;
        std::optional<uint32_t> k;
    } cases[] = {{256, 256, 1}, {512, 512, 2}, {4096, 4096, 16}, {128, 128, {}}, {300, 300, {}}, {512, 256, {}}};
    // The scale is the width over 256, as in 4096 / 256 = 16. 128 is too small, 300 no multiple,
    // and 512 by 256 not square, so these give none.
    for (const auto& c : cases) EXPECT_EQ(atlasScale({.id = 1, .width = c.width, .height = c.height}), c.k);

    TileImage tile;
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint8_t(i * 7);
    std::vector<uint8_t> big(32 * 32 * 4);
    enlargeTile(tile, 2, big);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Each texel becomes a 2 by 2 block: the output pixel at x 3, y 5 must equal texel 1
            // of row 2, index 33.
            ASSERT_EQ(0, std::memcmp(&big[size_t(y * 32 + x) * 4], &tile[size_t((y / 2) * 16 + x / 2) * 4], 4));
        }
    }
    const auto uploads = animatedTileUploads(AnimatedTextures{});
    // Positions are in pixels of the 256 atlas: 208 and 192 are column 13 and row 12 of its
    // 16-pixel tiles.
    EXPECT_EQ(uploads[0].write.x, 208);
    EXPECT_EQ(uploads[0].write.y, 192);
    EXPECT_EQ(uploads[13].write.atlas, AnimatedAtlas::Items) << "the compass, after every terrain write";
}

} // namespace
} // namespace quarrow
