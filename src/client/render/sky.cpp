/*
 * Works out the colours and fog of the sky and draws it in layers. The celestial angle, a fraction
 * of a full turn with 0 at noon, drives nearly everything: daylight, star brightness, the glow and
 * the rotation of sun, moon and stars. buildSkyMeshes must have filled the static meshes before
 * drawSky runs; only the glow's fan is rebuilt for each frame that shows it. Drawing works by
 * changing uniforms of the shared program, which must be the current one, so each step relies on
 * the state the step before left. drawSky ends by setting the state for textured terrain, with fog
 * off until setWorldFog turns it on.
 */
#include "client/render/sky.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/app/app_state.h"
#include "client/render/camera.h"
#include "client/render/gl_procs.h"
#include "core/gen/terrain_generator.h"
#include "core/random.h"
#include "core/sine_table.h"
#include "core/tick/world_tick.h"

namespace quarrow {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kSkyPlaneHeight = 16.0f;
constexpr float kPlaneStep = 64.0f;
constexpr float kPlaneExtent = 384.0f;
constexpr float kGlowLimit = 0.4f; // |cos| of the angle at which the glow begins
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The six-sector rule of hue, saturation and brightness, each channel rounded to a byte.
std::array<uint8_t, 3> hsbToRgb(float hue, float saturation, float brightness) {
    const auto byte = [](float v) { return static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f)); };
    if (saturation == 0) return {byte(brightness), byte(brightness), byte(brightness)};
    // Only the fraction of the hue counts, so it may lie outside 0 to 1. The whole part of h picks
    // the sector and f is the position within it.
    const float h = (hue - std::floor(hue)) * 6.0f;
    const float f = h - std::floor(h);
    const float p = brightness * (1.0f - saturation);
    const float q = brightness * (1.0f - saturation * f);
    const float t = brightness * (1.0f - saturation * (1.0f - f));
    switch (static_cast<int>(h)) {
    case 0: return {byte(brightness), byte(t), byte(p)};
    case 1: return {byte(q), byte(brightness), byte(p)};
    case 2: return {byte(p), byte(brightness), byte(t)};
    case 3: return {byte(p), byte(q), byte(brightness)};
    case 4: return {byte(t), byte(p), byte(brightness)};
    default: return {byte(brightness), byte(p), byte(q)};
    }
}

// Full daylight holds while the cosine is at least 0.25 and is gone at -0.25. Angle 0 gives 1,
// angle 0.25 gives 0.5 and angle 0.5 gives 0.
float dayFactor(float angle) { return std::clamp(tableCos(angle * kTwoPi) * 2.0f + 0.5f, 0.0f, 1.0f); }

Result<void> addWhiteQuad(MeshBuilder& builder, const std::array<Float3, 4>& corners,
                          const std::array<Float2, 4>& uvs) {
    // The white vertices leave the colour to the tint and the texture.
    addQuad(builder, corners, uvs, {kWhite, kWhite, kWhite, kWhite});
    return kOk;
}

void setTint(const ShaderProgram& shader, float r, float g, float b, float a) {
    gl().Uniform4f(shader.tint, r, g, b, a);
}

void setViewProj(const ShaderProgram& shader, const Mat4& m) {
    gl().UniformMatrix4fv(shader.viewProj, 1, GL_FALSE, m.m.data());
}

void setFog(const ShaderProgram& shader, const FogSetting& fog) {
    const GlProcs& g = gl();
    // Only the chosen mode's values are written; the other mode's keep their old values, which the
    // switch makes the shader ignore.
    if (fog.exponential) {
        g.Uniform1i(shader.fogExponential, 1);
        g.Uniform1f(shader.fogDensity, fog.density);
    } else {
        g.Uniform1i(shader.fogExponential, 0);
        g.Uniform1f(shader.fogStart, fog.start);
        g.Uniform1f(shader.fogEnd, fog.end);
    }
}

// The mask keeps the shift within 0 to 3, so the distance is 256, 128, 64 or 32.
float farFogDistance(uint8_t viewDistance) { return static_cast<float>(256 >> (viewDistance & 3)); }

