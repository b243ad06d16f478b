// The world's typed entity lists. The world core only needs their records and
// the id counter; entity behaviour (movement, AI, saving) is built on these.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/registry/item_kinds.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

// Head of every entity record. The box is x +- width/2, y .. y + height, z +- width/2.
struct EntityBase {
    Vec3 pos;
    Vec3 prevPos;
    Vec3 motion;
    double width = 0;
    double height = 0;
    uint32_t entityId = 0;
    bool onGround = false;
    bool dead = false;

    Box box() const {
        double hw = width / 2;
        return {pos.x - hw, pos.y, pos.z - hw, pos.x + hw, pos.y + height, pos.z + hw};
    }
};

enum class MobKind : uint8_t {
    Pig, Sheep, Cow, Chicken, Slime, Wolf, Ghast, Creeper, Skeleton, Spider, Zombie, PigZombie, Squid, Giant
};

// A mob object starts with its entity head; kinds extend it.
struct MobObject {
    EntityBase base;
    int32_t health = 10;
    virtual ~MobObject() = default;
};

struct MobEntry {
    std::unique_ptr<MobObject> mob;
    MobKind kind = MobKind::Pig;
};

struct ItemEntity {
    EntityBase base;
    ItemStack stack;
    int32_t pickupDelay = 0;
    int32_t age = 0;
};

struct FallingBlockEntity {
    EntityBase base;
    uint8_t blockId = 0;
};

struct PrimedTntEntity {
    EntityBase base;
    int32_t fuse = 80;
};

struct MinecartEntity {
    EntityBase base;
    MinecartKind kind = MinecartKind::Plain;
    std::array<ItemStack, 27> slots{}; // storage minecarts only
};

// Entities the world core only has to see as boxes.
struct SimpleEntity {
    EntityBase base;
};

// A short-lived camera-facing square (smoke, fragments, sparks). The world
// code makes some (explosions) and draws their numbers from the world's
// random, so the records live with the other entities.
enum class ParticleKind : uint8_t {
    BlockFragment, Smoke, Splash, Lava, Flame, Bubble, Dust, ItemFragment, Heart, Portal, Explosion, Note, Rain
};

struct Particle {
    EntityBase base;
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

struct ExplosionEvent {
    Vec3 centre;
    uint64_t firstOffset = 0;
    uint64_t offsetCount = 0;
    float power = 0;
};

struct ExplosionOffset {
    int8_t dx = 0, dy = 0, dz = 0;
};

struct EntityStore {
    std::vector<ItemEntity> items;
    std::vector<SimpleEntity> arrows;
    std::vector<SimpleEntity> fireballs;
    std::vector<SimpleEntity> thrown; // snowballs and eggs
    std::vector<FallingBlockEntity> fallingBlocks;
    std::vector<PrimedTntEntity> primedTnt;
    std::vector<MobEntry> mobs;
    std::vector<Particle> particles;
    std::vector<SimpleEntity> paintings;
    std::vector<SimpleEntity> boats;
    std::vector<MinecartEntity> minecarts;
    std::vector<SimpleEntity> fishingHooks;
    std::vector<SimpleEntity> lightning;
    std::vector<ExplosionEvent> explosionRecords;
    std::vector<ExplosionOffset> explosionOffsets;
    uint32_t nextEntityId = 1; // players take their ids from here too

    uint32_t takeEntityId() { return nextEntityId++; }
};

// Frees every list and mob and returns the store to its empty state (next id 1).
void freeEntityStore(EntityStore& store);

} // namespace quarrow
