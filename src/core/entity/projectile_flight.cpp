/*
 * Supplies the steps a projectile's tick is built from: water push, hit search, shooter lookup,
 * strike sound, release from a block, turning and bubbles. The hit search first discards bodies
 * far from the swept box, then runs a slab test on the rest and keeps the smallest path fraction.
 * The water push leaves its result in the entity's inWater flag, which the free flight reads later
 * for bubbles and drag.
 */
#include "core/entity/projectile_flight.h"

#include <algorithm>

#include "core/entity/movement.h"
#include "core/entity/projectile_aim.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kSearchReach = 1.0;  // around the swept box, where candidates are looked for
constexpr double kTargetMargin = 0.3; // a target's box is this much larger for projectiles
constexpr int kWakeBubbles = 4;
constexpr double kWakeBehind = 0.25; // bubbles rise this far back along the motion
constexpr float kLooseFactor = 0.2f;

Box grown(const Box& b, double d) { return {b.minX - d, b.minY - d, b.minZ - d, b.maxX + d, b.maxY + d, b.maxZ + d}; }

// The box stretched by the motion on its leading sides.
Box swept(const Box& b, Vec3 m) {
    // Motion (2, 0, -1) raises maxX by 2 and lowers minZ by 1, and the other sides stay where they
    // are.
    Box e = b;
    (m.x < 0 ? e.minX : e.maxX) += m.x;
    (m.y < 0 ? e.minY : e.maxY) += m.y;
    (m.z < 0 ? e.minZ : e.maxZ) += m.z;
    return e;
}

// Where along p + s * m, s in [0, t], the segment enters the box (slab
// test; an axis without motion only asks whether p lies within the slab).
std::optional<double> entryAlong(const Box& box, Vec3 p, Vec3 m, double t) {
    const double start[3] = {p.x, p.y, p.z};
    const double dir[3] = {m.x, m.y, m.z};
    const double lo[3] = {box.minX, box.minY, box.minZ};
    const double hi[3] = {box.maxX, box.maxY, box.maxZ};
    // The slabs narrow this interval axis by axis, to the latest entry and the earliest exit.
    // Because enter starts at 0, a path that begins inside the box hits at fraction 0.
    double enter = 0, exit = t;
    for (int a = 0; a < 3; ++a) {
        if (dir[a] == 0) {
            if (start[a] < lo[a] || start[a] > hi[a]) return std::nullopt;
            continue;
        }
        double t0 = (lo[a] - start[a]) / dir[a];
        double t1 = (hi[a] - start[a]) / dir[a];
        // Against a negative direction the high side is met first. From 5 with motion -2 and a
        // slab of 1 to 3, the fractions come out as 2 and 1 and are swapped to 1 and 2.
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit) return std::nullopt;
    }
    return enter;
}

// Holds the best candidate offered so far; s has a meaning once hit is set.
struct Nearest {
    std::optional<PathHit> hit;
    double s = 0;
    void offer(const Box& search, const Box& target, Vec3 p, Vec3 m, double t, PathHit candidate) {
        if (!search.intersects(target)) return;
        const auto s0 = entryAlong(grown(target, kTargetMargin), p, m, t);
        // The strict comparison keeps the earlier offer on a tie, so a mob wins over a player
        // entered at the same fraction.
        if (!s0 || (hit && !(*s0 < s))) return;
        hit = candidate;
        s = *s0;
    }
};

} // namespace

void pushProjectileByWater(EntityBase& b, World& world) {
    const double hw = b.width / 2;
    const Box box{b.pos.x - hw, b.pos.y + 0.4, b.pos.z - hw, b.pos.x + hw, b.pos.y + b.height - 0.4, b.pos.z + hw};
    const WaterPush push = pushByWaterFlow(world, box);
    if (push.inWater) b.motion = {b.motion.x + push.push.x, b.motion.y + push.push.y, b.motion.z + push.push.z};
    // Written on both outcomes, so a projectile that has left the water loses the flag.
    b.inWater = push.inWater;
}

