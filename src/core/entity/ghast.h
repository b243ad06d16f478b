// The ghast: a flying nether mob that drifts to random waypoints within 16
// blocks, turns back from walls, and charges and fires a fireball at the
// nearest player it sees within 64 blocks. It never ages; it is only
// removed far from every player.
#pragma once

#include <span>

#include "core/error.h"
#include "core/records/mob_record.h"

namespace quarrow {

class GameRandom;
struct MobActContext;
struct PlayerView;
struct World;

inline constexpr int32_t kGhastChargeAt = 10; // the charge sound plays here
inline constexpr int32_t kGhastFireAt = 20;
inline constexpr int32_t kGhastAfterShot = -40;

// Squid, slimes and ghasts despawn only this way: 128 blocks from every player.
void despawnFarFromPlayers(MobBase& mob, std::span<const PlayerView> players);

Result<void> ghastAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
Result<void> ghastTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
Result<void> ghastAct(MobBase& mob, const MobActContext& context);

} // namespace quarrow
