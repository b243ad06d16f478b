// The wolf: wild, angry or tamed. A wild wolf wanders and now and then
// hunts a sheep; hit it and it turns angry and rallies the wild wolves
// around it. A tamed wolf follows its owner by name, teleports to them when
// it falls far behind, sits on command, bites what its owner fights, begs
// for food and shakes itself dry. Its target may be a player or a mob.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/error.h"
#include "core/records/mob_record.h"

namespace quarrow {

class GameRandom;
struct MobActContext;
struct PlayerView;
struct World;

inline constexpr int32_t kWildWolfHealth = 8;
inline constexpr int32_t kTamedWolfHealth = 20;
inline constexpr double kWolfFollowFrom = 5;    // an owner farther than this is followed
inline constexpr double kWolfTeleportFrom = 12; // beyond this a wolf with no path teleports
inline constexpr int32_t kTamedBite = 4, kWildBite = 2;

std::string_view wolfLivingSound(MobBase& mob, GameRandom& random);

// A path toward the wolf's target within 16 blocks, when the target's
// position is known; it replaces the wolf's path.
void wolfPathToTarget(WolfMob& wolf, World& world, std::span<const PlayerView> players);

Result<void> wolfTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
Result<void> wolfAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
bool wolfHurt(MobBase& mob, World& world, int32_t amount, const DamageSource& source, GameRandom& random);
Result<void> wolfAct(MobBase& mob, const MobActContext& context);

} // namespace quarrow
