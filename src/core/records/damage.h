// Hits on mobs and players. The rules belong to the entity code above this
// layer, which defines these; they are declared here so that block code
// (explosions) deals its hits through the same road as everything else.
#pragma once

#include <cstdint>
#include <optional>

#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct PlayerEntity;
struct World;

// True when the hit took effect. A mob brought to 0 health is only marked
// dead: the mob loop removes it, so no walk over the mob list breaks.
bool damageMob(MobBase& mob, World& world, int32_t amount, const DamageSource& source, GameRandom& random);

void damagePlayer(PlayerEntity& player, World& world, int32_t amount, std::optional<Vec3> attackerPos);

} // namespace quarrow
