/*
 * Runs the creeper's fuse on top of the shared creature AI. The reactions raise or lower the fuse
 * according to distance and sight, creeperTick lowers it when there is no target, and a full fuse
 * only records a pending explosion, which creeperAct then sets off.
 */
#include "core/entity/creeper.h"

#include <algorithm>

#include "core/blocks/explosion.h"
#include "core/entity/combat.h"
#include "core/entity/creature_ai.h"
#include "core/entity/living.h"
#include "core/entity/mob_act.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

void shrink(CreeperMob& m) {
    if (m.fuse <= 0) return;
    m.fuseDirection = -1;
    --m.fuse;
}

} // namespace

Result<void> creeperAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    return driveCreatureAi(static_cast<CreeperMob&>(mob).reaction, mob, world, players, random, Hostile::Yes);
}

Result<void> creeperTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    auto& m = static_cast<CreeperMob&>(mob);
    if (m.reaction.attackTimer > 0) --m.reaction.attackTimer;
    // Saved before the update, whose reactions may move the fuse.
    m.prevFuse = m.fuse;
    if (auto r = updateLivingEntity(mob, world, players, random); !r) return r;
    if (!m.reaction.hasTarget) shrink(m);
    return kOk;
}

void creeperTargetReaction(TargetReaction& record, MobBase& mob, World& world, const PlayerView&, double distance,
                           GameRandom&) {
    auto& m = static_cast<CreeperMob&>(mob);
    // At 5 blocks a swelling creeper goes on swelling, while a resting one does not start.
    const double range = m.fuseDirection > 0 ? kCreeperHoldRange : kCreeperTrigger;
    if (distance >= range) {
        m.fuseDirection = -1;
        // Stops at 0: a fuse of 5 becomes 4, and 0 stays 0.
        m.fuse = std::max(m.fuse, 1) - 1;
        return;
    }
    if (m.fuse == 0) playSound(world, "random.fuse", m.base.pos, 1.0f, 0.5f);
    m.fuseDirection = 1;
    if (++m.fuse >= kCreeperFuse) {
        m.pendingExplosion = m.powered ? kPoweredCreeperPower : kCreeperPower;
        // Marked dead before the blast, so creeperAct must still run for a dead creeper.
        m.dead = true;
    }
    record.hasAttacked = true; // stands still while it swells
}

void creeperNoTargetReaction(TargetReaction&, MobBase& mob, World&, const PlayerView&, double, GameRandom&) {
    shrink(static_cast<CreeperMob&>(mob));
}

Result<void> creeperAct(MobBase& mob, const MobActContext& context) {
    auto& m = static_cast<CreeperMob&>(mob);
    applyPendingAttack(m.reaction, mob, context);
    if (!m.pendingExplosion) return kOk;
    const float power = *m.pendingExplosion;
    // Cleared first, so the explosion happens once.
    m.pendingExplosion.reset();
    return explode(context.world, context.players, m.base.pos, power, ExplosionFire::No, context.random);
}

} // namespace quarrow
