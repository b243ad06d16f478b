// Primed TNT falls and fizzes until its fuse runs out and it explodes; a
// lightning bolt sets fire around its foot, flashes the sky, strikes again
// a few times, and hurts, burns and changes what stands near it.
#pragma once

#include <cstdint>
#include <span>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct PlayerEntity;
struct World;

inline constexpr float kTntPower = 4.0f;
inline constexpr double kTntSize = 0.98;
inline constexpr int32_t kLightningDamage = 5;
inline constexpr int32_t kLightningFire = 300; // ticks a struck entity burns
inline constexpr int32_t kBoltFlash = 2;       // the sky flashes for this many ticks

// TNT that an explosion primes during the pass is updated in the same pass.
Result<void> tickPrimedTnt(World& world, std::span<PlayerEntity* const> players, GameRandom& random);

// Only normal and hard worlds burn: fire in the air block at the foot and
// in four random blocks around it (the draws are made either way).
Result<void> strikeLightning(World& world, Vec3 pos, GameRandom& random);

Result<void> tickLightning(World& world, std::span<PlayerEntity* const> players, GameRandom& random);

} // namespace quarrow
