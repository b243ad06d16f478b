#include "client/app/particle_update.h"

#include <cstdint>

#include "core/entity/movement.h"
#include "core/random.h"
#include "core/records/entity_records.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kSmokeFrames = 8; // smoke and dust tiles run from 7 down to 0
constexpr uint8_t kLastSmokeTile = kSmokeFrames - 1;
constexpr double kGroundDrag = 0.7;
constexpr double kPressedSpeedUp = 1.1; // pushed against a ceiling or floor, a puff spreads sideways

void scale(Vec3& v, double k) { v = {v.x * k, v.y * k, v.z * k}; }

// The particle is moved as an entity of its own size; whether it stands on
// something after the move is all the kinds need of the move.
bool moveParticle(Particle& p, World& world) {
    EntityBase body = newEntityBase(p.pos, p.width, p.height);
    body.prevPos = p.prevPos;
    body.motion = p.motion;
    moveEntity(body, world);
    p.pos = body.pos;
    p.motion = body.motion;
    return body.onGround;
}

// Smoke and dust show the next darker tile as they age; on the last tick of
// their life the formula would give a tile before the row, so they keep 0.
void ageSmokeTile(Particle& p) {
    if (p.age < p.life) {
        p.tile = static_cast<uint8_t>(kLastSmokeTile - int64_t{p.age} * kSmokeFrames / p.life);
    } else {
        p.tile = 0;
    }
}

void dragOnGround(Particle& p, bool onGround) {
    if (!onGround) return;
    p.motion.x *= kGroundDrag;
    p.motion.z *= kGroundDrag;
}

// Fall, move, drag: fragments, splashes, sparks and rain differ only in the numbers.
bool fall(Particle& p, World& world, double gravity, double drag) {
    p.motion.y -= gravity;
    const bool onGround = moveParticle(p, world);
    scale(p.motion, drag);
    return onGround;
}

// Puffs, dust, hearts and notes: a particle held at its height spreads out.
void drift(Particle& p, World& world, double lift, double drag) {
    p.motion.y += lift;
    const bool onGround = moveParticle(p, world);
    if (p.pos.y == p.prevPos.y) {
        p.motion.x *= kPressedSpeedUp;
        p.motion.z *= kPressedSpeedUp;
    }
    scale(p.motion, drag);
    dragOnGround(p, onGround);
}

void dieNow(Particle& p) { p.age = p.life + 1; }

BlockPos blockOf(const Particle& p) { return {floorToInt(p.pos.x), floorToInt(p.pos.y), floorToInt(p.pos.z)}; }

void moveSplash(Particle& p, World& world) {
    const bool onGround = fall(p, world, 0.04, 0.98);
    if (onGround) {
        if (world.random.nextDouble() < 0.5) dieNow(p);
        dragOnGround(p, true);
    }
    // Outside the height or in a missing chunk the block is air.
    const Material m = blockInfo(blockIdAt(world, blockOf(p))).material;
    if (isLiquidMaterial(m) || isSolidMaterial(m)) dieNow(p);
}

void moveBubble(Particle& p, World& world) {
    p.motion.y += 0.002;
    moveParticle(p, world);
    scale(p.motion, 0.85);
    const uint8_t id = blockIdAt(world, blockOf(p));
    if (id != block::kFlowingWater && id != block::kStillWater) dieNow(p);
}

void movePortal(Particle& p) {
    const float f = p.life > 0 ? static_cast<float>(p.age - 1) / static_cast<float>(p.life) : 0.0f;
    const double g = 1.0f + f - 2.0f * f * f;
    p.pos = {p.origin.x + p.motion.x * g, p.origin.y + p.motion.y * g + (1.0f - f), p.origin.z + p.motion.z * g};
}

void moveByKind(Particle& p, World& world) {
    switch (p.kind) {
    case ParticleKind::BlockFragment:
    case ParticleKind::ItemFragment: dragOnGround(p, fall(p, world, 0.04, 0.98)); return;
    case ParticleKind::Smoke:
        ageSmokeTile(p);
        drift(p, world, 0.004, 0.96);
        return;
    case ParticleKind::Splash: moveSplash(p, world); return;
    case ParticleKind::Lava: dragOnGround(p, fall(p, world, 0.03, 0.999)); return;
    case ParticleKind::Flame:
        p.pos = {p.pos.x + p.motion.x, p.pos.y + p.motion.y, p.pos.z + p.motion.z};
        scale(p.motion, 0.96);
        return;
    case ParticleKind::Bubble: moveBubble(p, world); return;
    case ParticleKind::Dust:
        ageSmokeTile(p);
        drift(p, world, 0, 0.96);
        return;
    case ParticleKind::Heart: drift(p, world, 0, 0.86); return;
    case ParticleKind::Portal: movePortal(p); return;
    case ParticleKind::Explosion: {
        ageSmokeTile(p);
        p.motion.y += 0.004;
        const bool onGround = moveParticle(p, world);
        scale(p.motion, 0.9);
        dragOnGround(p, onGround);
        return;
    }
    case ParticleKind::Note: drift(p, world, 0, 0.66); return;
    case ParticleKind::Rain: {
        const bool onGround = fall(p, world, 0.06, 0.98);
        if (onGround) {
            if (world.random.nextDouble() < 0.5) p.age = p.life;
            dragOnGround(p, true);
        }
        return;
    }
    }
}

// A spark leaves smoke the more often the younger it is.
void leaveSmoke(World& world, const Particle& spark) {
    const float f = static_cast<float>(spark.age) / static_cast<float>(spark.life);
    if (world.random.nextFloat() > f) {
        world.entities.particles.push_back(initSmokeParticle(spark.pos, spark.motion, world.random));
    }
}

} // namespace

void tickParticles(World& world) {
    std::vector<Particle>& list = world.entities.particles;
    size_t i = 0;
    while (i < list.size()) {
        Particle& p = list[i];
        p.prevPos = p.pos;
        ++p.age;
        moveByKind(p, world);
        if (p.age > p.life) {
            p = list.back();
            list.pop_back();
            continue;
        }
        ++i;
        if (p.kind == ParticleKind::Lava) leaveSmoke(world, list[i - 1]);
    }
}

void tickPickupEffects(World& world) {
    std::vector<PickupEffect>& list = world.entities.pickupEffects;
    size_t i = 0;
    while (i < list.size()) {
        if (list[i].age++ >= 2) {
            list[i] = list.back();
            list.pop_back();
            continue;
        }
        ++i;
    }
}

} // namespace quarrow
