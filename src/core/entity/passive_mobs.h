// The kinds that never attack: pigs, sheep, cows and chickens wander by
// the animal AI; chickens flap, fall slowly and lay eggs; squid swim by
// their own stroke and turn only in water.
#pragma once

#include <cstdint>
#include <span>

#include "core/error.h"
#include "core/records/mob_record.h"

namespace quarrow {

class GameRandom;
struct PlayerView;
struct World;

inline constexpr int32_t kEggDelayBase = 6000, kEggDelaySpread = 6000;

// The wool colour of a new sheep: mostly white, some black, greys and
// brown, one in ten thousand pink.
uint8_t rollFleeceColor(GameRandom& random);

Result<void> chickenTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
void squidSwimUpdate(MobBase& mob, World& world, GameRandom& random);
Result<void> squidAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);

} // namespace quarrow
