// What lies under the crosshair: the block within reach 4.5, and the
// entity within reach 3 that is not behind that block.
#pragma once

#include <optional>
#include <span>

#include "core/entity/combat.h"
#include "core/world/ray_trace.h"

namespace quarrow {

struct PlayerEntity;
struct World;

inline constexpr double kBlockReach = 4.5;
inline constexpr double kEntityReach = 3.0;
inline constexpr double kPickMargin = 0.1; // entity boxes grow by this on every side

BlockHit pickBlock(World& world, const PlayerEntity& player);

// Paintings, then minecarts, boats, live mobs and, while connected, the
// other live players; the nearest hit wins, an earlier hit from inside its
// box gives way to any later hit. Dropped items, projectiles, falling
// blocks and TNT cannot be picked.
std::optional<EntityTarget> pickTarget(World& world, const PlayerEntity& player,
                                       std::span<PlayerEntity* const> otherPlayers = {});

// Where the ray from eye along direction enters the box within reach: 0
// from inside, none when it misses.
std::optional<double> rayEntersBox(Vec3 eye, Vec3 direction, const Box& box, double reach);

} // namespace quarrow
