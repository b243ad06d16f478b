// The flying projectiles, once per tick each: arrows fly, stick into
// blocks, hit mobs and players and are picked up again; a ghast's fireball
// explodes at its first hit; snowballs and eggs break at theirs, an egg now
// and then hatching chickens. A record that ends is replaced by the last of
// its list, which is updated next.
#pragma once

#include <cstdint>
#include <span>

#include "core/error.h"

namespace quarrow {

class GameRandom;
struct PlayerEntity;
struct World;

inline constexpr int32_t kArrowStuckLife = 1200; // ticks an arrow stays stuck in a block
inline constexpr int32_t kArrowShooterGrace = 5; // ticks of flight through its own shooter
inline constexpr int32_t kThrowableShooterGrace = 5;
inline constexpr int32_t kFireballShooterGrace = 24;

Result<void> tickArrows(World& world, std::span<PlayerEntity* const> players, GameRandom& random);
Result<void> tickFireballs(World& world, std::span<PlayerEntity* const> players, GameRandom& random);
Result<void> tickThrowables(World& world, std::span<PlayerEntity* const> players, GameRandom& random);

} // namespace quarrow
