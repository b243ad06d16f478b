#include "core/entity/boats.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/entity/combat.h"
#include "core/entity/item_drops.h"
#include "core/entity/movement.h"
#include "core/entity/riding.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/saturate.h"
#include "core/world/collision.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int kFloatSlices = 5;
constexpr double kHullDepth = 0.125; // how far below its position the hull reaches into the water
constexpr double kSinkRise = 0.04;
constexpr double kFloatLift = 0.007;
constexpr double kSteerPower = 0.2;
constexpr double kMaxSpeed = 0.4;
constexpr double kMaxTurn = 20; // degrees a boat turns toward its course per tick
constexpr double kPushReach = 0.2;
constexpr double kSnowReach = 0.8; // the four corners that clear snow layers
constexpr int32_t kWreckPlanks = 3;
constexpr int32_t kWreckSticks = 2;
constexpr double kDegPerRad = 180.0 / std::numbers::pi;

// Rotation and movement state of one boat's update that later steps need.
struct BoatTick {
    double speed = 0;
    bool brokenBySpeed = false;
    bool damagedOut = false; // its damage was past the limit before this tick's decay
};

// The share of the hull in water, in fifths.
double floating(const BoatEntity& boat, World& world) {
    const Box b = boat.base.box();
    const double h = boat.base.height;
    double d = 0;
    for (int k = 0; k < kFloatSlices; ++k) {
        const double y0 = b.minY - kHullDepth + h * k / kFloatSlices;
        const double y1 = b.minY - kHullDepth + h * (k + 1) / kFloatSlices;
        if (isBoxInWater(world, {b.minX, y0, b.minZ, b.maxX, y1, b.maxZ})) d += 0.2;
    }
    return d;
}

// Each boat answers to the first player riding it.
const PlayerEntity* riderOf(const World& world, EntityId boatId) {
    for (const PlayerEntity* p : world.playerEntities) {
        if (p->ridingEntityId == boatId) return p;
    }
    return nullptr;
}

void floatAndSteer(BoatEntity& boat, World& world) {
    Vec3& m = boat.base.motion;
    const double d = floating(boat, world);
    if (d < 1) {
        m.y += (2 * d - 1) * kSinkRise;
    } else {
        if (m.y < 0) m.y /= 2;
        m.y += kFloatLift;
    }
    if (const PlayerEntity* rider = riderOf(world, boat.base.entityId)) {
        m.x += rider->steering.x * kSteerPower;
        m.z += rider->steering.z * kSteerPower;
    }
    m.x = std::clamp(m.x, -kMaxSpeed, kMaxSpeed);
    m.z = std::clamp(m.z, -kMaxSpeed, kMaxSpeed);
    if (boat.base.onGround) m = {m.x / 2, m.y / 2, m.z / 2};
}

// The speed is taken after the move, which has zeroed every blocked axis:
// only a boat scraping along a wall breaks, not one driven into it.
void moveBoat(BoatEntity& boat, World& world, BoatTick& tick) {
    moveEntity(boat.base, world);
    Vec3& m = boat.base.motion;
    tick.speed = std::sqrt(m.x * m.x + m.z * m.z);
    if (tick.speed > kBoatBreakSpeed && boat.base.collidedHorizontally) {
        boat.dead = true;
        tick.brokenBySpeed = true;
        return;
    }
    m = {m.x * 0.99, m.y * 0.95, m.z * 0.99};
}

// The boat turns toward the way it moved, at most 20 degrees a tick.
void turn(BoatEntity& boat) {
    boat.pitch = 0;
    const double dx = boat.base.prevPos.x - boat.base.pos.x;
    const double dz = boat.base.prevPos.z - boat.base.pos.z;
    float target = boat.yaw;
    if (dx * dx + dz * dz > 0.001) target = static_cast<float>(std::atan2(dz, dx) * kDegPerRad);
    double delta = double{target} - boat.yaw;
    while (delta >= 180) delta -= 360;
    while (delta < -180) delta += 360;
    boat.yaw = static_cast<float>(boat.yaw + std::clamp(delta, -kMaxTurn, kMaxTurn));
}

