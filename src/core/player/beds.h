// Beds from the player's side: the right click on a bed, the lift that moves
// a respawn position up until the player fits, and the respawn reset.
#pragma once

#include <string_view>

#include "core/entity/bed_rest.h"
#include "core/player/use_result.h"
#include "core/types.h"

namespace quarrow {

struct PlayerActions;
struct PlayerEntity;
struct World;

inline constexpr std::string_view kBedOccupiedMessage = "This bed is occupied";
inline constexpr std::string_view kSleepOnlyAtNightMessage = "You can only sleep at night";

// The right click on either half of a bed. Handled unless an error ends it,
// so a refused bed never goes on to use the held item.
UseResult useBed(PlayerActions& actions, BlockPos clicked);

// The feet position over the block's centre, raised a block at a time until a
// player's box there meets no block.
Vec3 liftUntilFree(World& world, BlockPos p);

// A new player's values at the point, keeping the entity id, the spawn
// point, the ridden entity, the look and the inventory.
void resetPlayerForRespawn(PlayerEntity& player, Vec3 point);

} // namespace quarrow