std::optional<PathHit> findPathHit(World& world, std::span<PlayerEntity* const> players, const EntityBase& projectile,
                                   double t, const PathExclusion& exclusion) {
    const Vec3 p = projectile.pos, m = projectile.motion;
    const Box search = grown(swept(projectile.box(), m), kSearchReach);
    Nearest nearest;
    const std::vector<MobEntry>& mobs = world.entities.mobs;
    for (size_t i = 0; i < mobs.size(); ++i) {
        const EntityBase& body = mobs[i].mob->base;
        if (exclusion.mobs && body.entityId == exclusion.id) continue;
        nearest.offer(search, body.box(), p, m, t, {PathHitKind::Mob, i});
    }
    for (size_t i = 0; i < players.size(); ++i) {
        // Empty slots are skipped but still counted, so the index in the hit refers to the span as
        // the caller passed it.
        if (players[i] == nullptr) continue;
        const EntityBase& body = players[i]->base;
        if (exclusion.players && body.entityId == exclusion.id) continue;
        nearest.offer(search, body.box(), p, m, t, {PathHitKind::Player, i});
    }
    return nearest.hit;
}

DamageSource shooterSource(World& world, std::span<PlayerEntity* const> players, EntityId id, bool shooterIsPlayer) {
    DamageSource source;
    // Id 0 means no shooter, and the source stays at its defaults.
    if (id == 0) return source;
    if (shooterIsPlayer) {
        if (const PlayerEntity* player = findPlayer(players, id)) {
            source.pos = player->base.pos;
            source.attackerId = id;
            source.hasPosition = true;
        }
        return source;
    }
    if (const MobEntry* entry = world.entities.find<MobEntry>(id)) {
        source.pos = entry->mob->base.pos;
        // A mob goes into its own id field, with its kind, apart from the attackerId a player
        // fills.
        source.attackerMobId = id;
        source.attackerKind = entry->kind();
        source.hasPosition = true;
    }
    return source;
}

void playStrikeSound(World& world, Vec3 at, GameRandom& random) {
    const float f = random.nextFloat();
    // A draw of 0 gives a pitch of about 1.33, and one close to 1 gives about 1.09.
    playSound(world, "random.drr", at, 1.0f, 1.2f / (f * 0.2f + 0.9f));
}

void comeLoose(Vec3& m, GameRandom& random) {
    // Each axis has its own draw, so the direction changes along with the speed, though no axis
    // changes sign.
    m.x *= double{random.nextFloat() * kLooseFactor};
    m.y *= double{random.nextFloat() * kLooseFactor};
    m.z *= double{random.nextFloat() * kLooseFactor};
}

void turnToward(float& yaw, float& pitch, float& prevYaw, float& prevPitch, Vec3 motion) {
    const Heading h = headingOf(motion);
    auto wrapPrevious = [](float target, float& previous) {
        while (target - previous < -180.0f) previous -= 360.0f;
        while (target - previous >= 180.0f) previous += 360.0f;
    };
    // Without this the turn could go the long way round. From a previous yaw of 170 toward -170,
    // the previous yaw becomes -190, the difference is 20, and the new yaw is -186, the same angle
    // as 174.
    wrapPrevious(h.yaw, prevYaw);
    wrapPrevious(h.pitch, prevPitch);
    yaw = prevYaw + (h.yaw - prevYaw) * 0.2f;
    pitch = prevPitch + (h.pitch - prevPitch) * 0.2f;
}

void addWakeBubbles(EntityStore& store, Vec3 pos, Vec3 motion, GameRandom& random) {
    // flyOn calls this after the move, so the point lies on the stretch just flown: at x 10 with
    // motion 2, the bubbles start at 9.5.
    const Vec3 at{pos.x - motion.x * kWakeBehind, pos.y - motion.y * kWakeBehind, pos.z - motion.z * kWakeBehind};
    for (int i = 0; i < kWakeBubbles; ++i) appendParticle(store, initBubbleParticle(at, motion, random));
}

} // namespace quarrow