void drawGlow(AppState& app, const Camera& camera, const SunriseGlow& glow, float angle) {
    // The fan's memory comes from the frame arena, and its GL mesh is deleted right after the
    // draw, so nothing of the glow outlives the frame.
    MeshBuilder fan(app.frameArena.memory());
    (void)buildSkyFan(fan, glow);
    const GlProcs& g = gl();
    g.Enable(GL_BLEND);
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The first turn lays the fan's axis down towards the horizon. Past angle 0.5 the extra half
    // turn moves it to the opposite horizon, where the sun rises.
    setViewProj(app.shader, camera.sky * rotationX(90.0f) * rotationZ(angle > 0.5f ? 180.0f : 0.0f));
    setTint(app.shader, 1, 1, 1, 1);
    Mesh mesh = uploadMesh(fan);
    drawMesh(mesh);
    deleteMesh(mesh);
}

void drawSunMoonAndStars(AppState& app, const Camera& camera, float angle) {
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    g.Enable(GL_BLEND);
    // Additive blending: black parts of the sun and moon textures add nothing, so no square edge
    // shows against the sky.
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE);
    // One rotation carries all three meshes, so the moon stays opposite the sun and the stars turn
    // with both.
    setViewProj(shader, camera.sky * rotationX(angle * 360.0f));
    setTint(shader, 1, 1, 1, 1);
    g.Uniform1i(shader.textured, 1);
    g.ActiveTexture(GL_TEXTURE0);
    g.Uniform1i(shader.atlas, 0);
    bindTexture2d(app.textures[TextureId::Sun].id);
    drawMesh(app.skyMeshes.sun);
    bindTexture2d(app.textures[TextureId::Moon].id);
    drawMesh(app.skyMeshes.moon);
    // The stars' quads have no texture coordinates, so texturing must be off before they are
    // drawn.
    g.Uniform1i(shader.textured, 0);
    const float stars = starBrightness(angle);
    if (stars > 0) {
        // The strength goes into both colour and alpha, and blending multiplies the two: at 0.5 a
        // star adds 0.25 to the sky.
        setTint(shader, stars, stars, stars, stars);
        drawMesh(app.skyMeshes.stars);
    }
    // This also ends the blending that drawGlow leaves enabled.
    g.Disable(GL_BLEND);
}

Color3 skyColorOfPlayerColumn(AppState& app, float angle) {
    const float pt = app.timer.partialTick;
    const World& w = app.world;
    const float temperature = temperatureAtPlayer(app);
    SkyWeather weather;
    // Rain and thunder are blended between the last two ticks, so the sky does not change in steps
    // at frame rates above the tick rate.
    weather.rain = w.previousRainStrength + pt * (w.rainStrength - w.previousRainStrength);
    weather.thunder = w.previousThunderStrength + pt * (w.thunderStrength - w.previousThunderStrength);
    weather.flashTicks = static_cast<float>(w.lightningFlash) - pt;
    weather.anaglyph = app.anaglyphPass;
    return skyColor(temperature, angle, weather);
}

} // namespace

float temperatureAtPlayer(const AppState& app) {
    const World& w = app.world;
    if (!w.generator) return 0; // start-up gives the client's world a generator before any frame
    // app.player must be set by the time there is a generator. The floor keeps negative positions
    // in the right column.
    const Vec3 p = app.player->base.pos;
    return static_cast<float>(
        climateAt(*w.generator, static_cast<int32_t>(std::floor(p.x)), static_cast<int32_t>(std::floor(p.z))));
}

Color3 skyColorForTemperature(float temperature, float angle) {
    // Temperatures beyond 3 either way give no further change. At 3 the hue is 0.5722 and the
    // saturation 0.6, which gives the bytes 102, 189, 255 before the daylight factor.
    const float t = std::clamp(temperature / 3.0f, -1.0f, 1.0f);
    const std::array<uint8_t, 3> rgb = hsbToRgb(0.62222224f - t * 0.05f, 0.5f + t * 0.1f, 1.0f);
    const float day = dayFactor(angle);
    return {rgb[0] / 255.0f * day, rgb[1] / 255.0f * day, rgb[2] / 255.0f * day};
}

