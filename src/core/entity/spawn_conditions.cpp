/*
 * Answers whether a mob may spawn where it stands, by kind: monsters, animals, pig zombies,
 * ghasts, slimes and squid. The mob must already have its position and box, since the checks read
 * both and move nothing. Light, ground, difficulty and random draws come before or after the
 * shared test for a free and dry box, and the order of the draws decides how far the random stream
 * advances. A last function may add a skeleton riding a spider.
 */
#include "core/entity/spawn_conditions.h"

#include <vector>

#include "core/entity/mob_kinds.h"
#include "core/gen/terrain_generator.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/registry/block_ids.h"
#include "core/saturate.h"
#include "core/world/collision.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kSlimeDepth = 16;    // slimes spawn below this height
constexpr uint8_t kAnimalMinLight = 9; // grass in the dark breeds nothing
constexpr int64_t kSlimeSalt = 987234911;

BlockPos blockOf(const MobBase& mob) {
    const Vec3 p = mob.base.pos;
    return {floorToInt(p.x), floorToInt(p.y), floorToInt(p.z)};
}

// Heights outside the world are answered without a chunk lookup: dark below, full light above. A
// chunk that is not there counts as dark.
uint8_t rawSkyLight(World& world, BlockPos p) {
    if (p.y < 0) return 0;
    if (p.y >= kWorldHeight) return 15;
    const Chunk* c = getChunk(world, p.x >> 4, p.z >> 4);
    return c == nullptr ? 0 : c->skyLightAt(blockIndexOf(p));
}

bool boxFreeAndDry(World& world, const MobBase& mob) {
    const Box box = mob.base.box();
    return isBoxFree(world, box) && !isLiquidInBox(world, box);
}

bool likesSpot(World& world, const MobBase& mob, BlockPos p) {
    // A weight of exactly 0 is accepted, and so is a mob without a weight function.
    return mob.pathWeight == nullptr || !(mob.pathWeight(world, p) < 0.0f);
}

bool peaceful(const World& world) { return world.difficulty == 0; }

int64_t sext32(int32_t wrapped) { return static_cast<int64_t>(wrapped); }
int32_t wrapMul(int32_t a, int32_t b) {
    // Multiplied as unsigned because signed overflow is undefined in C++; this way the product
    // wraps at 32 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

} // namespace

int64_t worldSeedOf(const World& world) { return world.generator ? static_cast<int64_t>(world.generator->seed) : 0; }

bool isBoxFree(World& world, const Box& box) {
    thread_local std::vector<Box> boxes;
    // The buffer is kept per thread to spare allocations, so it still holds the boxes of the
    // previous call.
    boxes.clear();
    getCollidingBoxes(world, box, boxes);
    for (const Box& b : boxes) {
        // Tested again one by one, so a box that the query returned without a real overlap does
        // not block the spot.
        if (b.intersects(box)) return false;
    }
    return true;
}

bool canMonsterSpawnHere(const MobBase& mob, World& world, GameRandom& random) {
    const BlockPos p = blockOf(mob);
    // Sky light 15 refuses 15 draws in 32, and sky light 0 refuses none. A refusal here skips the
    // second draw.
    if (random.nextInt(32) < rawSkyLight(world, p)) return false;
    const uint8_t light = effectiveLightValueAt(world, p);
    // Light 4 refuses half the time, and light 8 or more refuses every time.
    if (random.nextInt(8) < light) return false;
    return likesSpot(world, mob, p) && boxFreeAndDry(world, mob);
}

bool canAnimalSpawnHere(const MobBase& mob, World& world) {
    const BlockPos p = blockOf(mob);
    if (p.y < 1 || p.y > kWorldHeight) return false;
    const Chunk* c = getChunk(world, p.x >> 4, p.z >> 4);
    if (c == nullptr || blockIdAt(world, below(p)) != block::kGrass) return false;
    // At exactly kWorldHeight the block is above the stored light, so the light test is skipped,
    // though grass is still needed below.
    if (p.y < kWorldHeight) {
        const int index = blockIndexOf(p);
        if (std::max(c->skyLightAt(index), c->blockLightAt(index)) < kAnimalMinLight) return false;
    }
    return likesSpot(world, mob, p) && boxFreeAndDry(world, mob);
}

bool canPigZombieSpawnHere(const MobBase& mob, World& world) { return !peaceful(world) && boxFreeAndDry(world, mob); }

bool canGhastSpawnHere(const MobBase& mob, World& world, GameRandom& random) {
    // The 1 in 20 draw comes first, so it is taken in a peaceful world too.
    return random.nextInt(20) == 0 && boxFreeAndDry(world, mob) && !peaceful(world);
}

// The answer depends on the world seed and chunk coordinates alone, so a chunk keeps it for good;
// about one in ten passes.
bool isSlimeChunk(int64_t worldSeed, int32_t cx, int32_t cz) {
    // The widths matter. The cx terms and the last cz term wrap at 32 bits and are then
    // sign-extended, while the square of cz wraps first and is multiplied in 64 bits. Changing any
    // of this would move the slime chunks of existing worlds.
    const uint64_t seed = static_cast<uint64_t>(worldSeed) +
                          static_cast<uint64_t>(sext32(wrapMul(wrapMul(cx, cx), 4987142))) +
                          static_cast<uint64_t>(sext32(wrapMul(cx, 5947611))) +
                          static_cast<uint64_t>(sext32(wrapMul(cz, cz))) * 4392871ull +
                          static_cast<uint64_t>(sext32(wrapMul(cz, 389711)));
    GameRandom chunkRandom(static_cast<int64_t>(seed ^ static_cast<uint64_t>(kSlimeSalt)));
    return chunkRandom.nextInt(10) == 0;
}

bool canSlimeSpawnHere(const SlimeMob& slime, World& world, int64_t worldSeed, GameRandom& random) {
    // The smallest slime may spawn in a peaceful world. Larger ones are turned away before any
    // draw is made.
    if (slime.size != 1 && peaceful(world)) return false;
    if (random.nextInt(10) != 0) return false;
    const BlockPos p = blockOf(slime);
    // The shift rounds down, so block -1 belongs to chunk -1, not chunk 0.
    return isSlimeChunk(worldSeed, p.x >> 4, p.z >> 4) && p.y < kSlimeDepth;
}

bool canSquidSpawnHere(const MobBase& mob, World& world) { return isBoxFree(world, mob.base.box()); }

void spawnSpiderJockey(EntityStore& store, GameRandom& random, EntityId spiderId, Vec3 pos, float yaw) {
    if (random.nextInt(100) != 0) return;
    const EntityId id = store.takeEntityId();
    MobHandle skeleton = createMob(MobKind::Skeleton, pos, random);
    skeleton->yaw = skeleton->prevYaw = skeleton->bodyYaw = skeleton->prevBodyYaw = yaw;
    // The ride is recorded on the skeleton alone, by the spider's id, and the spider is not
    // touched.
    skeleton->rideLinkId = spiderId;
    skeleton->base.entityId = id;
    store.mobs.push_back({std::move(skeleton)});
}

} // namespace quarrow