Result<void> splash(const BoatEntity& boat, World& world, double speed, GameRandom& random) {
    if (speed <= kBoatBreakSpeed) return kOk;
    const double yaw = double{boat.yaw} / kDegPerRad;
    const double c = std::cos(yaw), s = std::sin(yaw);
    const Vec3 p = boat.base.pos;
    const auto drops = static_cast<int64_t>(std::floor(speed * 60 + 1));
    for (int64_t n = 0; n < drops; ++n) {
        const double f = random.nextFloat() * 2.0 - 1.0;
        const double t = random.nextInt(2) * 2 - 1;
        const bool aside = random.nextBool();
        const double y = p.y + 0.3 - kHullDepth;
        const Vec3 at = aside ? Vec3{p.x - c * f * 0.8 + s * t * 0.7, y, p.z - s * f * 0.8 - c * t * 0.7}
                              : Vec3{p.x + c + s * f * 0.7, y, p.z + s - c * f * 0.7};
        appendParticle(world.entities, initSplashParticle(at, boat.base.motion, random));
    }
    return kOk;
}

void pushOtherBoats(std::vector<BoatEntity>& boats, size_t i) {
    const Box b = boats[i].base.box();
    const Box reach{b.minX - kPushReach, b.minY, b.minZ - kPushReach, b.maxX + kPushReach, b.maxY, b.maxZ + kPushReach};
    for (size_t j = 0; j < boats.size(); ++j) {
        if (j == i || boats[j].dead || !reach.intersects(boats[j].base.box())) continue;
        pushApartSideways(boats[i].base, boats[j].base);
    }
}

Result<void> clearSnow(const BoatEntity& boat, World& world) {
    const Vec3 p = boat.base.pos;
    for (int q = 0; q < 4; ++q) {
        const BlockPos at{floorToInt(p.x + ((q % 2) - 0.5) * kSnowReach), floorToInt(p.y + 0.3),
                          floorToInt(p.z + ((q / 2) - 0.5) * kSnowReach)};
        if (blockIdAt(world, at) != block::kSnowLayer) continue;
        if (auto r = setBlockAndMetadata(world, at, 0, 0); !r) return r;
    }
    return kOk;
}

Result<void> dropWreck(World& world, Vec3 pos, GameRandom& random) {
    const BlockPos at{floorToInt(pos.x), floorToInt(pos.y), floorToInt(pos.z)};
    for (int n = 0; n < kWreckPlanks; ++n) {
        if (auto r = dropBlockItem(world.entities, at, ItemStack::of(block::kPlanks, 1), random); !r) return r;
    }
    for (int n = 0; n < kWreckSticks; ++n) {
        if (auto r = dropBlockItem(world.entities, at, ItemStack::of(item::kStick, 1), random); !r) return r;
    }
    return kOk;
}

Result<BoatTick> updateBoat(std::vector<BoatEntity>& boats, size_t i, World& world, GameRandom& random) {
    BoatEntity& boat = boats[i];
    BoatTick tick;
    boat.base.prevPos = boat.base.pos;
    boat.prevYaw = boat.yaw;
    boat.prevPitch = boat.pitch;
    tick.damagedOut = boat.damage > kVehicleBreaksAbove;
    if (boat.timeSinceHit > 0) --boat.timeSinceHit;
    if (boat.damage > 0) --boat.damage;
    floatAndSteer(boat, world);
    moveBoat(boat, world, tick);
    turn(boat);
    scrapeOnCactus(boat, world);
    if (auto r = splash(boat, world, tick.speed, random); !r) return std::unexpected(r.error());
    pushOtherBoats(boats, i);
    if (auto r = clearSnow(boat, world); !r) return std::unexpected(r.error());
    return tick;
}

} // namespace

BoatEntity& spawnBoat(EntityStore& store, Vec3 pos) {
    BoatEntity boat;
    boat.base = newEntityBase(pos, kBoatWidth, kBoatHeight);
    boat.base.entityId = store.takeEntityId();
    store.boats.push_back(boat);
    return store.boats.back();
}

// A boat's wreck drops when a wall or damage broke it. The damage also
// counts as it stood before this tick's decay: a hit that took it to 41
// would otherwise leave nothing once the decay brought it back to 40.
Result<void> tickBoats(World& world) {
    std::vector<BoatEntity>& boats = world.entities.boats;
    GameRandom& random = world.random;
    for (size_t i = 0; i < boats.size();) {
        auto tick = updateBoat(boats, i, world, random);
        if (!tick) return std::unexpected(tick.error());
        if (!boats[i].dead) {
            ++i;
            continue;
        }
        const BoatEntity wreck = boats[i];
        boats.erase(boats.begin() + static_cast<std::ptrdiff_t>(i));
        unlinkEntity(world, wreck.base.entityId);
        if (tick->brokenBySpeed || tick->damagedOut || wreck.damage > kVehicleBreaksAbove) {
            if (auto r = dropWreck(world, wreck.base.pos, random); !r) return r;
        }
    }
    return kOk;
}

} // namespace quarrow
