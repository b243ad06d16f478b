// The melee and ranged monsters that share the target reaction record and
// the creature AI: zombies, skeletons, spiders, pig zombies and giants.
// Zombies, skeletons and pig zombies burn in daylight under the open sky;
// skeletons shoot from up to 10 blocks; spiders leap and are hostile only
// in the dark; pig zombies are neutral until hurt, then rally their group.
#pragma once

#include <cstdint>
#include <span>

#include "core/error.h"
#include "core/records/mob_record.h"

namespace quarrow {

class GameRandom;
struct MobActContext;
struct PlayerView;
struct World;

inline constexpr double kSkeletonRange = 10;
inline constexpr int32_t kSkeletonReload = 30;
inline constexpr float kSkeletonArrowSpeed = 0.6f;
inline constexpr float kSkeletonArrowSpread = 12;
inline constexpr double kPigZombieAlertReach = 32;

// Sets a mob in daylight under the open sky on fire now and then.
void burnInDaylight(MobBase& mob, World& world, GameRandom& random);

// The ai hooks.
Result<void> zombieAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
Result<void> skeletonAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
Result<void> giantAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
Result<void> spiderAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
Result<void> pigZombieAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);

// Target reactions.
void skeletonTargetReaction(TargetReaction& record, MobBase& mob, World& world, const PlayerView& target,
                            double distance, GameRandom& random);
void spiderTargetReaction(TargetReaction& record, MobBase& mob, World& world, const PlayerView& target, double distance,
                          GameRandom& random);

// Kind operations.
Result<void> skeletonAct(MobBase& mob, const MobActContext& context);
Result<void> pigZombieTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
bool pigZombieHurt(MobBase& mob, World& world, int32_t amount, const DamageSource& source, GameRandom& random);
Result<void> pigZombieAct(MobBase& mob, const MobActContext& context);

} // namespace quarrow
