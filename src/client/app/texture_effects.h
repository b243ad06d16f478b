// When the animated tiles move: once per due tick while the pause screen is
// closed, in every menu state (the title screen's water moves too), then
// one upload for the frame. The compass points from the player to the
// spawn, the clock shows the time of day; in the nether both spin at
// random, and outside a world both swing back to 0.
#pragma once

#include <cstdint>

#include "client/render/animated_textures.h"
#include "core/random.h"

namespace quarrow {

struct AppState;

// What the needles aim by, taken from the application record.
struct NeedleInputs {
    bool inGame = false;
    bool nether = false;
    float yaw = 0; // degrees
    double playerX = 0, playerZ = 0;
    int32_t spawnX = 0, spawnZ = 0;
    int64_t worldTime = 0;
};
// In the nether two draws of needleRandom a tick, compass first; elsewhere none.
NeedleTargets needleTargets(const NeedleInputs& in, GameRandom& needleRandom);

NeedleInputs needleInputs(const AppState& app);

// `ticks` ticks of every animation unless paused; true when any ran, and
// the frame then uploads the tiles once.
enum class Paused : bool { No, Yes };
bool advanceAnimatedTextures(AnimatedTextures& textures, int32_t ticks, Paused paused, const NeedleInputs& inputs,
                             GameRandom& textureRandom, GameRandom& needleRandom);

// The frame's step: the ticks, then the upload into the two atlases.
void runTextureEffects(AppState& app);

} // namespace quarrow
