// Fishing hooks: a hook cast by a player flies, rests on blocks, floats and
// bobs in water and now and then has a fish biting, which the rod's reel-in
// catches. A hook whose owner is gone, dead or too far away vanishes.
#pragma once

#include <cstdint>
#include <span>

#include "core/error.h"

namespace quarrow {

class GameRandom;
struct PlayerEntity;
struct World;

inline constexpr double kHookSize = 0.25;
inline constexpr double kMaxLineLength = 32;      // blocks between owner and hook
inline constexpr int32_t kHookRestingLife = 1200; // ticks a hook rests on one block
inline constexpr int32_t kBiteChance = 500;       // a floating hook gets a bite one tick in this many

Result<void> tickFishingHooks(World& world, std::span<PlayerEntity* const> players, GameRandom& random);

} // namespace quarrow
