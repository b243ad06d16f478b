// Camera, fog and sky without a GPU: sky colours, stars and glow, fog distances, the field of view in water and lava,
// the eye, the hurt tilt and the third-person camera, and the static sky meshes.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "client/app/app_state.h"
#include "client/render/camera.h"
#include "client/render/sky.h"
#include "core/registry/block_ids.h"

namespace quarrow {
namespace {

// Compares all 16 entries; a failure names the index of the entry that is off.
void expectMatrixNear(const Mat4& a, const Mat4& b, float tolerance) {
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << i;
}

// The second argument is the time of day as a fraction of a turn, 0 at noon and 0.5 at midnight.
// Here t is the temperature over 3, so 0.5 gives 1/6.
TEST(Sky, SkyColourIsFullAtNoonAndBlackAtMidnight) {
    const Color3 noon = skyColorForTemperature(0.5f, 0);
    // t = 1/6: hue 0.6138889, saturation 0.51666665, brightness 1.
    EXPECT_FLOAT_EQ(noon.r, 123 / 255.0f);
    EXPECT_FLOAT_EQ(noon.g, 165 / 255.0f);
    EXPECT_FLOAT_EQ(noon.b, 1.0f);
    EXPECT_EQ(skyColorForTemperature(0.5f, 0.5f), (Color3{0, 0, 0}));
    // 10 and 3 must give the same colour: t stops growing at 1.
    const Color3 hot = skyColorForTemperature(10.0f, 0), capped = skyColorForTemperature(3.0f, 0);
    EXPECT_EQ(hot, capped);
}

TEST(Sky, RainGreysAndLightningWhitensTheSky) {
    const Color3 clear = skyColor(0.5f, 0, {});
    const Color3 rain = skyColor(0.5f, 0, {.rain = 1});
    const float l = clear.r * 0.3f + clear.g * 0.59f + clear.b * 0.11f;
    // Full rain keeps a quarter of the clear colour and takes three quarters from a grey at 0.6 of
    // the clear sky's luminance l.
    EXPECT_NEAR(rain.b, clear.b * 0.25f + l * 0.6f * 0.75f, 1e-6);
    // At midnight the sky under the flash is black, so what remains is the flash's own colour at a
    // share of 0.45: 0.36 red and 0.45 blue.
    const Color3 flash = skyColor(0.5f, 0.5f, {.flashTicks = 2});
    EXPECT_NEAR(flash.r, 0.8f * 0.45f, 1e-6);
    EXPECT_NEAR(flash.b, 0.45f, 1e-6);
}

TEST(Sky, StarsComeOutAtNight) {
    EXPECT_EQ(starBrightness(0), 0.0f);
    EXPECT_FLOAT_EQ(starBrightness(0.5f), 0.5f);
}

// The glow depends on how near the cosine of the sky's angle is to zero. A quarter turn has cosine
// 0 and gives full alpha; the limit lies between the 0.31 that still shows and the 0.43 that does
// not.
TEST(Sky, GlowAtSunsetOnly) {
    const SunriseGlow dusk = sunriseGlow(0.25f, false);
    ASSERT_TRUE(dusk.shown);
    EXPECT_NEAR(dusk.alpha, 1.0f, 1e-5);
    EXPECT_NEAR(dusk.color.r, 0.85f, 1e-5);
    EXPECT_NEAR(dusk.color.g, 0.375f, 1e-5);
    EXPECT_FALSE(sunriseGlow(0.18f, false).shown); // |cos| 0.43
    EXPECT_FALSE(sunriseGlow(0, false).shown);
    EXPECT_TRUE(sunriseGlow(0.2f, false).shown); // |cos| 0.31
}

TEST(Sky, FogByViewDistanceDimensionAndLiquid) {
    struct Case {
        uint8_t viewDistance;
        bool nether;
        LiquidFog liquid;
        FogSetting world, sky;
    };
    // The far distance starts at 256 and halves with each step of the view distance, so 3 gives
    // 32. World fog begins at a quarter of it, or at 0 in the nether, and sky fog ends at 0.8 of
    // it: 0.8 * 256 = 204.8. Liquid fog overrides both view distance and dimension.
    const Case cases[] = {
        {0, false, {}, {false, 0, 64, 256}, {false, 0, 0, 204.8f}},
        {1, false, {}, {false, 0, 32, 128}, {false, 0, 0, 102.4f}},
        {3, false, {}, {false, 0, 8, 32}, {false, 0, 0, 25.6f}},
        {3, true, {}, {false, 0, 0, 32}, {false, 0, 0, 25.6f}},
        {0, false, {0.1f, true}, {true, 0.1f, 0, 0}, {true, 0.1f, 0, 0}},
        {2, true, {2.0f, true}, {true, 2.0f, 0, 0}, {true, 2.0f, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(worldFog(c.viewDistance, c.nether, c.liquid), c.world) << int(c.viewDistance);
        EXPECT_EQ(skyFog(c.viewDistance, c.liquid), c.sky) << int(c.viewDistance);
    }
}

TEST(SkyMeshes, PlanesStarsSunAndMoon) {
    MeshBuilder plane, stars, sun, moon;
    ASSERT_TRUE(buildSkyPlaneMesh(plane));
    ASSERT_TRUE(buildStarsMesh(stars));
    ASSERT_TRUE(buildSunMesh(sun));
    ASSERT_TRUE(buildMoonMesh(moon));
    // 13 by 13 quads of 64 blocks a side: from -384 to 448 is 832, or 13 * 64.
    EXPECT_EQ(plane.vertices.size(), 169u * 4);
    EXPECT_EQ(plane.vertices.front().x, -384.0f);
    EXPECT_EQ(plane.vertices.back().z, 448.0f);
    EXPECT_EQ(plane.vertices.front().y, 16.0f);
    EXPECT_EQ(stars.vertices.size(), 780u * 4);
    for (const Vertex& v : stars.vertices) {
        const float r = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // The stars lie on a sphere of radius 100; the tolerance allows for the corners of a flat
        // quad being slightly farther out than its centre.
        EXPECT_NEAR(r, 100.0f, 0.5f);
    }
    MeshBuilder again;
    ASSERT_TRUE(buildStarsMesh(again));
    // Building the stars again must give the same bytes, so their places cannot depend on earlier
    // calls.
    EXPECT_EQ(std::memcmp(again.vertices.data(), stars.vertices.data(), stars.vertices.size() * sizeof(Vertex)), 0);
    EXPECT_EQ(sun.vertices[1].x, 30.0f);
    EXPECT_EQ(moon.vertices[0].u, 1.0f);
    // The moon's plane is 100 below the origin.
    EXPECT_EQ(moon.vertices[0].y, -100.0f);
}

// A world of three by three empty chunks round the origin with the player in the middle of block
// (0, 64, 0). Position and previous position are equal, so interpolation leaves the player in
// place at any partial tick.
struct CameraFixture {
    AppState app;
    CameraFixture() {
        for (int cx = -1; cx <= 1; ++cx) {
            for (int cz = -1; cz <= 1; ++cz) getOrCreateChunk(app.world, cx, cz);
        }
        app.player->base.pos = app.player->base.prevPos = {0.5, 64, 0.5};
    }
    // The block must lie in the nine chunks, x and z from -16 to 31. The shift rounds down for
    // negatives too: z -2 is in chunk -1, where division by 16 would give 0.
    void set(BlockPos p, uint8_t id) {
        Chunk* c = getChunk(app.world, p.x >> 4, p.z >> 4);
        c->setBlockId(blockIndexOf(p), id);
    }
};

TEST(Camera, FieldOfViewAndFogInWaterAndLava) {
    struct Case {
        uint8_t id;
        float fov;
        LiquidFog fog;
    };
    const Case cases[] = {
        {block::kAir, 70, {}}, {block::kStillWater, 60, {0.1f, true}}, {block::kStillLava, 70, {2.0f, true}}};
    for (const Case& c : cases) {
        CameraFixture f;
        f.set({0, 65, 0}, c.id); // the eye is at y 65.62
        const Camera camera = computeCamera(f.app, 2.0f);
        // The projection's vertical scale is the cotangent of half the field of view: about 1.428
        // for 70 degrees and 1.732 for 60. The horizontal scale is that divided by the aspect
        // ratio, here 2.
        EXPECT_FLOAT_EQ(camera.projection.at(1, 1), 1.0f / std::tan(c.fov / 2 * std::numbers::pi_v<float> / 180));
        EXPECT_FLOAT_EQ(camera.projection.at(0, 0), camera.projection.at(1, 1) / 2.0f);
        const LiquidFog fog = cameraLiquidFog(f.app);
        EXPECT_EQ(fog.exponential, c.fog.exponential);
        EXPECT_EQ(fog.density, c.fog.density);
    }
}

// A quarter of the way from the previous position to the current one is (0.5, 64.5, -1). The step
// offset is interpolated the same way, 0.4 to 0.35, and lowers the eye to 64.5 + 1.62 - 0.35 =
// 65.77.
TEST(Camera, EyeFollowsTheInterpolatedPlayerWithItsLoweredEye) {
    CameraFixture f;
    PlayerEntity& p = *f.app.player;
    p.base.prevPos = {0, 64, 0};
    p.base.pos = {2, 66, -4};
    p.prevStepOffset = 0.4;
    p.stepOffset = 0.2;
    f.app.timer.partialTick = 0.25f;
    Vec3 eye = computeCamera(f.app, 1).eye;
    EXPECT_DOUBLE_EQ(eye.x, 0.5);
    EXPECT_DOUBLE_EQ(eye.y, 64.5 + 1.62 - (0.4 + 0.25f * (0.2 - 0.4)));
    EXPECT_DOUBLE_EQ(eye.z, -1.0);
    // Asleep, the eye is 0.74 above the feet and the step offset no longer counts.
    p.sleeping = true;
    eye = computeCamera(f.app, 1).eye;
    EXPECT_DOUBLE_EQ(eye.y, 64.5 + 0.74);
    // The free camera replaces the player's eye altogether, sleeping or not.
    f.app.actions.freeCamera = {.pos = {10, 80, 10}, .prevPos = {10, 80, 10}, .on = true};
    EXPECT_EQ(computeCamera(f.app, 1).eye, (Vec3{10, 80, 10}));
}

TEST(Camera, HurtTiltStartsLevelAndPeaksLater) {
    PlayerEntity p;
    p.maxHurtTime = 10;
    p.hurtTime = 10;
    expectMatrixNear(hurtTiltMatrix(p, 0), Mat4::identity(), 1e-5f);
    // The full 14 degrees come with 84 of 100 ticks left, not at the moment of the hit.
    p.maxHurtTime = 100;
    p.hurtTime = 84;
    expectMatrixNear(hurtTiltMatrix(p, 0), rotationZ(-14), 1e-4f);
    p.attackedAtYaw = 90;
    // The view is turned to the attacker's yaw, rolled, and turned back, so the tilt leans along
    // the direction of the hit.
    expectMatrixNear(hurtTiltMatrix(p, 0), rotationY(-90) * rotationZ(-14) * rotationY(90), 1e-4f);
    // With both hurt times zero only the death roll is left. A maximum of 0 must not bring a
    // division by zero into the matrix.
    p.hurtTime = 0;
    p.maxHurtTime = 0;
    p.health = 0;
    p.deathTime = 200;
    expectMatrixNear(hurtTiltMatrix(p, 0), rotationZ(20), 1e-5f);
}

TEST(Camera, ThirdPersonBacksAwayFromAWall) {
    CameraFixture f;
    const Vec3 origin{0.5, 65.62, 0.5};
    EXPECT_EQ(thirdPersonDistance(f.app.world, origin, 0, 0), 4.0);
    f.set({0, 65, -2}, block::kStone); // behind a player looking along +z
    // The stone's near face is at z -1, 1.5 behind the eye at z 0.5. The 0.02 is 0.1 squared
    // twice, for a hit point 0.1 off the eye's line sideways and vertically.
    EXPECT_NEAR(thirdPersonDistance(f.app.world, origin, 0, 0), std::sqrt(0.02 + 1.5 * 1.5), 1e-6);
    f.app.overlays.thirdPerson = true;
    const Camera camera = computeCamera(f.app, 1);
    // The eye stays the player's; the view stands back from it.
    EXPECT_NEAR(camera.view.at(2, 3), -std::sqrt(0.02 + 1.5 * 1.5), 1e-3);
}

TEST(Camera, BedViewFollowsTheBed) {
    CameraFixture f;
    PlayerEntity& p = *f.app.player;
    p.sleeping = true;
    EXPECT_EQ(bedOrientationMatrix(p, f.app.world), Mat4::identity()); // no bed there
    f.set({0, 64, 0}, block::kBed);
    // The metadata is 9 = 8 + 1, and its low two bits give the facing.
    setNibble(getChunk(f.app.world, 0, 0)->metadata, blockIndex(0, 64, 0), 9); // facing 1
    expectMatrixNear(bedOrientationMatrix(p, f.app.world), rotationY(90), 1e-6f);
    // Awake, the bed still under the player is ignored and the player's own pitch and yaw turn the
    // view, the yaw with 180 added.
    p.sleeping = false;
    p.pitch = 30;
    expectMatrixNear(bedOrientationMatrix(p, f.app.world), rotationX(30) * rotationY(180), 1e-6f);
}

} // namespace
} // namespace quarrow
