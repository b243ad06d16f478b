#include "core/tick/tile_ticks.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "core/blocks/block_update.h"
#include "core/blocks/pistons.h"
#include "core/blocks/smelting.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/piston_push.h"
#include "core/entity/spawn_conditions.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kSpawnerDelayBase = 200;
constexpr int32_t kSpawnerDelaySpread = 600;
constexpr double kSpawnerSpin = 1000; // the spin step is this over (delay + 200) degrees
constexpr int kSpawnParticles = 20;

enum class Staleness { Current, Stale, Unloaded };

// A record is stale above the world, or when its chunk is loaded and the
// block there is not of its kind.
Staleness staleness(World& world, BlockPos p, std::initializer_list<uint8_t> ids) {
    if (p.y >= kWorldHeight) return Staleness::Stale;
    if (getChunk(world, p.x >> 4, p.z >> 4) == nullptr) return Staleness::Unloaded;
    const uint8_t id = blockIdAt(world, p);
    for (uint8_t want : ids) {
        if (id == want) return Staleness::Current;
    }
    return Staleness::Stale;
}

void takeOne(ItemStack& s) {
    if (s.count <= 1) {
        s = kEmptyStack;
    } else {
        --s.count;
    }
}

// One tick of a furnace; true when it lit up or went out.
bool runFurnace(FurnaceTile& f) {
    const bool wasBurning = f.burnTime > 0;
    if (f.burnTime > 0) --f.burnTime;
    if (f.burnTime == 0 && smeltingResult(f)) {
        f.burnTime = f.fuelTotal = fuelValue(f.slots[1]);
        if (f.burnTime > 0) takeOne(f.slots[1]);
    }
    if (f.burnTime > 0 && smeltingResult(f)) {
        if (++f.cookTime == kFurnaceCookTicks) {
            f.cookTime = 0;
            const std::optional<ItemStack> made = smeltingOutput(f.slots[0].ref());
            ItemStack& out = f.slots[2];
            if (out.present) {
                ++out.count; // smeltingResult allows it only below the stack limit
            } else {
                out = *made;
            }
            takeOne(f.slots[0]);
        }
    } else {
        f.cookTime = 0;
    }
    return wasBurning != (f.burnTime > 0);
}

// The block shows whether the furnace burns; it keeps its facing.
Result<void> showFurnace(World& world, BlockPos p) {
    auto it = world.furnaceTiles.find(p);
    if (it == world.furnaceTiles.end()) return kOk;
    const uint8_t id = blockIdAt(world, p);
    if (id != block::kFurnace && id != block::kBurningFurnace) {
        world.furnaceTiles.erase(it);
        return kOk;
    }
    const uint8_t wanted = it->second.burnTime > 0 ? block::kBurningFurnace : block::kFurnace;
    if (id == wanted) return kOk;
    return setBlockAndMetadata(world, p, wanted, blockMetadataAt(world, p));
}

void spill(World& world, BlockPos p, std::span<const ItemStack> slots) {
    for (const ItemStack& s : slots) {
        if (s.present) world.pendingDrops.push_back({p, s});
    }
}

// Walks a map, noting its stale records (with what they spill), then removes them.
template <typename Tile, typename Spill>
void dropStale(World& world, TileMap<Tile>& map, std::vector<BlockPos>& scratch, uint8_t id, Spill&& spillRecord) {
    scratch.clear();
    for (const auto& [pos, tile] : map) {
        if (staleness(world, pos, {id}) != Staleness::Stale) continue;
        spillRecord(pos, tile);
        scratch.push_back(pos);
    }
    for (BlockPos p : scratch) map.erase(p);
    scratch.clear();
}

