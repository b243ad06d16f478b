// The world tick's walk over the tile entities, in a fixed order: furnaces
// smelt, records whose block is gone are dropped (chests, jukeboxes and
// dispensers spill what they hold), moving blocks advance, spawners spawn,
// and last the moving blocks push the entities in their way. No map changes
// while it is walked: what a walk finds goes to a scratch list first.
// A record whose chunk is not loaded is left as it is.
#pragma once

#include <cstdint>

#include "core/error.h"

namespace quarrow {

struct World;

inline constexpr int32_t kFurnaceCookTicks = 200;
inline constexpr int kSpawnerAttempts = 4;
inline constexpr int kSpawnerCrowd = 6;              // mobs of its kind nearby that stop a spawner
inline constexpr double kSpawnerPlayerReachSq = 256; // a player nearer than 16 blocks wakes a spawner

Result<void> tickTileEntities(World& world);

Result<void> tickFurnaces(World& world);
Result<void> tickSpawners(World& world);

} // namespace quarrow
