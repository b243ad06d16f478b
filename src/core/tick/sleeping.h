// The night skip, once per world tick: when every player has slept long
// enough the time jumps to the next morning, the sleepers wake with their
// beds as spawn points and the weather clears. Before that, unless the world
// is peaceful, a monster may be placed near each sleeper where it could walk
// to the bed; one that appears wakes that sleeper and cancels the skip.
#pragma once

#include <cstdint>

#include "core/error.h"

namespace quarrow {

struct World;

inline constexpr int64_t kDayLength = 24000;
inline constexpr int32_t kSleptLongEnough = 100; // ticks in bed
inline constexpr int kNightSpawnTries = 20;      // per sleeper

// Every listed player is asleep and has been for 100 ticks.
bool everyPlayerSleeping(const World& world);

Result<void> skipNightWhenAllSleep(World& world);

} // namespace quarrow
