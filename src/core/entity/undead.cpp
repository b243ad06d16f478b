/*
 * Decides when these monsters burn, whether they count as hostile, and how they attack. Each ai
 * hook settles burning and hostility and leaves targeting and walking to driveCreatureAi. A
 * reaction changes only its own mob and record, so effects on the rest of the world are stored, as
 * a prepared shot or an alert id, and the act hooks carry them out once and clear them. Burn
 * checks come before the shared AI because both draw from the same random.
 */
#include "core/entity/undead.h"

#include <cmath>

#include "core/entity/combat.h"
#include "core/entity/creature_ai.h"
#include "core/entity/living.h"
#include "core/entity/mob_act.h"
#include "core/entity/projectile_aim.h"
#include "core/random.h"
#include "core/records/damage.h"
#include "core/records/player_entity.h"
#include "core/saturate.h"
#include "core/sine_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr uint8_t kDuskDarkening = 4; // from this sky darkening on nothing burns
constexpr int32_t kDaylightFire = 300;
constexpr float kPi = 3.1415927f;
constexpr double kDegPerRad = 180.0 / 3.141592653589793;

// The cast is unchecked: each ai hook must be given a mob of its own kind.
template <typename Record> TargetReaction& reactionOf(MobBase& mob) { return static_cast<Record&>(mob).reaction; }

bool seesSky(World& world, const MobBase& mob) {
    const Vec3 p = mob.base.pos;
    const int32_t x = floorToInt(p.x), y = floorToInt(p.y), z = floorToInt(p.z);
    const Chunk* c = getChunk(world, x >> 4, z >> 4);
    // Shift and mask also work below zero: x = -1 lies in chunk -1, column 15. With z = 18 the
    // index is (2 << 4) | 15 = 47. A chunk that is not held counts as covered, so nothing burns
    // there.
    return c != nullptr && y >= c->heightMap[static_cast<size_t>(((z & 15) << 4) | (x & 15))];
}

void angerAt(PigZombieMob& m, EntityId id, GameRandom& random) {
    m.reaction.targetId = id;
    m.reaction.hasTarget = true;
    // Anger comes out between 400 and 799 and the sound delay between 0 and 39. A delay of 0 means
    // no angry sound, since pigZombieTick plays it only on counting down from above zero.
    m.anger = random.nextInt(400) + 400;
    m.angrySoundDelay = random.nextInt(40);
}

} // namespace

void burnInDaylight(MobBase& mob, World& world, GameRandom& random) {
    // The tests that need no random come first, so a mob in the dark or under cover makes no draw.
    if (world.skyDarkening >= kDuskDarkening) return;
    const float b = brightnessAtMob(world, mob);
    if (!(b > 0.5f)) return;
    if (!seesSky(world, mob)) return;
    // Full brightness 1.0 gives 1.2 in 30, or 4 percent per call; 0.6 gives about 1.3 percent. A
    // mob already alight has its time set back to 300.
    if (random.nextFloat() * 30.0f < (b - 0.4f) * 2.0f) mob.fireTicks = kDaylightFire;
}

Result<void> zombieAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    burnInDaylight(mob, world, random);
    return driveCreatureAi(reactionOf<ZombieMob>(mob), mob, world, players, random, Hostile::Yes);
}

Result<void> skeletonAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    burnInDaylight(mob, world, random);
    return driveCreatureAi(reactionOf<SkeletonMob>(mob), mob, world, players, random, Hostile::Yes);
}

Result<void> giantAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    // Giants skip the daylight check, so they make no burn draw either.
    return driveCreatureAi(reactionOf<GiantMob>(mob), mob, world, players, random, Hostile::Yes);
}

Result<void> spiderAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    // At exactly 0.5 a spider is not hostile, yet spiderTargetReaction does not let go of its
    // target either, as that needs more than 0.5.
    const Hostile hostile = brightnessAtMob(world, mob) < 0.5f ? Hostile::Yes : Hostile::No;
    return driveCreatureAi(reactionOf<SpiderMob>(mob), mob, world, players, random, hostile);
}

Result<void> pigZombieAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    burnInDaylight(mob, world, random);
    auto& m = static_cast<PigZombieMob&>(mob);
    // Only whether anger is zero matters here, not how much is left.
    return driveCreatureAi(m.reaction, mob, world, players, random, m.anger != 0 ? Hostile::Yes : Hostile::No);
}

void skeletonTargetReaction(TargetReaction& record, MobBase& mob, World&, const PlayerView& target, double distance,
                            GameRandom&) {
    // Out of range nothing changes, neither the facing nor the attack record. Written as a
    // negation, the test turns away a NaN distance too.
    if (!(distance < kSkeletonRange)) return;
    const Vec3 p = mob.base.pos;
    const double dx = target.pos.x - p.x, dz = target.pos.z - p.z;
    if (record.attackTimer == 0) {
        const float yaw = mob.yaw / 180.0f * kPi;
        // The arrow starts 0.16 to the side of the body, placed by the yaw the mob had before it
        // turns to the target below.
        const Vec3 start{p.x - tableCos(yaw) * 0.16f, p.y + mob.base.height * mob.eyeHeightFactor - 0.1 + 1.4,
                         p.z - tableSin(yaw) * 0.16f};
        const auto h = static_cast<float>(std::sqrt(dx * dx + dz * dz));
        // The aim is an offset from the start, not a point in the world. The lift grows with
        // distance to make up for the arrow's drop: 2 blocks extra at a horizontal distance of 10.
        const Vec3 aim{dx, target.pos.y + target.eyeHeight - 0.2 - start.y + h * 0.2f, dz};
        // The world is not touched here; skeletonAct turns the stored shot into an arrow.
        static_cast<SkeletonMob&>(mob).pendingShot = PreparedShot{start, aim, mob.base.entityId};
        record.attackTimer = kSkeletonReload;
    }
    // A target straight along positive z gives 90 - 90 = 0, the yaw that faces that way. The mob
    // turns even while it reloads.
    mob.yaw = static_cast<float>(std::atan2(dz, dx) * kDegPerRad) - 90.0f;
    record.hasAttacked = true;
}

