// The slime: it hops, three times as often near a player, hurts players it
// touches (but for the smallest), and splits into four of half its size
// when a hit leaves it at exactly 0 health. Sizes are 1, 2 and 4; one read
// from a save or a peer is held to that range.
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

inline constexpr uint8_t kMaxSlimeSize = 4; // a larger slime would stall every collision query

// Size, box and health follow together; sizes outside 1..4 are held to it.
void setSlimeSize(SlimeMob& slime, int32_t size);

Result<void> slimeAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
Result<void> slimeTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random);
Result<void> slimeAct(MobBase& mob, const MobActContext& context);
Result<void> slimeSplit(MobBase& mob, const MobActContext& context);

} // namespace quarrow
