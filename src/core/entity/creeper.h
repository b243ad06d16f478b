// The creeper: it walks up to a player it sees, swells for 30 ticks while
// the player stays within reach and explodes, twice as hard when lightning
// has charged it. A player who steps back or out of sight lets it shrink.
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

inline constexpr int32_t kCreeperFuse = 30;
inline constexpr double kCreeperTrigger = 3;   // starts swelling this close
inline constexpr double kCreeperHoldRange = 7; // keeps swelling this close
inline constexpr float kCreeperPower = 3.0f;
inline constexpr float kPoweredCreeperPower = 6.0f;

Result<void> creeperAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
Result<void> creeperTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
void creeperTargetReaction(TargetReaction& record, MobBase& mob, World& world, const PlayerView& target,
                           double distance, GameRandom& random);
void creeperNoTargetReaction(TargetReaction& record, MobBase& mob, World& world, const PlayerView& target,
                             double distance, GameRandom& random);
Result<void> creeperAct(MobBase& mob, const MobActContext& context);

} // namespace quarrow
