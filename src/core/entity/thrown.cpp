// Fireballs and thrown snowballs and eggs: each ends at its first hit, a
// fireball in an explosion, a snowball or egg in a puff of pieces.
#include <cmath>

#include "core/blocks/explosion.h"
#include "core/entity/combat.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/projectile_flight.h"
#include "core/entity/projectiles.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/item_ids.h"
#include "core/registry/item_table.h"
#include "core/world/particles.h"
#include "core/world/ray_trace.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kFireballPower = 1.0f;
constexpr double kFireballDragInWater = 0.8;
constexpr double kFireballDrag = 0.95;
constexpr double kSmokeRise = 0.5;
constexpr int32_t kHatchChance = 8;  // one egg in 8 hatches
constexpr int32_t kBroodChance = 32; // and one hatching in 32 gives four
constexpr int kBroodSize = 4;
constexpr int kBreakPieces = 8;

// The distance the ray reports along the unit direction, as a share of
// the motion, so that the entity search stops where the block does.
struct BlockBound {
    double t = 1.0;
    bool hit = false;
};
BlockBound fireballBlockBound(World& world, const EntityBase& b) {
    const Vec3 m = b.motion;
    const double length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
    if (length == 0) return {};
    const Vec3 unit{m.x / length, m.y / length, m.z / length};
    const BlockHit h = rayTraceBlocks(world, b.pos, unit, length, RayBlocks::Visible, RayLiquids::PassThrough);
    if (!h.present) return {};
    return {h.distance / length, true};
}

// A mob in the way takes only the shove of a hit that has a position; the
// blast does the harm, to it and to a player in the way.
Result<void> fireballHits(FireballEntity& f, World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    const BlockBound bound = fireballBlockBound(world, f.base);
    const bool shielded = f.ticksInAir < kFireballShooterGrace;
    const auto hit = findPathHit(world, players, f.base, bound.t, {f.shooterId, shielded, shielded});
    if (hit && hit->kind == PathHitKind::Mob) {
        DamageSource source;
        source.pos = f.base.pos;
        source.hasPosition = true;
        attackEntity(world, {world.entities.mobs[hit->index].mob->base.entityId, TargetKind::Mob}, 0, source, random);
    }
    if (!hit && !bound.hit) return kOk;
    f.dead = true;
    return explode(world, players, f.base.pos, kFireballPower, ExplosionFire::Yes, random);
}

Result<void> updateFireball(FireballEntity& f, World& world, std::span<PlayerEntity* const> players,
                            GameRandom& random) {
    EntityBase& b = f.base;
    pushProjectileByWater(b, world);
    if (b.pos.y < kProjectileVoidDepth) f.dead = true;
    if (!b.remote) {
        if (auto r = fireballHits(f, world, players, random); !r) return r;
    }
    f.prevYaw = f.yaw;
    f.prevPitch = f.pitch;
    turnToward(f.yaw, f.pitch, f.prevYaw, f.prevPitch, b.motion);
    b.prevPos = b.pos;
    b.pos = {b.pos.x + b.motion.x, b.pos.y + b.motion.y, b.pos.z + b.motion.z};
    if (b.inWater) addWakeBubbles(world.entities, b.pos, b.motion, random);
    const double drag = b.inWater ? kFireballDragInWater : kFireballDrag;
    const Vec3 a = f.acceleration;
    b.motion = {(b.motion.x + a.x) * drag, (b.motion.y + a.y) * drag, (b.motion.z + a.z) * drag};
    appendParticle(world.entities, initSmokeParticle({b.pos.x, b.pos.y + kSmokeRise, b.pos.z}, {}, random));
    ++f.ticksInAir;
    return kOk;
}

// One egg in eight hatches a chicken, one hatching in 32 four of them.
void hatch(const ThrowableEntity& egg, World& world, GameRandom& random) {
    if (random.nextInt(kHatchChance) != 0) return;
    const int chickens = random.nextInt(kBroodChance) == 0 ? kBroodSize : 1;
    EntityStore& store = world.entities;
    for (int n = 0; n < chickens; ++n) {
        MobHandle chicken = createMob(MobKind::Chicken, egg.base.pos, random);
        chicken->base.entityId = store.takeEntityId();
        store.mobs.push_back({std::move(chicken)});
    }
}

void breakApart(const ThrowableEntity& t, World& world, GameRandom& random) {
    if (!t.isSnowball) hatch(t, world, random);
    // The egg breaks into snowball pieces too: one icon serves both.
    const uint8_t icon = itemInfo(item::kSnowball).icon.value_or(0);
    for (int n = 0; n < kBreakPieces; ++n) {
        appendParticle(world.entities, initItemBreakParticle(t.base.pos, icon, random));
    }
}

void updateThrowable(ThrowableEntity& t, World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    EntityBase& b = t.base;
    b.prevPos = b.pos;
    t.prevYaw = t.yaw;
    t.prevPitch = t.pitch;
    pushProjectileByWater(b, world);
    if (b.pos.y < kProjectileVoidDepth) t.dead = true;
    ++t.ticksInAir;
    const BlockHit block = rayTraceBlocks(world, b.pos, b.motion, 1.0, RayBlocks::Collidable, RayLiquids::PassThrough);
    std::optional<PathHit> hit;
    if (!b.remote) {
        const bool shielded = t.ticksInAir < kThrowableShooterGrace;
        hit = findPathHit(world, players, b, block.present ? block.distance : 1.0, {t.shooterId, shielded, shielded});
    }
    if (hit && hit->kind == PathHitKind::Mob) {
        const DamageSource thrower = shooterSource(world, players, t.shooterId, t.fromPlayer);
        attackEntity(world, {world.entities.mobs[hit->index].mob->base.entityId, TargetKind::Mob}, 0, thrower, random);
    }
    if (hit || block.present) {
        breakApart(t, world, random);
        t.dead = true;
    }
    flyOn(t, world.entities, random);
}

} // namespace

// A fireball's blast adds no fireball, and a broken egg no throwable, so
// the record an update works on stays in place while it runs.
Result<void> tickFireballs(World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    return updateEach(world.entities.fireballs,
                      [&](FireballEntity& f) { return updateFireball(f, world, players, random); });
}

Result<void> tickThrowables(World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    return updateEach(world.entities.throwables, [&](ThrowableEntity& t) -> Result<void> {
        updateThrowable(t, world, players, random);
        return kOk;
    });
}

} // namespace quarrow
