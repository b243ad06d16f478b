// Hits on mobs and players. The rules belong to the entity code above this
// layer, which defines these; they are declared here, low on purpose, so
// that block code (explosions) deals its hits through the same road as
// everything else.
#pragma once

#include <cstdint>
#include <optional>

#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct PlayerEntity;
struct World;

// True when the hit took effect: hurt resistance, knockback from a source
// with a position, the hurt or death sound, and the death roll of a mob
// brought to 0 health. The dying mob stays in the mob list, so no walk over
// it breaks; the living update marks it dead and the mob loop removes it.
bool damageMob(MobBase& mob, World& world, int32_t amount, const DamageSource& source, GameRandom& random);

// Nothing in a world that mirrors a server, for no damage or a dead
// player; otherwise hurt resistance, armour and its wear, knockback from the
// attacker's position, and the hurt sound.
void damagePlayer(PlayerEntity& player, World& world, int32_t amount, std::optional<Vec3> attackerPos);

} // namespace quarrow
