/*
 * Advances the animated tiles by the ticks due this frame and uploads them when at least one ran.
 * runTextureEffects gathers the needle inputs once, advanceAnimatedTextures works out the needle
 * targets for each tick, and the tiles are then written to the terrain and item atlases.
 */
#include "client/app/texture_effects.h"

#include <cmath>
#include <numbers>

#include "client/app/app_state.h"
#include "core/tick/world_tick.h"

namespace quarrow {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

} // namespace

NeedleTargets needleTargets(const NeedleInputs& in, GameRandom& needleRandom) {
    if (!in.inGame) return {};
    if (in.nether) {
        const double compass = kTwoPi * needleRandom.nextDouble();
        return {compass, kTwoPi * needleRandom.nextDouble()};
    }
    // With the spawn due +X of the player this angle is 0, so a yaw of 90 gives a compass target
    // of 0 and a yaw of 0 gives -pi/2. The target is not wrapped: a yaw of 450 gives 2 pi.
    const double toSpawn = std::atan2(double(in.spawnZ) - in.playerZ, double(in.spawnX) - in.playerX);
    return {(double(in.yaw) - 90) * std::numbers::pi / 180 - toSpawn,
            -kTwoPi * double(celestialAngle(in.worldTime, 1.0f))}; // the sun one tick ahead
}

NeedleInputs needleInputs(const AppState& app) {
    // Read before anyone tests inGame, so app.player must be set on the title screen too.
    const PlayerEntity& player = *app.player;
    return {.inGame = app.menuState == MenuState::InGame,
            .nether = app.currentDimension == Dimension::Nether,
            .yaw = player.yaw,
            .playerX = player.base.pos.x,
            .playerZ = player.base.pos.z,
            .spawnX = app.world.spawnX,
            .spawnZ = app.world.spawnZ,
            .worldTime = app.world.time};
}

bool advanceAnimatedTextures(AnimatedTextures& textures, int32_t ticks, Paused paused, const NeedleInputs& inputs,
                             GameRandom& textureRandom, GameRandom& needleRandom) {
    if (paused == Paused::Yes || ticks <= 0) return false;
    for (int32_t i = 0; i < ticks; ++i) {
        // Asked for inside the loop so that in the nether each tick draws new angles; elsewhere
        // the ticks of one frame share the same targets.
        tickAnimatedTextures(textures, needleTargets(inputs, needleRandom), textureRandom);
    }
    return true;
}

void runTextureEffects(AppState& app) {
    const Paused paused = app.overlays.paused ? Paused::Yes : Paused::No;
    if (!advanceAnimatedTextures(app.animatedTextures, app.timer.ticks, paused, needleInputs(app), app.textureRandom,
                                 app.needleRandom))
        return;
    uploadAnimatedTextures(app.animatedTextures, app.textures[TextureId::Terrain], app.textures[TextureId::Items],
                           app.options.anaglyph3d, app.frameArena.memory());
}

} // namespace quarrow
