#include "core/entity/fishing_hooks.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/entity/movement.h"
#include "core/entity/projectile_flight.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/collision.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int kSlices = 5;        // the depth in water is measured in fifths of the hook
constexpr int32_t kBiteBase = 10; // a bite lasts 10 to 39 ticks
constexpr int32_t kBiteSpread = 30;
constexpr double kBiteTug = 0.2;
constexpr int kBiteSplashes = 6;
constexpr float kDragOnGround = 0.5f;
constexpr float kDragInAir = 0.92f;

bool lineHolds(const FishingHookEntity& hook, std::span<PlayerEntity* const> players) {
    if (hook.base.remote) return true;
    const PlayerEntity* owner = findPlayer(players, hook.ownerId);
    if (owner == nullptr || owner->health <= 0) return false;
    const Vec3 a = owner->base.pos, b = hook.base.pos;
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz <= kMaxLineLength * kMaxLineLength;
}

// A resting hook counts its time while its block stays and falls again
// with a little of its old motion when the block changes.
void stayOrComeLoose(FishingHookEntity& hook, World& world, GameRandom& random) {
    if (blockIdAt(world, hook.tile) == hook.inTile) {
        if (++hook.ticksInGround >= kHookRestingLife) hook.dead = true;
        return;
    }
    hook.inGround = false;
    comeLoose(hook.base.motion, random);
    hook.ticksInGround = 0;
    hook.ticksInAir = 0;
}

// Landing on a block that is neither air nor liquid, the hook rests on it.
void moveAndLand(FishingHookEntity& hook, World& world) {
    const MoveResult moved = moveEntity(hook.base, world);
    if (!moved.collidedY || hook.base.motion.y > 0) return;
    const Vec3 p = hook.base.pos;
    const BlockPos under{floorToInt(p.x), floorToInt(p.y) - 1, floorToInt(p.z)};
    const uint8_t id = blockIdAt(world, under);
    if (id == 0 || isLiquidMaterial(blockInfo(id).material)) return;
    hook.tile = under;
    hook.inTile = id;
    hook.inGround = true;
    hook.base.motion = {};
}

// The share of the hook under water, in fifths from its bottom up.
double submersion(const FishingHookEntity& hook, World& world) {
    const Box b = hook.base.box();
    const double slice = (b.maxY - b.minY) / kSlices;
    double depth = 0;
    for (int k = 0; k < kSlices; ++k) {
        const Box part{b.minX, b.minY + slice * k, b.minZ, b.maxX, b.minY + slice * (k + 1), b.maxZ};
        if (isBoxInWater(world, part)) depth += 0.2;
    }
    return depth;
}

// A running bite counts down; without one, a bite may start with a tug and
// a splash. True when one started now.
bool waitForBite(FishingHookEntity& hook, World& world, GameRandom& random) {
    if (hook.ticksCatchable >= 1) {
        --hook.ticksCatchable;
        return false;
    }
    if (random.nextInt(kBiteChance) != 0) return false;
    hook.ticksCatchable = random.nextInt(kBiteSpread) + kBiteBase;
    hook.base.motion.y -= kBiteTug;
    const float f1 = random.nextFloat(), f2 = random.nextFloat();
    playSound(world, "random.splash", hook.base.pos, 0.25f, 1.0f + (f1 - f2) * 0.4f);
    return true;
}

void turn(FishingHookEntity& hook) {
    const Vec3 m = hook.base.motion;
    const auto horizontal = static_cast<float>(std::sqrt(m.x * m.x + m.z * m.z));
    const auto yaw = static_cast<float>(std::atan2(m.x, m.z) * 180.0 / std::numbers::pi);
    const auto pitch = static_cast<float>(std::atan2(m.y, double{horizontal}) * 180.0 / std::numbers::pi);
    hook.yaw = hook.prevYaw + (yaw - hook.prevYaw) * 0.2f;
    hook.pitch = hook.prevPitch + (pitch - hook.prevPitch) * 0.2f;
}

// In water the hook floats toward half its height under the surface and
// bobs while a fish bites; out of it, it falls.
void floatAndBob(FishingHookEntity& hook, World& world, GameRandom& random) {
    turn(hook);
    const float drag = hook.base.onGround || hook.base.collidedHorizontally ? kDragOnGround : kDragInAir;
    const double depth = submersion(hook, world);
    const bool started = depth > 0 && waitForBite(hook, world, random);
    Vec3& m = hook.base.motion;
    double c = m.y;
    if (hook.ticksCatchable >= 1) {
        const float f1 = random.nextFloat(), f2 = random.nextFloat(), f3 = random.nextFloat();
        c += double{f1 * f2 * f3} * -0.2;
    }
    const float k = depth > 0 ? static_cast<float>(drag * 0.9) : drag;
    double y = c + (2 * depth - 1) * 0.04;
    if (depth > 0) y *= 0.8;
    m = {m.x * k, y * k, m.z * k};
    if (!started) return;
    for (int n = 0; n < kBiteSplashes; ++n) {
        appendParticle(world.entities, initSplashParticle(hook.base.pos, m, random));
    }
}

void updateHook(FishingHookEntity& hook, World& world, GameRandom& random) {
    hook.base.prevPos = hook.base.pos;
    hook.prevYaw = hook.yaw;
    hook.prevPitch = hook.pitch;
    if (hook.shake > 0) --hook.shake;
    if (hook.inGround) {
        stayOrComeLoose(hook, world, random);
        if (hook.inGround) return;
    }
    ++hook.ticksInAir;
    moveAndLand(hook, world);
    if (!hook.inGround) floatAndBob(hook, world, random);
}

} // namespace

// A hook whose line no longer holds goes at once, without its update.
Result<void> tickFishingHooks(World& world, std::span<PlayerEntity* const> players, GameRandom& random) {
    return updateEach(world.entities.fishingHooks, [&](FishingHookEntity& hook) -> Result<void> {
        if (!lineHolds(hook, players)) {
            hook.dead = true;
        } else {
            updateHook(hook, world, random);
        }
        return kOk;
    });
}

} // namespace quarrow