Color3 skyColor(float temperature, float angle, const SkyWeather& weather) {
    Color3 c = skyColorForTemperature(temperature, angle);
    const float r = weather.rain;
    if (r > 0) {
        // Rain mixes up to three quarters of a darkened grey of the colour into it. White under
        // full rain becomes 0.25 + 0.6 * 0.75 = 0.7.
        const float l = (c.r * 0.3f + c.g * 0.59f + c.b * 0.11f) * 0.6f;
        const float keep = 1.0f - r * 0.75f;
        c = {c.r * keep + l * r * 0.75f, c.g * keep + l * r * 0.75f, c.b * keep + l * r * 0.75f};
    }
    // Thunder is weighted by the rain, so without rain it does nothing. It works on the rained
    // colour: the 0.7 above becomes 0.175 + 0.14 * 0.75 = 0.28.
    const float q = r * weather.thunder;
    if (q > 0) {
        const float l = (c.r * 0.3f + c.g * 0.59f + c.b * 0.11f) * 0.2f;
        const float keep = 1.0f - q * 0.75f;
        c = {c.r * keep + l * q * 0.75f, c.g * keep + l * q * 0.75f, c.b * keep + l * q * 0.75f};
    }
    // The flash comes after the dimming, so that it lights up a storm sky. It mixes in at most 45
    // percent of a pale blue and fades over its last tick, when flashTicks drops below 1.
    if (weather.flashTicks > 0) {
        const float k = std::min(weather.flashTicks, 1.0f) * 0.45f;
        c = {c.r * (1.0f - k) + 0.8f * k, c.g * (1.0f - k) + 0.8f * k, c.b * (1.0f - k) + k};
    }
    // The anaglyph mix has to see the finished colour, so it comes last.
    return weather.anaglyph ? anaglyphMix(c) : c;
}

float starBrightness(float angle) {
    // Stars appear once the cosine falls below 0.125. Angle 0.25 gives 0.25, squared and halved to
    // 0.03125; midnight is clamped to 1 and gives the full 0.5.
    const float s = std::clamp(1.0f - (tableCos(angle * kTwoPi) * 2.0f + 0.75f), 0.0f, 1.0f);
    return s * s * 0.5f;
}

SunriseGlow sunriseGlow(float angle, bool anaglyph) {
    const float c = tableCos(angle * kTwoPi);
    // Written as a negated comparison so that a NaN also counts as no glow.
    if (!(std::abs(c) <= kGlowLimit)) return {};
    // Maps the cosine from -0.4..0.4 to 0..1, with 0.5 when the sun is on the horizon. There alpha
    // is 1 and the colour is (0.85, 0.375, 0.2); towards either end alpha falls to 0.0001, so the
    // glow comes and goes without a jump.
    const float v = c / kGlowLimit * 0.5f + 0.5f;
    float alpha = 1.0f - (1.0f - tableSin(v * kPi)) * 0.99f;
    alpha *= alpha;
    Color3 color{v * 0.3f + 0.7f, v * v * 0.7f + 0.2f, 0.2f};
    if (anaglyph) color = anaglyphMix(color);
    return {true, color, alpha};
}

Result<void> buildPlaneMesh(MeshBuilder& builder, float h, bool upward) {
    // The bounds are inclusive and the steps are exact in float, giving 13 rows from -384 whose
    // last one ends at 448.
    for (float x = -kPlaneExtent; x <= kPlaneExtent; x += kPlaneStep) {
        for (float z = -kPlaneExtent; z <= kPlaneExtent; z += kPlaneStep) {
            const float x1 = x + kPlaneStep, z1 = z + kPlaneStep;
            const std::array<Float3, 4> corners =
                upward ? std::array<Float3, 4>{{{x, h, z}, {x1, h, z}, {x1, h, z1}, {x, h, z1}}}
                       : std::array<Float3, 4>{{{x1, h, z}, {x, h, z}, {x, h, z1}, {x1, h, z1}}};
            TRY(addWhiteQuad(builder, corners, {}));
        }
    }
    return kOk;
}

Result<void> buildSkyPlaneMesh(MeshBuilder& builder) { return buildPlaneMesh(builder, kSkyPlaneHeight, true); }
Result<void> buildVoidPlaneMesh(MeshBuilder& builder) { return buildPlaneMesh(builder, -kSkyPlaneHeight, false); }

