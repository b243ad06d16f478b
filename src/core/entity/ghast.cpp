/*
 * Flies a ghast between random waypoints and lets it shoot at players. ghastAi steers, picks a
 * target and, in range, runs the attack, whose counter leads from the charge sound to the shot.
 * The shot is split in two: attack leaves its start and aim in pendingFireball, and ghastAct turns
 * that into a fireball entity. ghastTick counts the tick and hands over to the general living
 * update.
 */
#include "core/entity/ghast.h"

#include <cmath>

#include "core/entity/creature_ai.h"
#include "core/entity/living.h"
#include "core/entity/mob_act.h"
#include "core/entity/spawn_conditions.h"
#include "core/random.h"
#include "core/records/player_entity.h"
#include "core/sine_table.h"
#include "core/world/ray_trace.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kWaypointSpread = 16;
constexpr float kWaypointNear = 1, kWaypointFar = 60;
constexpr double kTargetRangeSq = 10000; // 100 blocks
constexpr double kShootRangeSq = 4096;   // 64 blocks
constexpr int32_t kAggroTicks = 20;
constexpr double kDegPerRad = 180.0 / 3.141592653589793;
constexpr float kPi = 3.1415927f;

Box moved(const Box& b, Vec3 d) {
    return {b.minX + d.x, b.minY + d.y, b.minZ + d.z, b.maxX + d.x, b.maxY + d.y, b.maxZ + d.z};
}

// Steps the box toward the waypoint a block at a time; any block in the way blocks the course.
bool courseIsClear(World& world, const GhastMob& m, float w) {
    const Vec3 p = m.base.pos;
    // Each step is one block long, as w is the distance to the waypoint. With w at 3.5 the boxes
    // 1, 2 and 3 steps ahead are tested, the starting box is not. w must not be 0, which the
    // caller checks.
    const Vec3 step{(m.waypoint.x - p.x) / w, (m.waypoint.y - p.y) / w, (m.waypoint.z - p.z) / w};
    Box box = m.base.box();
    for (int i = 1; i < w; ++i) {
        box = moved(box, step);
        if (!isBoxFree(world, box)) return false;
    }
    return true;
}

void steer(GhastMob& m, World& world, GameRandom& random) {
    const Vec3 p = m.base.pos;
    const Vec3 v{m.waypoint.x - p.x, m.waypoint.y - p.y, m.waypoint.z - p.z};
    const auto w = static_cast<float>(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    if (w < kWaypointNear || w > kWaypointFar) {
        const double x = (random.nextFloat() * 2.0f - 1.0f) * kWaypointSpread;
        const double y = (random.nextFloat() * 2.0f - 1.0f) * kWaypointSpread;
        const double z = (random.nextFloat() * 2.0f - 1.0f) * kWaypointSpread;
        m.waypoint = {p.x + x, p.y + y, p.z + z};
    }
    if (m.courseCooldown-- > 0) return;
    // When the counter stood at 0, the test above has taken it to -1, so adding 2 to 6 leaves 1 to
    // 5, and that many calls pass before the next push.
    m.courseCooldown += random.nextInt(5) + 2;
    if (w > 1 && !courseIsClear(world, m, w)) {
        // Aiming at its own place makes the next distance small, and one under 1 draws a new
        // waypoint.
        m.waypoint = m.base.pos;
        return;
    }
    // A waypoint exactly here gives no direction to push in.
    if (w == 0) return;
    m.base.motion.x += v.x / w * 0.1;
    m.base.motion.y += v.y / w * 0.1;
    m.base.motion.z += v.z / w * 0.1;
}

const PlayerView* chooseTarget(GhastMob& m, std::span<const PlayerView> players) {
    if (m.hasTarget) {
        const PlayerView* target = findPlayerView(players, m.targetId);
        // The cooldown runs down just while the target is found and alive. A target is kept for 20
        // calls after it was chosen; then the nearest player is sought again and may be another.
        if (target != nullptr && target->alive && m.aggroCooldown-- > 0) return target;
    }
    double d = 0;
    const PlayerView* nearest = nearestPlayer(players, m.base.pos, &d);
    if (nearest == nullptr || !(d < kTargetRangeSq)) {
        m.targetId = 0;
        m.hasTarget = false;
        return nullptr;
    }
    m.targetId = nearest->entityId;
    m.hasTarget = true;
    m.aggroCooldown = kAggroTicks;
    return nearest;
}

void playGhastSound(World& world, const GhastMob& m, std::string_view sound, GameRandom& random) {
    const float a = random.nextFloat();
    const float b = random.nextFloat();
    playSound(world, sound, m.base.pos, m.soundVolume, (a - b) * 0.2f + 1.0f);
}

void prepareFireball(GhastMob& m, const PlayerView& target) {
    const Vec3 p = m.base.pos;
    const float yawAngle = -m.yaw * kPi / 180.0f - kPi, pitchAngle = -m.pitch * kPi / 180.0f;
    const float sp = tableSin(yawAngle), cp = tableCos(yawAngle), cq = tableCos(pitchAngle);
    // The fireball starts 4 blocks ahead along the view and 2.5 up. With yaw and pitch 0, sp is
    // about 0, cp about -1 and cq 1, so it starts 4 farther along z.
    const Vec3 start{p.x - sp * cq * 4.0f, p.y + 2.5, p.z - cp * cq * 4.0f};
    const Vec3 aim{target.pos.x - p.x, target.pos.y + 0.5 * target.height - (p.y + 2.0), target.pos.z - p.z};
    m.pendingFireball = PreparedShot{start, aim, m.base.entityId};
}

void attack(GhastMob& m, World& world, const PlayerView& target, GameRandom& random) {
    const Vec3 p = m.base.pos;
    m.yaw = m.bodyYaw = static_cast<float>(-std::atan2(target.pos.x - p.x, target.pos.z - p.z) * kDegPerRad);
    if (!canSee(world, m, {target.pos.x, target.pos.y + 0.12, target.pos.z})) {
        if (m.attackCounter > 0) --m.attackCounter;
        return;
    }
    if (m.attackCounter == kGhastChargeAt) playGhastSound(world, m, "mob.ghast.charge", random);
    // The charge sound tests the counter before this increment and the shot tests it after. Out of
    // sight a positive counter sinks again, so a charge can be lost.
    if (++m.attackCounter == kGhastFireAt) {
        playGhastSound(world, m, "mob.ghast.fireball", random);
        prepareFireball(m, target);
        m.attackCounter = kGhastAfterShot;
    }
}

} // namespace