void spiderTargetReaction(TargetReaction& record, MobBase& mob, World& world, const PlayerView& target, double distance,
                          GameRandom& random) {
    // The draw is made only in bright light, where the spider gives up its target one time in a
    // hundred.
    if (brightnessAtMob(world, mob) > 0.5f && random.nextInt(100) == 0) {
        record.targetId = 0;
        record.hasTarget = false;
        return;
    }
    if (distance > 2.0 && distance < 6.0 && random.nextInt(10) == 0) {
        // A won leap roll uses up the turn even in mid-air, so no bite follows.
        if (!mob.base.onGround) return;
        const double dx = target.pos.x - mob.base.pos.x, dz = target.pos.z - mob.base.pos.z;
        const auto h = static_cast<float>(std::sqrt(dx * dx + dz * dz));
        Vec3& m = mob.base.motion;
        // The push is 0.4 along the ground toward the target plus a fifth of the old motion. A
        // target 3 away in x and 4 in z adds 0.24 and 0.32.
        m.x = dx / h * 0.5 * 0.8f + m.x * 0.2f;
        m.z = dz / h * 0.5 * 0.8f + m.z * 0.2f;
        m.y = 0.4f;
        return;
    }
    meleeTargetReaction(record, mob, world, target, distance, random);
}

Result<void> skeletonAct(MobBase& mob, const MobActContext& context) {
    auto& skeleton = static_cast<SkeletonMob&>(mob);
    if (!skeleton.pendingShot) return kOk;
    // The shot is copied before the reset, which would otherwise destroy it, and cleared so that
    // it is fired only once.
    const PreparedShot shot = *skeleton.pendingShot;
    skeleton.pendingShot.reset();
    ArrowEntity arrow;
    arrow.base = newEntityBase(shot.start, kArrowSize, kArrowSize);
    arrow.shooterId = shot.shooterId;
    arrow.fromPlayer = false; // never collectable
    setProjectileHeading(arrow, shot.aim, kSkeletonArrowSpeed, kSkeletonArrowSpread, context.random);
    context.world.entities.arrows.push_back(arrow);
    return kOk;
}

Result<void> pigZombieTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    auto& m = static_cast<PigZombieMob&>(mob);
    ++m.tickCount;
    if (m.reaction.attackTimer > 0) --m.reaction.attackTimer;
    // Speed is set before updateLivingEntity so that this tick's movement already uses it.
    m.moveSpeed = m.reaction.hasTarget ? 0.95f : 0.5f;
    if (m.angrySoundDelay > 0 && --m.angrySoundDelay == 0) {
        // Two named draws fix which comes first; within one expression C++ would leave that open.
        // The pitch lies between 1.44 and 2.16.
        const float a = random.nextFloat();
        const float b = random.nextFloat();
        playSound(world, "mob.zombiepig.zpigangry", m.base.pos, m.soundVolume * 2.0f, ((a - b) * 0.2f + 1.0f) * 1.8f);
    }
    return updateLivingEntity(mob, world, players, random);
}

// The alert is taken before the damage, whether or not the damage lands.
bool pigZombieHurt(MobBase& mob, World& world, int32_t amount, const DamageSource& source, GameRandom& random) {
    auto& m = static_cast<PigZombieMob&>(mob);
    if (source.attackerId != 0) {
        m.alertId = source.attackerId;
        angerAt(m, source.attackerId, random);
    }
    if (!damageMob(mob, world, amount, source, random)) return false;
    // Whatever damageMob did to the reaction record, the attacker ends up as the target; the anger
    // is not rolled again.
    if (source.attackerId != 0) {
        m.reaction.targetId = source.attackerId;
        m.reaction.hasTarget = true;
    }
    return true;
}

Result<void> pigZombieAct(MobBase& mob, const MobActContext& context) {
    auto& m = static_cast<PigZombieMob&>(mob);
    if (m.alertId) {
        const EntityId id = *m.alertId;
        m.alertId.reset();
        Box reach = m.base.box();
        reach = {reach.minX - kPigZombieAlertReach, reach.minY - kPigZombieAlertReach,
                 reach.minZ - kPigZombieAlertReach, reach.maxX + kPigZombieAlertReach,
                 reach.maxY + kPigZombieAlertReach, reach.maxZ + kPigZombieAlertReach};
        // Mates get the anger but no alertId, so the alarm does not spread from them in turn. Each
        // draws twice in list order, which makes that order part of the result.
        for (MobEntry& entry : context.world.entities.mobs) {
            if (entry.kind() != MobKind::PigZombie || entry.mob.get() == &mob) continue;
            if (!entry.mob->base.box().intersects(reach)) continue;
            angerAt(static_cast<PigZombieMob&>(*entry.mob), id, context.random);
        }
    }
    applyPendingAttack(m.reaction, mob, context);
    return kOk;
}

} // namespace quarrow