// 1500 candidates in the unit cube; those inside the ball (and not at its
// centre) become small quads on a sphere of radius 100, each turned by a
// random angle about its own centre. The same pattern on every run.
Result<void> buildStarsMesh(MeshBuilder& builder) {
    GameRandom random(kStarSeed);
    for (int i = 0; i < kStarCandidates; ++i) {
        // The order of the random calls fixes the pattern. Position and size are drawn for each
        // candidate, but the turn only for those kept, so moving a call or changing the test
        // shifts all stars that follow.
        double x = random.nextFloat() * 2.0f - 1.0f;
        double y = random.nextFloat() * 2.0f - 1.0f;
        double z = random.nextFloat() * 2.0f - 1.0f;
        const double s = 0.25f + random.nextFloat() * 0.25f;
        const double d2 = x * x + y * y + z * z;
        // Dropping the corners of the cube keeps the directions even, and dropping the centre
        // avoids dividing by a length near zero.
        if (d2 >= 1.0 || d2 <= 0.01) continue;
        const double a = random.nextDouble() * std::numbers::pi * 2.0;
        const double d = std::sqrt(d2);
        x /= d;
        y /= d;
        z /= d;
        // The star's direction as angles: psi around the vertical axis and phi down from straight
        // up.
        const double psi = std::atan2(x, z), phi = std::atan2(std::sqrt(x * x + z * z), y);
        const double sinA = std::sin(a), cosA = std::cos(a), sinPhi = std::sin(phi), cosPhi = std::cos(phi);
        const double sinPsi = std::sin(psi), cosPsi = std::cos(psi);
        std::array<Float3, 4> corners;
        for (int j = 0; j < 4; ++j) {
            // The bit tests walk the corners in order round the square: (-s, -s), (-s, s), (s, s),
            // (s, -s).
            const double p = ((j & 2) - 1) * s, q = (((j + 1) & 2) - 1) * s;
            // The square is first turned by the random angle in its own plane, then tilted by phi
            // and psi. The resulting offset is perpendicular to the star's direction, so every
            // quad faces the eye at the centre.
            const double a1 = p * cosA - q * sinA, b1 = q * cosA + p * sinA;
            const double yy = a1 * sinPhi, h = -a1 * cosPhi;
            const double xx = h * sinPsi - b1 * cosPsi, zz = b1 * sinPsi + h * cosPsi;
            corners[static_cast<size_t>(j)] = {static_cast<float>(x * 100.0 + xx), static_cast<float>(y * 100.0 + yy),
                                               static_cast<float>(z * 100.0 + zz)};
        }
        TRY(addWhiteQuad(builder, corners, {}));
    }
    return kOk;
}

