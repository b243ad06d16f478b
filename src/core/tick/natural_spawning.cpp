#include "core/tick/natural_spawning.h"

#include <array>
#include <cmath>
#include <unordered_set>

#include "core/entity/mob_kinds.h"
#include "core/entity/passive_mobs.h"
#include "core/entity/spawn_conditions.h"
#include "core/records/player_entity.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int kPackGroups = 3;
constexpr int kPackTries = 4;
constexpr int32_t kPackSpread = 6;

constexpr SpawnEntry kOverworldMonsters[] = {{10, MobKind::Spider},
                                             {10, MobKind::Zombie},
                                             {10, MobKind::Skeleton},
                                             {10, MobKind::Creeper},
                                             {10, MobKind::Slime}};
constexpr SpawnEntry kNetherMonsters[] = {{10, MobKind::Ghast}, {10, MobKind::PigZombie}};
constexpr SpawnEntry kCreatures[] = {
    {12, MobKind::Sheep}, {10, MobKind::Pig}, {10, MobKind::Chicken}, {8, MobKind::Cow}};
constexpr SpawnEntry kForestCreatures[] = {
    {12, MobKind::Sheep}, {10, MobKind::Pig}, {10, MobKind::Chicken}, {8, MobKind::Cow}, {2, MobKind::Wolf}};

constexpr Material wantedMaterial(SpawnCategory c) {
    return c == SpawnCategory::Water ? Material::Water : Material::Air;
}

bool isLiquid(Material m) { return m == Material::Water || m == Material::Lava; }

// Wolves come in packs of up to 8, ghasts alone, the rest up to 4.
uint32_t largestPack(MobKind kind) {
    if (kind == MobKind::Wolf) return 8;
    if (kind == MobKind::Ghast) return 1;
    return 4;
}

uint32_t countInCategory(const World& world, SpawnCategory category) {
    uint32_t n = 0;
    for (const MobEntry& e : world.entities.mobs) n += spawnCategoryOf(e.kind()) == category;
    return n;
}

float quantise(float v) { return static_cast<float>(static_cast<int32_t>(static_cast<double>(v) * 63.0)) / 63.0f; }

std::span<const SpawnEntry> creaturesOfChunk(World& world, int32_t cx, int32_t cz) {
    const Chunk* c = getChunk(world, cx, cz);
    if (c == nullptr) return kCreatures;
    return creatureSpawnsFor(c->temperature[0], c->humidity[0]);
}

MobKind weightedDraw(std::span<const SpawnEntry> list, GameRandom& random) {
    int32_t total = 0;
    for (const SpawnEntry& e : list) total += static_cast<int32_t>(e.weight);
    int32_t r = random.nextInt(total);
    for (const SpawnEntry& e : list) {
        r -= static_cast<int32_t>(e.weight);
        if (r < 0) return e.kind;
    }
    return list.front().kind;
}

MobKind chooseKind(World& world, SpawnCategory category, int32_t cx, int32_t cz) {
    switch (category) {
    case SpawnCategory::Water: world.random.nextInt(10); return MobKind::Squid;
    case SpawnCategory::Monster:
        return weightedDraw(world.dimension == Dimension::Nether ? std::span<const SpawnEntry>(kNetherMonsters)
                                                                 : std::span<const SpawnEntry>(kOverworldMonsters),
                            world.random);
    case SpawnCategory::Creature: return weightedDraw(creaturesOfChunk(world, cx, cz), world.random);
    }
    return MobKind::Pig;
}

bool opaqueAt(World& world, int32_t x, int32_t y, int32_t z) { return isOpaqueCube(blockIdAt(world, {x, y, z})); }
Material materialAt(World& world, int32_t x, int32_t y, int32_t z) {
    return blockInfo(blockIdAt(world, {x, y, z})).material;
}

bool spotFits(World& world, SpawnCategory category, int32_t x, int32_t y, int32_t z) {
    if (category == SpawnCategory::Water) return isLiquid(materialAt(world, x, y, z)) && !opaqueAt(world, x, y + 1, z);
    return isStandingSpot(world, {x, y, z});
}

} // namespace

bool isStandingSpot(World& world, BlockPos p) {
    return opaqueAt(world, p.x, p.y - 1, p.z) && !opaqueAt(world, p.x, p.y, p.z) &&
           !isLiquid(materialAt(world, p.x, p.y, p.z)) && !opaqueAt(world, p.x, p.y + 1, p.z);
}

bool isTooNearPlayerOrSpawn(const World& world, Vec3 p) {
    for (const PlayerView& v : world.playerViews) {
        const double dx = v.pos.x - p.x, dy = v.pos.y - p.y, dz = v.pos.z - p.z;
        if (dx * dx + dy * dy + dz * dz < kMinPlayerDistanceSq) return true;
    }
    // The spawn point's distance is taken in 32-bit floats.
    const auto dx = static_cast<float>(p.x - world.spawnX), dy = static_cast<float>(p.y - world.spawnY),
               dz = static_cast<float>(p.z - world.spawnZ);
    return dx * dx + dy * dy + dz * dz < static_cast<float>(kMinPlayerDistanceSq);
}

