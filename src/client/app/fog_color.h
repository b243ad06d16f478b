// The colour every frame clears to and blends distant terrain into: what the
// camera is in (water, lava), the dimension, the time of day, the climate at
// the player's column, the view distance, rain and thunder, and the smoothed
// light at the player.
#pragma once

#include <cstdint>

#include "client/render/color.h"

namespace quarrow {

struct AppState;

enum class CameraMedium : uint8_t { Air, Water, Lava };

struct FogInputs {
    CameraMedium medium = CameraMedium::Air;
    bool nether = false;
    int64_t worldTime = 0;
    float partialTick = 0;
    float temperature = 0; // the climate at the player's column
    uint8_t viewDistance = 0;
    float rain = 0, prevRain = 0;
    float thunder = 0, prevThunder = 0;
    float fogBrightness = 0, prevFogBrightness = 0;
    bool anaglyph = false;
};

Color3 fogColorFor(const FogInputs& in);

// The frame's fog colour from the application's state.
Color3 computeFogColor(AppState& app);

// Turns the depth test on and makes the colour the clear colour.
void applyClearColor(Color3 color);

} // namespace quarrow