Result<void> buildSunMesh(MeshBuilder& builder) {
    return addWhiteQuad(builder, {{{-30, 100, -30}, {30, 100, -30}, {30, 100, 30}, {-30, 100, 30}}},
                        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
}

Result<void> buildMoonMesh(MeshBuilder& builder) {
    // Below the eye at angle 0, with z running the other way from the sun's quad, so that it too
    // faces the centre.
    return addWhiteQuad(builder, {{{-20, -100, 20}, {20, -100, 20}, {20, -100, -20}, {-20, -100, -20}}},
                        {{{1, 1}, {0, 1}, {0, 0}, {1, 0}}});
}

// A fan of 16 triangles, each written as a quad whose last corner repeats
// the one before: the glow's colour at the top, transparent at the rim.
Result<void> buildSkyFan(MeshBuilder& builder, const SunriseGlow& glow) {
    const auto word = [](Color3 c, float alpha) {
        const auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
        // Red goes in the lowest byte and alpha in the highest.
        return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(alpha) << 24;
    };
    const uint32_t centre = word(glow.color, glow.alpha), rim = word(glow.color, 0);
    const auto rimPoint = [&](int i) {
        const float a = static_cast<float>(i) * kTwoPi / 16.0f;
        const float s = tableSin(a), c = tableCos(a);
        // The rim is tilted by up to 40 units, in proportion to alpha, so a stronger glow stands
        // higher over the horizon and a faint one lies nearly flat.
        return Float3{s * 120.0f, c * 120.0f, -c * 40.0f * glow.alpha};
    };
    for (int i = 0; i < 16; ++i) {
        // The last step uses point 16, a full turn, which closes the fan at point 0.
        const Float3 a = rimPoint(i), b = rimPoint(i + 1);
        addQuad(builder, {{{0, 100, 0}, a, b, b}}, {}, {centre, rim, rim, rim});
    }
    return kOk;
}

SkyMeshes buildSkyMeshes() {
    // Needs a current GL context. The meshes stay with the caller until deleteSkyMeshes.
    SkyMeshes meshes;
    meshes.skyPlane = *buildStaticMesh(buildSkyPlaneMesh);
    meshes.voidPlane = *buildStaticMesh(buildVoidPlaneMesh);
    meshes.stars = *buildStaticMesh(buildStarsMesh);
    meshes.sun = *buildStaticMesh(buildSunMesh);
    meshes.moon = *buildStaticMesh(buildMoonMesh);
    return meshes;
}

void deleteSkyMeshes(SkyMeshes& meshes) {
    deleteMesh(meshes.skyPlane);
    deleteMesh(meshes.voidPlane);
    deleteMesh(meshes.stars);
    deleteMesh(meshes.sun);
    deleteMesh(meshes.moon);
}

void drawSky(AppState& app, const Camera& camera, Color3 fogColor) {
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    const float angle = celestialAngle(app.world.time, app.timer.partialTick);
    const Color3 sky = skyColorOfPlayerColumn(app, angle);
    // The sky is drawn only 16 to about 120 units from the eye, so it must not write depth, or it
    // would hide the world behind it.
    g.DepthMask(GL_FALSE);
    setViewProj(shader, camera.sky);
    g.Uniform3f(shader.modelOffset, 0, 0, 0);
    g.Uniform1i(shader.textured, 0);
    g.Uniform1i(shader.alphaTest, 0);
    g.Uniform1i(shader.fogEnabled, 1);
    g.Uniform3f(shader.fogColor, fogColor.r, fogColor.g, fogColor.b);
    // With linear fog reaching its end on the sky plane, the plane fades into the fog colour
    // towards the horizon.
    setFog(shader, skyFog(app.options.viewDistance, cameraLiquidFog(app)));
    setTint(shader, sky.r, sky.g, sky.b, 1);
    drawMesh(app.skyMeshes.skyPlane);
    // The glow, sun, moon and stars lie at about 100 units, where the short sky fog would swallow
    // them.
    g.Uniform1i(shader.fogEnabled, 0);
    const SunriseGlow glow = sunriseGlow(angle, app.anaglyphPass);
    if (glow.shown) drawGlow(app, camera, glow, angle);
    drawSunMoonAndStars(app, camera, angle);
    // The glow and the sun left turned matrices behind; the void plane needs the level one again.
    // The fog colour and range set earlier still hold.
    setViewProj(shader, camera.sky);
    g.Uniform1i(shader.fogEnabled, 1);
    // The constants keep the plane from going fully black: under a black night sky it is (0.04,
    // 0.04, 0.1).
    setTint(shader, sky.r * 0.2f + 0.04f, sky.g * 0.2f + 0.04f, sky.b * 0.6f + 0.1f, 1);
    drawMesh(app.skyMeshes.voidPlane);
    g.Uniform1i(shader.fogEnabled, 0);
    g.Uniform1i(shader.alphaTest, 1);
    g.Uniform1i(shader.textured, 1);
    setTint(shader, 1, 1, 1, 1);
    bindTexture2d(app.textures[TextureId::Terrain].id);
    g.DepthMask(GL_TRUE);
}

FogSetting worldFog(uint8_t viewDistance, bool nether, LiquidFog liquid) {
    if (liquid.exponential) return {true, liquid.density, 0, 0};
    const float end = farFogDistance(viewDistance);
    // View distance 1 gives an end of 128 and a start of 32, or 0 in the nether.
    return {false, 0, nether ? 0.0f : 0.25f * end, end};
}

FogSetting skyFog(uint8_t viewDistance, LiquidFog liquid) {
    if (liquid.exponential) return {true, liquid.density, 0, 0};
    // At view distance 1 the sky plane is fully fogged at 102.4, before the world is at 128.
    return {false, 0, 0, 0.8f * farFogDistance(viewDistance)};
}

void setWorldFog(AppState& app, Color3 fogColor) {
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    // Needed after drawSky, which leaves fog off and, outside liquids, the shorter sky range in
    // the uniforms.
    g.Uniform1i(shader.fogEnabled, 1);
    g.Uniform3f(shader.fogColor, fogColor.r, fogColor.g, fogColor.b);
    setFog(shader, worldFog(app.options.viewDistance, app.currentDimension == Dimension::Nether, cameraLiquidFog(app)));
}

} // namespace quarrow
