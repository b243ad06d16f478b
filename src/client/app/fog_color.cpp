/*
 * Picks a base fog colour from what the camera is in, then dims it by the interpolated brightness
 * and, in anaglyph mode, mixes it for the glasses. computeFogColor gathers the application's state
 * into FogInputs, and fogColorFor works from those inputs alone. Weather, climate and time of day
 * count only in open air outside the Nether, where skyBlend runs.
 */
#include "client/app/fog_color.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/app/app_state.h"
#include "client/render/camera.h"
#include "client/render/gl_procs.h"
#include "client/render/sky.h"
#include "core/entity/movement.h"
#include "core/sine_table.h"
#include "core/tick/world_tick.h"

namespace quarrow {

namespace {

constexpr Color3 kWaterFog{0.02f, 0.02f, 0.2f};
constexpr Color3 kLavaFog{0.6f, 0.1f, 0.0f};
constexpr Color3 kNetherFog{0.2f, 0.03f, 0.03f};
constexpr Color3 kDaylight{0.7529412f, 0.84705883f, 1.0f};

Color3 scaled(Color3 c, float k) { return {c.r * k, c.g * k, c.b * k}; }

// The daylight fog moved toward the sky's colour, the more the farther one sees.
Color3 skyBlend(const FogInputs& in) {
    const float angle = celestialAngle(in.worldTime, in.partialTick);
    const Color3 sky = skyColorForTemperature(in.temperature, angle);
    // The clamp flattens day and night: angle 0 gives 2.5, cut to 1, and angle 0.5 gives -1.5, cut
    // to 0, which leaves 6% of red and green and a blue of 0.09.
    const float f = std::clamp(2.0f * tableCos(angle * std::numbers::pi_v<float> * 2.0f) + 0.5f, 0.0f, 1.0f);
    const float light = 0.94f * f + 0.06f;
    const Color3 base{light * kDaylight.r, light * kDaylight.g, 0.91f * f + 0.09f};
    // Option 0 gives d = 1/4 and k of about 0.29; option 3 gives d = 1 and k = 0, the plain
    // daylight fog. The remainder keeps the divisor between 1 and 4.
    const float d = 1.0f / static_cast<float>(4 - in.viewDistance % 4);
    const float k = 1.0f - std::pow(d, 0.25f);
    Color3 c{base.r + (sky.r - base.r) * k, base.g + (sky.g - base.g) * k, base.b + (sky.b - base.b) * k};
    const float r = in.prevRain + (in.rain - in.prevRain) * in.partialTick;
    // Full rain halves red and green but keeps 60% of blue, so the fog turns bluish.
    if (r > 0) c = {c.r * (1.0f - 0.5f * r), c.g * (1.0f - 0.5f * r), c.b * (1.0f - 0.4f * r)};
    // Thunder is multiplied by the rain, so without rain it darkens nothing.
    const float q = r * (in.prevThunder + (in.thunder - in.prevThunder) * in.partialTick);
    if (q > 0) c = scaled(c, 1.0f - 0.5f * q);
    return c;
}

} // namespace

Color3 fogColorFor(const FogInputs& in) {
    Color3 c;
    switch (in.medium) {
    case CameraMedium::Water: c = kWaterFog; break;
    case CameraMedium::Lava: c = kLavaFog; break;
    case CameraMedium::Air: c = in.nether ? kNetherFog : skyBlend(in); break;
    }
    // The dimming covers liquids and the Nether too, and must precede the anaglyph mix, which
    // works on the finished colour.
    c = scaled(c, in.prevFogBrightness + (in.fogBrightness - in.prevFogBrightness) * in.partialTick);
    return in.anaglyph ? anaglyphMix(c) : c;
}

Color3 computeFogColor(AppState& app) {
    World& world = app.world;
    const Vec3 point = cameraPoint(app);
    FogInputs in;
    // Water is tested before lava, and a point in neither keeps the default, Air.
    if (isPointInLiquid(world, Material::Water, point.x, point.y, point.z)) {
        in.medium = CameraMedium::Water;
    } else if (isPointInLiquid(world, Material::Lava, point.x, point.y, point.z)) {
        in.medium = CameraMedium::Lava;
    }
    in.nether = app.currentDimension == Dimension::Nether;
    in.worldTime = world.time;
    in.partialTick = app.timer.partialTick;
    in.temperature = temperatureAtPlayer(app);
    in.viewDistance = app.options.viewDistance;
    in.rain = world.rainStrength;
    in.prevRain = world.previousRainStrength;
    in.thunder = world.thunderStrength;
    in.prevThunder = world.previousThunderStrength;
    in.fogBrightness = app.fogBrightness;
    in.prevFogBrightness = app.prevFogBrightness;
    in.anaglyph = app.options.anaglyph3d;
    return fogColorFor(in);
}

void applyClearColor(Color3 color) {
    gl().Enable(GL_DEPTH_TEST);
    gl().ClearColor(color.r, color.g, color.b, 1.0f);
}

} // namespace quarrow