bool trySpawnMob(World& world, MobKind kind, Vec3 at) {
    GameRandom& random = world.random;
    MobHandle mob = createMobForNaturalSpawn(kind, at, random);
    mob->yaw = mob->prevYaw = mob->bodyYaw = mob->prevBodyYaw = random.nextFloat() * 360.0f;
    if (!mobKindInfo(kind).canSpawnHere(*mob, world, worldSeedOf(world), random)) return false;
    // Create left the colour to this point: a sheep that fails its test draws none.
    if (kind == MobKind::Sheep) static_cast<SheepMob&>(*mob).fleeceColor = rollFleeceColor(random);
    mob->base.entityId = world.entities.takeEntityId();
    const EntityId id = mob->base.entityId;
    const float yaw = mob->yaw;
    world.entities.mobs.push_back({std::move(mob)});
    if (kind == MobKind::Spider) spawnSpiderJockey(world.entities, random, id, at, yaw);
    return true;
}

namespace {

enum class ChunkDone : bool { No, Yes };

ChunkDone afterSpawn(SpawnCategory category, MobKind kind, uint32_t& spawned) {
    if (kind == MobKind::Ghast) return ChunkDone::Yes;
    if (category == SpawnCategory::Creature) return ++spawned >= largestPack(kind) ? ChunkDone::Yes : ChunkDone::No;
    if (spawned == 3) return ChunkDone::Yes;
    ++spawned;
    return ChunkDone::No;
}

void spawnInChunk(World& world, SpawnCategory category, int32_t cx, int32_t cz) {
    GameRandom& random = world.random;
    const MobKind kind = chooseKind(world, category, cx, cz);
    const int32_t x0 = random.nextInt(16), y = random.nextInt(kWorldHeight), z0 = random.nextInt(16);
    const int32_t ox = cx * 16 + x0, oz = cz * 16 + z0;
    const uint8_t id = blockIdAt(world, {ox, y, oz});
    if (isOpaqueCube(id) || blockInfo(id).material != wantedMaterial(category)) return;
    uint32_t spawned = 0;
    for (int group = 0; group < kPackGroups; ++group) {
        int32_t x = ox, z = oz;
        for (int attempt = 0; attempt < kPackTries; ++attempt) {
            const int32_t a = random.nextInt(kPackSpread), b = random.nextInt(kPackSpread);
            random.nextInt(1); // the y offset's two draws, which move nothing
            random.nextInt(1);
            const int32_t c = random.nextInt(kPackSpread), d = random.nextInt(kPackSpread);
            x += a - b;
            z += c - d;
            if (!spotFits(world, category, x, y, z)) continue;
            const Vec3 at{x + 0.5, static_cast<double>(y), z + 0.5};
            if (isTooNearPlayerOrSpawn(world, at)) continue;
            if (!trySpawnMob(world, kind, at)) continue;
            if (afterSpawn(category, kind, spawned) == ChunkDone::Yes) return;
        }
    }
}

} // namespace

std::optional<SpawnCategory> spawnCategoryOf(MobKind kind) {
    switch (kind) {
    case MobKind::Slime:
    case MobKind::Ghast:
    case MobKind::Creeper:
    case MobKind::Skeleton:
    case MobKind::Spider:
    case MobKind::Zombie:
    case MobKind::PigZombie: return SpawnCategory::Monster;
    case MobKind::Pig:
    case MobKind::Sheep:
    case MobKind::Cow:
    case MobKind::Chicken:
    case MobKind::Wolf: return SpawnCategory::Creature;
    case MobKind::Squid: return SpawnCategory::Water;
    case MobKind::Giant: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<ChunkKey> eligibleSpawnChunks(const World& world) {
    std::vector<ChunkKey> list;
    std::unordered_set<ChunkKey> seen;
    std::unordered_set<ChunkKey> centres; // a crowd shares a few chunks, whose squares it lists once
    const size_t per = (2 * kSpawnChunkRadius + 1) * (2 * kSpawnChunkRadius + 1);
    list.reserve(per * std::min<size_t>(world.playerViews.size(), 4));
    for (const PlayerView& v : world.playerViews) {
        const int32_t cx = floorToInt(v.pos.x * 0.0625), cz = floorToInt(v.pos.z * 0.0625);
        if (!centres.insert(chunkKey(cx, cz)).second) continue;
        for (int32_t dx = -kSpawnChunkRadius; dx <= kSpawnChunkRadius; ++dx) {
            for (int32_t dz = -kSpawnChunkRadius; dz <= kSpawnChunkRadius; ++dz) {
                const ChunkKey key = chunkKey(cx + dx, cz + dz);
                if (seen.insert(key).second) list.push_back(key);
            }
        }
    }
    return list;
}

std::span<const SpawnEntry> creatureSpawnsFor(float temperature, float humidity) {
    const float t = quantise(temperature), h = quantise(humidity);
    const float th = t * h;
    if (t < 0.1f) return kCreatures;
    if (th < 0.2f) return kCreatures;
    if (t < 0.7f && th > 0.5f) return kCreatures;
    if (t < 0.5f) return kForestCreatures;
    if (th < 0.35f || t >= 0.97f) return kCreatures;
    return kForestCreatures;
}

Result<void> spawnMobsNaturally(World& world) {
    if (world.playerViews.empty()) return kOk;
    const std::vector<ChunkKey> chunks = eligibleSpawnChunks(world);
    const auto n = static_cast<uint32_t>(chunks.size());
    for (size_t i = 0; i < kSpawnCategoryCount; ++i) {
        const auto category = static_cast<SpawnCategory>(i);
        if (category == SpawnCategory::Monster && world.difficulty == 0) continue;
        // Counted once: one tick may pass the cap by a pack per chunk.
        const uint32_t count = countInCategory(world, category);
        if (n == 0 || count > (spawnCap(category) * n) >> 8) continue;
        for (ChunkKey key : chunks) spawnInChunk(world, category, chunkKeyX(key), chunkKeyZ(key));
    }
    return kOk;
}

} // namespace quarrow
