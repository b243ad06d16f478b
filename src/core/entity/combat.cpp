/*
 * Works out what a hit sets off. attackEntity sends the player's picked target to hitMob or
 * hitVehicle by its kind, and a struck mob that survives goes on to alertWolves, so the attacker's
 * wolves chase it. applyPendingAttack covers the other direction: it uses up the flag a target
 * reaction left behind, sets the victim's wolves on the monster and then damages the player.
 */
#include "core/entity/combat.h"

#include "core/entity/mob_kinds.h"
#include "core/records/damage.h"
#include "core/records/entity_store.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// The region around the owner from which tamed wolves come to help.
Box rallyRegion(Vec3 p) { return {p.x - 16, p.y - 4, p.z - 16, p.x + 17, p.y + 5, p.z + 17}; }

// True stops the rally before any wolf is looked at. A wolf target whose id is no longer in the
// store counts as a stranger, so it does not stop it.
bool ralliesNobody(EntityStore& store, EntityId ownerId, const WolfTarget& target, bool pvp) {
    if (!target.mobKind) return !pvp;
    if (*target.mobKind == MobKind::Ghast || *target.mobKind == MobKind::Creeper) return true;
    if (*target.mobKind != MobKind::Wolf) return false;
    const MobEntry* entry = store.find<MobEntry>(target.id);
    if (entry == nullptr || entry->kind() != MobKind::Wolf) return false;
    const auto& wolf = static_cast<const WolfMob&>(*entry->mob);
    return wolf.tamed && wolf.ownerId == ownerId;
}

template <typename Vehicle> bool hitVehicle(EntityStore& store, EntityId id, int32_t amount) {
    Vehicle* v = store.find<Vehicle>(id);
    if (v == nullptr) return false;
    rockVehicle(*v, amount);
    // Each point adds 10 and the limit is strict: 4 points on a fresh vehicle make 40 and leave it
    // whole, 5 make 50 and wreck it.
    if (v->damage > kVehicleBreaksAbove) v->dead = true;
    return true;
}

bool hitMob(World& world, EntityId id, int32_t amount, const DamageSource& source, GameRandom& random) {
    EntityStore& store = world.entities;
    const MobEntry* entry = store.find<MobEntry>(id);
    if (entry == nullptr) return false;
    // The hurt may add mobs to the list: the entry is not used after it.
    MobBase& mob = *entry->mob;
    // Copied before the hurt, because alertWolves needs the kind when the entry may no longer be
    // usable.
    const MobKind kind = entry->kind();
    const bool hit = mobKindInfo(kind).hurt(mob, world, amount, source, random);
    if (hit && !mob.dead && mob.health >= 1 && source.hasPosition) {
        alertWolves(store, source.pos, source.attackerId, {id, kind}, playersMayFight(world), SittingWolves::StayPut);
    }
    return hit;
}

} // namespace

bool playersMayFight(const World& world) { return world.mobHurtFlag != 0; }

void alertWolves(EntityStore& store, Vec3 ownerPos, EntityId ownerId, const WolfTarget& target, bool pvp,
                 SittingWolves sitting) {
    if (ralliesNobody(store, ownerId, target, pvp)) return;
    const Box region = rallyRegion(ownerPos);
    for (const MobEntry& entry : store.mobs) {
        if (entry.kind() != MobKind::Wolf) continue;
        auto& wolf = static_cast<WolfMob&>(*entry.mob);
        if (!region.intersects(wolf.base.box()) || !wolf.tamed || wolf.hasTarget) continue;
        // A tamed wolf with owner id 0 answers any owner's call.
        if (wolf.ownerId != 0 && wolf.ownerId != ownerId) continue;
        if (sitting == SittingWolves::StayPut && wolf.sitting) continue;
        wolf.sitting = false;
        wolf.wolfTarget = target.id;
        wolf.targetIsMob = target.mobKind.has_value();
        wolf.hasTarget = true;
    }
}

bool attackEntity(World& world, EntityTarget target, int32_t amount, const DamageSource& source, GameRandom& random) {
    switch (target.kind) {
    case TargetKind::Mob: return hitMob(world, target.entityId, amount, source, random);
    case TargetKind::Boat: return hitVehicle<BoatEntity>(world.entities, target.entityId, amount);
    case TargetKind::Minecart: return hitVehicle<MinecartEntity>(world.entities, target.entityId, amount);
    case TargetKind::Painting:
    case TargetKind::Player: return false;
    }
    return false;
}

void applyPendingAttack(TargetReaction& reaction, MobBase& mob, const MobActContext& context) {
    if (!reaction.pendingAttack) return;
    // Cleared before the checks below, so a hit whose target has gone or died is dropped rather
    // than kept for a later tick.
    reaction.pendingAttack = false;
    if (!reaction.hasTarget || context.players.empty()) return;
    PlayerEntity* target = findPlayer(context.players, reaction.targetId);
    if (target == nullptr || target->health <= 0) return;
    World& world = context.world;
    const int32_t damage = scaleByDifficulty(reaction.attackDamage, world.difficulty);
    // A hit scaled down to nothing rallies no wolves, though damagePlayer is still called with 0.
    if (damage != 0) {
        // The mob is named by id and kind, as found in the mob list.
        for (const MobEntry& entry : world.entities.mobs) {
            if (entry.mob.get() != &mob) continue;
            alertWolves(world.entities, target->base.pos, target->base.entityId, {mob.base.entityId, entry.kind()},
                        playersMayFight(world), SittingWolves::Join);
            break;
        }
    }
    damagePlayer(*target, world, damage, mob.base.pos);
}

} // namespace quarrow
