// The update every mob shares, called at the end of each kind's tick: idle
// sounds, water, fire, lava, the void, suffocation and air, the hurt and
// death timers, the AI step or the server's interpolation, movement with
// friction and gravity, limb swing, fire contact and rain, the kind's extra
// step and the body yaw. The player's body yaw and burning follow the same
// rules.
#pragma once

#include <span>

#include "core/error.h"

namespace quarrow {

class GameRandom;
struct MobBase;
struct PlayerEntity;
struct PlayerView;
struct World;

// The only error is one of the AI hook, returned at once.
Result<void> updateLivingEntity(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);

// The body turns toward where the walk goes and never more than 75 degrees
// from the head.
void updateBodyYaw(PlayerEntity& player);

// The player's burning and lava contact.
void tickPlayerFire(PlayerEntity& player, World& world);

} // namespace quarrow