// d is a squared distance. Without players the mob is not marked, and the mark does not stop the
// rest of ghastAi in this tick.
void despawnFarFromPlayers(MobBase& mob, std::span<const PlayerView> players) {
    double d = 0;
    if (mob.canDespawn && nearestPlayer(players, mob.base.pos, &d) != nullptr && d > kDespawnFarSq) mob.dead = true;
}

Result<void> ghastAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    auto& m = static_cast<GhastMob&>(mob);
    despawnFarFromPlayers(mob, players);
    m.prevAttackCounter = m.attackCounter;
    steer(m, world, random);
    const PlayerView* target = chooseTarget(m, players);
    // Between 64 and 100 blocks a target is kept but not attacked: the ghast faces along its
    // flight and a positive counter runs down.
    if (target != nullptr && distanceSq(target->pos, m.base.pos) < kShootRangeSq) {
        attack(m, world, *target, random);
        return kOk;
    }
    const Vec3 motion = m.base.motion;
    m.yaw = m.bodyYaw = static_cast<float>(-std::atan2(motion.x, motion.z) * kDegPerRad);
    if (m.attackCounter > 0) --m.attackCounter;
    return kOk;
}

Result<void> ghastTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    ++static_cast<GhastMob&>(mob).tickCount;
    return updateLivingEntity(mob, world, players, random);
}

Result<void> ghastAct(MobBase& mob, const MobActContext& context) {
    auto& m = static_cast<GhastMob&>(mob);
    if (!m.pendingFireball) return kOk;
    const PreparedShot shot = *m.pendingFireball;
    // Cleared before the launch, so that one prepared shot gives one fireball.
    m.pendingFireball.reset();
    const double g1 = context.random.nextGaussian();
    const double g2 = context.random.nextGaussian();
    const double g3 = context.random.nextGaussian();
    // The scatter is added before the aim is scaled to a length of 0.1, so it turns a distant shot
    // less: 0.4 sideways is 1 part in 100 at 40 blocks.
    const Vec3 aim{shot.aim.x + g1 * 0.4, shot.aim.y + g2 * 0.4, shot.aim.z + g3 * 0.4};
    const auto l = static_cast<float>(std::sqrt(aim.x * aim.x + aim.y * aim.y + aim.z * aim.z));
    FireballEntity fireball;
    fireball.base = newEntityBase(shot.start, 1.0, 1.0);
    fireball.acceleration = {aim.x / l * 0.1, aim.y / l * 0.1, aim.z / l * 0.1};
    fireball.shooterId = shot.shooterId;
    context.world.entities.fireballs.push_back(fireball);
    return kOk;
}

} // namespace quarrow
