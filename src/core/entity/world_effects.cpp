#include "core/entity/world_effects.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/entity/item_drops.h"
#include "core/entity/projectile_aim.h"
#include "core/random.h"
#include "core/registry/item_ids.h"
#include "core/sine_table.h"
#include "core/world/light.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kBlockEntitySize = 0.98;
constexpr float kShotSpeed = 1.1f;
constexpr float kShotSpread = 6.0f;
constexpr double kShotRise = 0.1;
constexpr double kDispensedItemDrop = 0.3; // a dispensed item leaves below the face centre
constexpr double kItemJitter = static_cast<double>(0.0075f) * 6;
constexpr int kBurnoutPuffs = 5;
constexpr int kFizzPuffs = 8;

// Applies each record in order; on a failure the records that took effect
// leave the queue and the rest stay.
template <typename Record, typename Apply> Result<void> drain(std::vector<Record>& queue, Apply&& apply) {
    for (size_t done = 0; done < queue.size(); ++done) {
        if (auto r = apply(queue[done]); !r) {
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(done));
            return r;
        }
    }
    queue.clear();
    return kOk;
}

Result<void> startFalling(World& world, const PendingFallingBlock& f) {
    FallingBlock block;
    block.base =
        newEntityBase({f.pos.x + 0.5, static_cast<double>(f.pos.y), f.pos.z + 0.5}, kBlockEntitySize, kBlockEntitySize);
    block.blockId = f.blockId;
    world.entities.fallingBlocks.push_back(block);
    return kOk;
}

// The primed block hops up with a slight push that points along -z.
Result<void> prime(World& world, const PendingTnt& t) {
    const float a = world.random.nextFloat() * 2.0f * std::numbers::pi_v<float>;
    const float turn = a * std::numbers::pi_v<float> / 180.0f;
    PrimedTnt tnt;
    tnt.base = newEntityBase({t.pos.x + 0.5, t.pos.y + 0.01, t.pos.z + 0.5}, kBlockEntitySize, kBlockEntitySize);
    tnt.base.motion = {-tableSin(turn) * 0.02f, 0.2, -tableCos(turn) * 0.02f};
    tnt.fuse = t.fuse;
    world.entities.primedTnt.push_back(tnt);
    return kOk;
}

void shootArrow(World& world, Vec3 at, const DispenserShot& s) {
    ArrowEntity arrow;
    arrow.base = newEntityBase(at, kArrowSize, kArrowSize);
    setProjectileHeading(arrow, {double(s.dx), kShotRise, double(s.dz)}, kShotSpeed, kShotSpread, world.random);
    world.entities.arrows.push_back(arrow);
}

void throwThrowable(World& world, Vec3 at, const DispenserShot& s) {
    ThrowableEntity t;
    t.base = newEntityBase(at, kThrowableSize, kThrowableSize);
    t.isSnowball = s.stack.id == item::kSnowball;
    setThrowableHeading(t, {double(s.dx), kShotRise, double(s.dz)}, kShotSpeed, kShotSpread, world.random);
    world.entities.throwables.push_back(t);
}

// Anything else is thrown out as an item that may be picked up at once.
void throwItem(World& world, Vec3 at, const DispenserShot& s) {
    GameRandom& r = world.random;
    const double speed = r.nextDouble() * 0.1 + 0.2;
    Vec3 m{s.dx * speed, 0.2, s.dz * speed};
    m.x += r.nextGaussian() * kItemJitter;
    m.y += r.nextGaussian() * kItemJitter;
    m.z += r.nextGaussian() * kItemJitter;
    const auto bob = static_cast<float>(r.nextDouble() * 2.0 * std::numbers::pi);
    world.entities.items.push_back(newItemEntity({at.x, at.y - kDispensedItemDrop, at.z}, s.stack, m, bob, 0));
}

Result<void> fire(World& world, const DispenserShot& s) {
    const Vec3 at = dispenserLaunchPoint(s.pos, s.dx, s.dz);
    if (s.stack.isItem && s.stack.id == item::kArrow) {
        shootArrow(world, at, s);
    } else if (s.stack.isItem && (s.stack.id == item::kSnowball || s.stack.id == item::kEgg)) {
        throwThrowable(world, at, s);
    } else {
        throwItem(world, at, s);
    }
    return spawnDispenserSmoke(world.entities, at, s.dx, s.dz, world.random);
}

// A burnt-out torch smokes in the middle of its block; water poured where
// it cannot stay fizzes in large puffs anywhere in the block.
Result<void> burnoutSmoke(World& world, BlockPos p) {
    for (int i = 0; i < kBurnoutPuffs; ++i) {
        const float f1 = world.random.nextFloat(), f2 = world.random.nextFloat(), f3 = world.random.nextFloat();
        const Vec3 at{p.x + 0.2 + 0.6 * f1, p.y + 0.2 + 0.6 * f2, p.z + 0.2 + 0.6 * f3};
        appendParticle(world.entities, initSmokeParticle(at, {}, world.random));
    }
    return kOk;
}

Result<void> fizzSmoke(World& world, BlockPos p) {
    for (int i = 0; i < kFizzPuffs; ++i) {
        const float f1 = world.random.nextFloat(), f2 = world.random.nextFloat(), f3 = world.random.nextFloat();
        const Vec3 at{p.x + double{f1}, p.y + double{f2}, p.z + double{f3}};
        appendParticle(world.entities, initSmokeParticle(at, {}, world.random, kLargeSmoke));
    }
    return kOk;
}

} // namespace

Vec3 dispenserLaunchPoint(BlockPos pos, int32_t dx, int32_t dz) {
    return {pos.x + 0.5 + 0.6 * dx, pos.y + 0.5, pos.z + 0.5 + 0.6 * dz};
}

Result<void> primeQueuedTnt(World& world) {
    return drain(world.pendingTnt, [&](const PendingTnt& t) { return prime(world, t); });
}

Result<void> drainWorldEffects(World& world) {
    relightChangedPositions(world);
    EntityStore& store = world.entities;
    if (auto r = drain(world.pendingDrops,
                       [&](const PendingDrop& d) { return dropBlockItem(store, d.pos, d.stack, world.random); });
        !r) {
        return r;
    }
    if (auto r =
            drain(world.pendingFallingBlocks, [&](const PendingFallingBlock& f) { return startFalling(world, f); });
        !r) {
        return r;
    }
    if (auto r = primeQueuedTnt(world); !r) return r;
    if (auto r = drain(world.pendingDispenserShots, [&](const DispenserShot& s) { return fire(world, s); }); !r) {
        return r;
    }
    if (auto r = drain(world.torchFizzPositions, [&](BlockPos p) { return burnoutSmoke(world, p); }); !r) return r;
    return drain(world.useFizzPositions, [&](BlockPos p) { return fizzSmoke(world, p); });
}

} // namespace quarrow