void dropStaleRecords(World& world) {
    dropStale(world, world.chestTiles, world.chestScratch, block::kChest,
              [&](BlockPos p, const ChestTile& t) { spill(world, p, t.slots); });
    dropStale(world, world.jukeboxTiles, world.jukeboxScratch, block::kJukebox, [&](BlockPos p, const JukeboxTile& t) {
        if (t.present) world.pendingDrops.push_back({p, ItemStack{t.recordId, true, 0, 1, true}});
    });
    dropStale(world, world.noteBlockTiles, world.noteScratch, block::kNoteBlock, [](BlockPos, const NoteBlockTile&) {});
    dropStale(world, world.dispenserTiles, world.dispenserScratch, block::kDispenser,
              [&](BlockPos p, const DispenserTile& t) { spill(world, p, t.slots); });
}

// The pushes wait for the end of the step, after the spawners.
Result<void> advancePistons(World& world) {
    world.pistonPushes.clear();
    return advancePistonMoves(world, [&world](BlockPos p, const PistonMove& move, float progress, float amount) {
        world.pistonPushes.push_back({p, move, progress, amount});
    });
}

void pushByPistons(World& world) {
    for (const PistonPush& push : world.pistonPushes)
        pushEntitiesByPiston(world, push.pos, push.move, push.progress, push.amount);
    world.pistonPushes.clear();
}

bool playerNear(const World& world, Vec3 centre) {
    for (const PlayerView& v : world.playerViews) {
        const double dx = v.pos.x - centre.x, dy = v.pos.y - centre.y, dz = v.pos.z - centre.z;
        if (dx * dx + dy * dy + dz * dz < kSpawnerPlayerReachSq) return true;
    }
    return false;
}

int32_t rollDelay(World& world) { return world.random.nextInt(kSpawnerDelaySpread) + kSpawnerDelayBase; }

size_t mobsOfKindAround(const World& world, MobKind kind, BlockPos p) {
    const Box area{p.x - 8.0, p.y - 4.0, p.z - 8.0, p.x + 9.0, p.y + 5.0, p.z + 9.0};
    size_t n = 0;
    for (const MobEntry& m : world.entities.mobs) {
        if (m.kind() == kind && m.mob->base.box().intersects(area)) ++n;
    }
    return n;
}

// Draws in the order the spawner makes them: x, then y, then z, then the facing.
void placeSpawnedMob(MobBase& mob, World& world, BlockPos p) {
    GameRandom& r = world.random;
    const double dx1 = r.nextDouble(), dx2 = r.nextDouble();
    const int32_t dy = r.nextInt(3) - 1;
    const double dz1 = r.nextDouble(), dz2 = r.nextDouble();
    mob.base.pos = mob.base.prevPos = {p.x + (dx1 - dx2) * 4, static_cast<double>(p.y + dy), p.z + (dz1 - dz2) * 4};
    mob.yaw = mob.prevYaw = mob.bodyYaw = mob.prevBodyYaw = r.nextFloat() * 360.0f;
    mob.pitch = 0;
}

Vec3 aroundCentre(BlockPos p, GameRandom& r) {
    const float fx = r.nextFloat(), fy = r.nextFloat(), fz = r.nextFloat();
    return {p.x + 0.5 + (fx - 0.5) * 2, p.y + 0.5 + (fy - 0.5) * 2, p.z + 0.5 + (fz - 0.5) * 2};
}

void spawnPuffs(World& world, BlockPos p, const MobBase& mob) {
    GameRandom& r = world.random;
    for (int i = 0; i < kSpawnParticles; ++i) spawnSpawnerParticles(world, aroundCentre(p, r), r);
    const double w = mob.base.width, h = mob.base.height;
    for (int i = 0; i < kSpawnParticles; ++i) {
        const double vx = r.nextGaussian() * 0.02, vy = r.nextGaussian() * 0.02, vz = r.nextGaussian() * 0.02;
        const float f1 = r.nextFloat(), f2 = r.nextFloat(), f3 = r.nextFloat();
        const Vec3 at{mob.base.pos.x + 2 * w * f1 - w - vx * 10, mob.base.pos.y + h * f2 - vy * 10,
                      mob.base.pos.z + 2 * w * f3 - w - vz * 10};
        appendParticle(world.entities, initExplosionParticle(at, {vx, vy, vz}, r));
    }
}

