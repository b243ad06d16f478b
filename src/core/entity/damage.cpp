// Hits on mobs and players as far as the entity code has them yet: the
// health drops and a mob at 0 is marked dead. Hurt resistance, armour,
// knockback and sounds join these when combat is built.
#include "core/records/damage.h"

#include "core/records/player_entity.h"
#include "core/world/world.h"

namespace quarrow {

bool damageMob(MobBase& mob, World&, int32_t amount, const DamageSource& source, GameRandom&) {
    if (mob.base.remote || mob.dead || mob.health <= 0 || amount <= 0) return false;
    mob.age = 0;
    mob.health -= amount;
    if (mob.health <= 0) {
        mob.lastDamageSource = source;
        mob.dead = true;
    }
    return true;
}

void damagePlayer(PlayerEntity& player, World& world, int32_t amount, std::optional<Vec3>) {
    if (world.remote || amount == 0 || player.health <= 0) return;
    player.health -= amount;
}

} // namespace quarrow
