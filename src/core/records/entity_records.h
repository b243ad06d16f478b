// The records of the entity store's lists other than mobs: plain values,
// each starting with the entity head where the kind moves through blocks.
// Their behaviour lives with the entity code; block code (explosions,
// dispensers, containers) only creates and reads them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/records/entity_base.h"
#include "core/registry/item_kinds.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

inline constexpr int32_t kItemStartHealth = 5;
inline constexpr double kItemEntitySize = 0.25;
inline constexpr uint16_t kBlockDropPickupDelay = 10;  // block drops, mob loot, fallen paintings
inline constexpr uint16_t kPlayerDropPickupDelay = 40; // long enough that the thrower does not catch it again

struct ItemEntity {
    EntityBase base;
    int32_t age = 0; // despawns after 6000 ticks
    int32_t health = kItemStartHealth;
    int32_t fireTicks = 0;
    float bobPhase = 0; // radians; only drawn
    ItemStack stack;
    uint16_t pickupDelay = 0;
};

// A newly dropped item: its creator gives where, what, how it starts to
// move, its bob phase and how long players must wait to pick it up. It is
// not burning and takes its id at the end of the tick.
inline ItemEntity newItemEntity(Vec3 pos, const ItemStack& stack, Vec3 motion, float bobPhase, uint16_t pickupDelay) {
    ItemEntity item;
    item.base = newEntityBase(pos, kItemEntitySize, kItemEntitySize);
    item.base.motion = motion;
    item.stack = stack;
    item.bobPhase = bobPhase;
    item.pickupDelay = pickupDelay;
    return item;
}

// The stack flying to the player who took it, aged by the client.
struct PickupEffect {
    ItemEntity item;
    uint8_t age = 0;
};

struct ArrowEntity {
    EntityBase base;
    float yaw = 0, pitch = 0;
    float prevYaw = 0, prevPitch = 0;
    BlockPos tile{-1, -1, -1}; // the block it is stuck in
    EntityId shooterId = 0;
    int32_t shake = 0;
    int32_t ticksInGround = 0;
    int32_t ticksInAir = 0;
    uint8_t inTile = 0;
    uint8_t inData = 0;
    bool inGround = false;
    bool fromPlayer = false;
    bool dead = false;
};

struct FireballEntity {
    EntityBase base;
    Vec3 acceleration;
    float yaw = 0, pitch = 0;
    float prevYaw = 0, prevPitch = 0;
    EntityId shooterId = 0;
    int32_t ticksInAir = 0;
    bool dead = false;
};

// A thrown snowball or egg.
struct ThrowableEntity {
    EntityBase base;
    float yaw = 0, pitch = 0;
    float prevYaw = 0, prevPitch = 0;
    EntityId shooterId = 0;
    int32_t ticksInAir = 0;
    bool isSnowball = false;
    bool fromPlayer = false;
    bool dead = false;
};

struct FallingBlock {
    EntityBase base;
    uint32_t age = 0;
    uint8_t blockId = 0;
};

struct PrimedTnt {
    EntityBase base;
    int32_t fuse = 80;
};

// A short-lived camera-facing square (smoke, fragments, sparks). The world
// code makes some (explosions) and draws their numbers from the world's
// random, so the records live with the other entities. Particles have no id.
enum class ParticleKind : uint8_t {
    BlockFragment,
    Smoke,
    Splash,
    Lava,
    Flame,
    Bubble,
    Dust,
    ItemFragment,
    Heart,
    Portal,
    Explosion,
    Note,
    Rain
};

struct Particle {
    Vec3 pos;
    Vec3 prevPos;
    Vec3 motion;
    double width = 0;
    double height = 0;
    Vec3 origin;
    int32_t age = 0;
    int32_t life = 0;
    float scale = 1;
    float jitterU = 0, jitterV = 0;
    float red = 1, green = 1, blue = 1;
    ParticleKind kind = ParticleKind::BlockFragment;
    uint8_t tile = 0;
    std::array<uint8_t, 3> tint{255, 255, 255};
};

// Paintings hang on a wall block and never move: no entity head.
struct PaintingEntity {
    Vec3 pos; // centre
    Box box;
    EntityId entityId = 0;
    BlockPos tile;
    int32_t stayCheckCounter = 0;
    uint8_t direction = 0; // 0..3, the side of the wall block
    uint8_t art = 0;
};

inline constexpr double kBoatWidth = 1.5, kBoatHeight = 0.6;
inline constexpr double kMinecartWidth = 0.98, kMinecartHeight = 0.7;

struct BoatEntity {
    EntityBase base;
    float yaw = 0, pitch = 0;
    float prevYaw = 0, prevPitch = 0;
    int32_t damage = 0;
    int32_t timeSinceHit = 0;
    int32_t rockingDirection = 1;
    bool dead = false;
};

struct MinecartEntity {
    EntityBase base;
    Vec3 push; // a furnace cart's own push; y stays 0
    float yaw = 0, pitch = 0;
    float prevYaw = 0, prevPitch = 0;
    int32_t damage = 0;
    int32_t timeSinceHit = 0;
    int32_t rockingDirection = 1;
    EntityId riderId = 0;
    int32_t fuel = 0;
    std::array<ItemStack, 27> slots{}; // chest carts only
    MinecartKind kind = MinecartKind::Plain;
    bool flipped = false;
    bool dead = false;
};

struct FishingHookEntity {
    EntityBase base;
    float yaw = 0, pitch = 0;
    float prevYaw = 0, prevPitch = 0;
    EntityId ownerId = 0;
    BlockPos tile{-1, -1, -1};
    int32_t shake = 0;
    int32_t ticksInGround = 0;
    int32_t ticksInAir = 0;
    int32_t ticksCatchable = 0;
    uint8_t inTile = 0;
    bool inGround = false;
    bool dead = false;
};

struct LightningBolt {
    EntityBase base;
    int64_t boltSeed = 0; // shape of the drawn bolt
    int32_t life = 2;
    int32_t flashesLeft = 0;
    int32_t restrikeThreshold = 0;
    bool dead = false;
};

// Event queues a server sends to its players after each tick.
struct LightningEvent {
    Vec3 pos;
    EntityId entityId = 0;
};

struct PickupEvent {
    EntityId collectedId = 0;
    EntityId collectorId = 0;
};

struct ExplosionEvent {
    Vec3 centre;
    uint64_t firstOffset = 0; // into the exploded block offsets
    uint64_t offsetCount = 0;
    float power = 0;
};

// A destroyed block's position minus the floored explosion centre.
struct ExplodedBlockOffset {
    int8_t dx = 0, dy = 0, dz = 0;
};

} // namespace quarrow
