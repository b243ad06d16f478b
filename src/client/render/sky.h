// Sky and fog: the celestial angle, the sky colour from the temperature at
// the player and the time of day (with rain, thunder and lightning), the
// sunrise and sunset glow, sun, moon and stars turning with the angle, the
// void plane, the fog of the world pass, and the five static sky meshes
// built at start-up.
#pragma once

#include <cstdint>

#include "client/render/camera.h"
#include "client/render/color.h"
#include "client/render/mesh.h"

namespace quarrow {

struct AppState;

// The climate's temperature at the player's column (floor of its x and z).
float temperatureAtPlayer(const AppState& app);

// The clear sky's colour for a temperature, darkened by the time of day.
Color3 skyColorForTemperature(float temperature, float angle);

struct SkyWeather {
    float rain = 0; // interpolated strengths
    float thunder = 0;
    float flashTicks = 0;  // lightning flash ticks less the partial tick
    bool anaglyph = false; // an anaglyph pass is being drawn
};
// The sky colour with rain, thunder and a lightning flash over it.
Color3 skyColor(float temperature, float angle, const SkyWeather& weather);

// 0 by day, up to 0.5 at night.
float starBrightness(float angle);

// The glow over the horizon at sunrise and sunset.
struct SunriseGlow {
    bool shown = false;
    Color3 color;
    float alpha = 0;
};
SunriseGlow sunriseGlow(float angle, bool anaglyph);

// The static meshes, in the order start-up builds them.
struct SkyMeshes {
    Mesh skyPlane;
    Mesh voidPlane;
    Mesh stars;
    Mesh sun;
    Mesh moon;
};

inline constexpr int kStarCandidates = 1500;
inline constexpr int64_t kStarSeed = 10842;

// 169 quads of 64 x 64 blocks at the height, facing up or down.
Result<void> buildPlaneMesh(MeshBuilder& builder, float height, bool upward);
Result<void> buildSkyPlaneMesh(MeshBuilder& builder);
Result<void> buildVoidPlaneMesh(MeshBuilder& builder);
Result<void> buildStarsMesh(MeshBuilder& builder);
Result<void> buildSunMesh(MeshBuilder& builder);
Result<void> buildMoonMesh(MeshBuilder& builder);
Result<void> buildSkyFan(MeshBuilder& builder, const SunriseGlow& glow);

SkyMeshes buildSkyMeshes();
void deleteSkyMeshes(SkyMeshes& meshes);

// The sky pass of the scene, in the overworld at the far and normal view
// distances; the fog colour is the frame's.
void drawSky(AppState& app, const Camera& camera, Color3 fogColor);

// Linear fog from start to end, or exponential fog of a density.
struct FogSetting {
    bool exponential = false;
    float density = 0;
    float start = 0;
    float end = 0;
    friend bool operator==(const FogSetting&, const FogSetting&) = default;
};
// The world passes' fog: it ends at 256 blocks for the far view distance and
// half as far for each step nearer, and starts a quarter of the way there
// (at once in the nether); in water or lava the liquid's fog.
FogSetting worldFog(uint8_t viewDistance, bool nether, LiquidFog liquid);
// The sky plane's fog: from the eye to 0.8 of the world's far distance.
FogSetting skyFog(uint8_t viewDistance, LiquidFog liquid);

// The world fog as uniforms, with the frame's colour.
void setWorldFog(AppState& app, Color3 fogColor);

} // namespace quarrow
