// The local player's own tick, the same in single player and connected:
// the movement keys and auto-jump, riding, swimming, flying, ladders,
// walking with friction and collision, falls, fire, lava, cactus and
// drowning, the camera's bob and tilt, the limbs and the body's turn; then
// the movement statistics with the two riding achievements, and, after the
// tick's death step, the splash and bubbles of water.
#pragma once

#include "core/types.h"

namespace quarrow {

struct AppState;

// The keys move the player only while it is alive, awake and in control
// of its body: no free camera, no container, sign editor or game-over screen.
bool playerTakesInput(const AppState& app);

// Every damage here comes from no attacker: no knockback.
void updateLocalPlayer(AppState& app);

// The tick's statistics from the move since oldPos (the position before
// updateLocalPlayer), in hundredths of a block.
void countMovementStats(AppState& app, Vec3 oldPos);

// wasInWater: the in-water flag before updateLocalPlayer.
void playerWaterEffects(AppState& app, bool wasInWater);

} // namespace quarrow
