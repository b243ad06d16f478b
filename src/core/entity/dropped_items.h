// Dropped items: once per tick each item falls, slides, burns, floats up
// out of lava, ages and despawns, and the players standing next to it pick
// it up as far as their inventories hold it.
#pragma once

#include <cstdint>
#include <span>

#include "core/error.h"

namespace quarrow {

class GameRandom;
struct PlayerEntity;
struct World;

inline constexpr int32_t kItemDespawnAge = 6000;

// Each item is updated once, then offered to every player in list order.
// Nothing happens without players.
Result<void> tickItemEntities(World& world, std::span<PlayerEntity* const> players, GameRandom& random);

} // namespace quarrow