// Up to four mobs of the spawner's kind around it, unless six are there already.
void spawnAround(World& world, BlockPos p, SpawnerTile& s, MobKind kind) {
    for (int attempt = 0; attempt < kSpawnerAttempts; ++attempt) {
        MobHandle mob = createMob(kind, {}, world.random);
        if (mobsOfKindAround(world, kind, p) >= kSpawnerCrowd) {
            s.delay = rollDelay(world);
            return;
        }
        placeSpawnedMob(*mob, world, p);
        if (!mobKindInfo(kind).canSpawnHere(*mob, world, worldSeedOf(world), world.random)) continue;
        mob->base.entityId = world.entities.takeEntityId();
        const MobBase& placed = *mob;
        world.entities.mobs.push_back({std::move(mob)});
        spawnPuffs(world, p, placed);
        s.delay = rollDelay(world);
    }
}

std::string_view mobNameOf(const SpawnerTile& s) {
    return {reinterpret_cast<const char*>(s.mobName.data()), std::min<size_t>(s.mobNameLength, kSpawnerMobNameBytes)};
}

void runSpawner(World& world, BlockPos p, SpawnerTile& s) {
    s.previousSpin = s.spin;
    if (!playerNear(world, {p.x + 0.5, p.y + 0.5, p.z + 0.5})) return;
    GameRandom& r = world.random;
    const float fx = r.nextFloat(), fy = r.nextFloat(), fz = r.nextFloat();
    spawnSpawnerParticles(world, {p.x + double{fx}, p.y + double{fy}, p.z + double{fz}}, r);
    s.spin += kSpawnerSpin / (s.delay + double{kSpawnerDelayBase});
    while (s.spin > 360) {
        s.spin -= 360;
        s.previousSpin -= 360;
    }
    if (s.delay == kSpawnerRollDelay) s.delay = rollDelay(world);
    if (s.delay > 0) {
        --s.delay;
        return;
    }
    if (std::optional<MobKind> kind = findMobKind(mobNameOf(s))) spawnAround(world, p, s, *kind);
}

} // namespace

Result<void> tickFurnaces(World& world) {
    world.furnaceScratch.clear();
    for (auto& [pos, furnace] : world.furnaceTiles) {
        switch (staleness(world, pos, {block::kFurnace, block::kBurningFurnace})) {
        case Staleness::Unloaded: continue;
        case Staleness::Stale: world.furnaceScratch.push_back(pos); continue;
        case Staleness::Current: break;
        }
        if (runFurnace(furnace)) world.furnaceScratch.push_back(pos);
    }
    for (BlockPos p : world.furnaceScratch) {
        if (auto r = showFurnace(world, p); !r) return r;
    }
    world.furnaceScratch.clear();
    return kOk;
}

Result<void> tickSpawners(World& world) {
    world.spawnerScratch.clear();
    for (const auto& [pos, spawner] : world.spawnerTiles) {
        if (staleness(world, pos, {block::kMobSpawner}) == Staleness::Stale) world.spawnerScratch.push_back(pos);
    }
    for (BlockPos p : world.spawnerScratch) world.spawnerTiles.erase(p);
    world.spawnerScratch.clear();
    for (auto& [pos, spawner] : world.spawnerTiles) {
        if (staleness(world, pos, {block::kMobSpawner}) == Staleness::Current) runSpawner(world, pos, spawner);
    }
    return kOk;
}

Result<void> tickTileEntities(World& world) {
    if (auto r = tickFurnaces(world); !r) return r;
    dropStaleRecords(world);
    if (auto r = advancePistons(world); !r) return r;
    if (auto r = tickSpawners(world); !r) return r;
    pushByPistons(world);
    return kOk;
}

} // namespace quarrow
