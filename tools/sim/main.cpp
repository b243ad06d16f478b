// quarrow-sim: runs world ticks headless and prints how long each tick and
// each of its steps takes.
//
//   quarrow-sim [--seed S] [--world DIR] [--players P] [--mobs M] [--ticks T] [--tnt N] [--sleep 1]
//
// Without --world a fresh overworld is generated in memory from the seed;
// with it the world folder is opened (its seed and spawn are used, and what
// is stored there is loaded) and saved again at the end. The players and
// the mobs (the 14 kinds in turn) are placed on the ground around the spawn.
// --tnt places a block of N primed TNT on the ground at the spawn, all lit
// at once, and reports the blasts, the tick they went off in and whether
// every block drop they queued became a dropped item.
// --sleep 1 starts at midnight with every player lying in a bed of its own
// where it stands; the tool stands in for the client tick (the sleep timer)
// and for the players, who lie down again when a monster wakes them. It
// reports the tick of the night skip and the monsters that woke sleepers.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli_args.h"
#include "core/blocks/block_update.h"
#include "core/entity/bed_rest.h"
#include "core/entity/chunk_entities.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/tnt_lightning.h"
#include "core/error.h"
#include "core/gen/terrain_generator.h"
#include "core/log.h"
#include "core/player/beds.h"
#include "core/player/player.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/tick/world_tick.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"
#include "core/world/world_limits.h"
#include "tool_world_folder.h"

namespace quarrow {
namespace {

struct Options {
    uint64_t seed = 0;
    std::string world;
    int64_t players = 1;
    int64_t mobs = 100;
    int64_t ticks = 200;
    int64_t tnt = 0;
    bool sleep = false;
};

constexpr int64_t kMaxPlayers = 1000;
constexpr int64_t kMaxMobs = 100000;
constexpr int64_t kMaxTicks = 1000000;
constexpr int64_t kMaxTnt = 100000;
constexpr int32_t kAreaChunks = 4;       // chunks provided around the spawn chunk on each side
constexpr int32_t kPlacementRadius = 48; // blocks around the spawn where entities are placed
constexpr int kPlacementTries = 20;

Result<Options> parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        if (i + 1 >= argc) return std::unexpected(Error::UnknownArgument);
        std::string_view value = argv[++i];
        if (name == "--world") {
            if (value.empty()) return std::unexpected(Error::UnknownArgument);
            o.world = value;
            continue;
        }
        int64_t v = 0;
        if (!parseInt(value, v)) return std::unexpected(Error::UnknownArgument);
        if (name == "--seed") {
            o.seed = static_cast<uint64_t>(v);
        } else if (name == "--players" && v >= 0 && v <= kMaxPlayers) {
            o.players = v;
        } else if (name == "--mobs" && v >= 0 && v <= kMaxMobs) {
            o.mobs = v;
        } else if (name == "--ticks" && v >= 1 && v <= kMaxTicks) {
            o.ticks = v;
        } else if (name == "--tnt" && v >= 0 && v <= kMaxTnt) {
            o.tnt = v;
        } else if (name == "--sleep" && (v == 0 || v == 1)) {
            o.sleep = v == 1;
        } else {
            return std::unexpected(Error::UnknownArgument);
        }
    }
    return o;
}

struct Ground {
    double y = 0;
    bool dry = false; // no liquid above it
};

// One above the highest block that has a collision box, or the spawn height.
Ground groundAt(World& world, int32_t x, int32_t z, int32_t fallback) {
    bool dry = true;
    for (int32_t y = kWorldHeight - 1; y > 0; --y) {
        const uint8_t id = blockIdAt(world, {x, y, z});
        const Material m = blockInfo(id).material;
        if (isLiquidMaterial(m)) dry = false;
        if (id != 0 && isSolidMaterial(m)) return {static_cast<double>(y + 1), dry};
    }
    return {static_cast<double>(fallback), dry};
}

// A few tries for dry ground, so that mobs without a mind to swim do not
// start on the sea floor; the last try stands when all are wet.
Vec3 aroundSpawn(World& world, GameRandom& random) {
    Vec3 at;
    for (int tries = 0; tries < kPlacementTries; ++tries) {
        const int32_t x = clampBlockToWorld(world.spawnX + random.nextInt(2 * kPlacementRadius + 1) - kPlacementRadius);
        const int32_t z = clampBlockToWorld(world.spawnZ + random.nextInt(2 * kPlacementRadius + 1) - kPlacementRadius);
        const Ground g = groundAt(world, x, z, world.spawnY);
        at = {x + 0.5, g.y, z + 0.5};
        if (g.dry) break;
    }
    return at;
}

Result<void> provideArea(World& world, TerrainGenerator& generator) {
    const int32_t cx = world.spawnX >> 4, cz = world.spawnZ >> 4;
    for (int32_t x = cx - kAreaChunks; x <= cx + kAreaChunks; ++x) {
        for (int32_t z = cz - kAreaChunks; z <= cz + kAreaChunks; ++z) {
            if (!chunkInsideWorld(x, z)) continue; // a spawn at the world's edge has no chunks beyond it
            if (auto r = provideChunkFully(world, generator, x, z); !r) return r;
        }
    }
    return kOk;
}

std::vector<std::shared_ptr<PlayerEntity>> placeEntities(World& world, const Options& o, uint64_t seed) {
    GameRandom random(static_cast<int64_t>(seed));
    std::vector<std::shared_ptr<PlayerEntity>> players;
    for (int64_t i = 0; i < o.players; ++i) {
        auto player = newClientPlayer();
        player->base.pos = player->base.prevPos = aroundSpawn(world, random);
        addPlayer(world, player);
        players.push_back(std::move(player));
    }
    for (int64_t i = 0; i < o.mobs; ++i) {
        const auto kind = static_cast<MobKind>(i % static_cast<int64_t>(kMobKindCount));
        MobHandle mob = createMob(kind, aroundSpawn(world, random), random);
        mob->base.entityId = world.entities.takeEntityId();
        world.entities.mobs.push_back({std::move(mob)});
    }
    return players;
}

// The dry column nearest the spawn along a widening square, so that the
// blasts break ground rather than the sea floor; the spawn when none is near.
std::pair<int32_t, int32_t> dryColumnNearSpawn(World& world) {
    for (int32_t r = 0; r <= kPlacementRadius; ++r) {
        for (int32_t dx = -r; dx <= r; ++dx) {
            for (int32_t dz = -r; dz <= r; ++dz) {
                if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
                const int32_t x = clampBlockToWorld(world.spawnX + dx), z = clampBlockToWorld(world.spawnZ + dz);
                if (groundAt(world, x, z, world.spawnY).dry) return {x, z};
            }
        }
    }
    return {world.spawnX, world.spawnZ};
}

// A cube of primed TNT, one to a block, standing on the ground at the spawn.
void placeTnt(World& world, int64_t count) {
    if (count == 0) return;
    const auto side = static_cast<int64_t>(std::ceil(std::cbrt(static_cast<double>(count))));
    const auto [dryX, dryZ] = dryColumnNearSpawn(world);
    // Drawn back from the world's edge, so the whole cube stands inside it.
    const auto edge = static_cast<int32_t>(kWorldCoordinateLimit - side);
    const int32_t x0 = std::min(dryX, edge), z0 = std::min(dryZ, edge);
    const double ground = groundAt(world, x0, z0, world.spawnY).y;
    std::printf("tnt: a block of %lld, %lld on a side, on the ground at %d %.0f %d\n", static_cast<long long>(count),
                static_cast<long long>(side), x0, ground, z0);
    for (int64_t n = 0; n < count; ++n) {
        const Vec3 at{x0 + static_cast<double>(n % side) + 0.5, ground + static_cast<double>(n / (side * side)),
                      z0 + static_cast<double>((n / side) % side) + 0.5};
        PrimedTnt tnt; // with the fuse of a lit block
        tnt.base = newEntityBase(at, kTntSize, kTntSize);
        world.entities.primedTnt.push_back(tnt);
    }
}

// What the blasts did: how many went off and in which ticks, the block
// drops queued and the dropped items the world effects made of them.
struct BlastCount {
    size_t effectsStep = 0;
    uint64_t explosions = 0;
    int64_t firstTick = -1, lastTick = -1;
    uint64_t dropsQueued = 0;
    uint64_t itemsMade = 0;
    size_t itemsBefore = 0;
    uint64_t particles = 0;
};

constexpr int64_t kMidnight = 18000;

// A bed facing +z with its foot at the block; its head.
Result<BlockPos> makeBed(World& world, BlockPos foot) {
    const BlockPos head = foot.offset(0, 0, 1);
    if (auto r = setBlockAndMetadata(world, foot, block::kBed, 0); !r) return std::unexpected(r.error());
    if (auto r = setBlockAndMetadata(world, head, block::kBed, kBedHead | kBedOccupied); !r) {
        return std::unexpected(r.error());
    }
    return head;
}

// Each player gets a bed where it stands.
Result<void> putPlayersToBed(World& world) {
    world.time = kMidnight;
    for (PlayerEntity* player : world.playerEntities) {
        const BlockPos foot{static_cast<int32_t>(std::floor(player->base.pos.x)),
                            static_cast<int32_t>(std::floor(player->base.pos.y)),
                            static_cast<int32_t>(std::floor(player->base.pos.z))};
        auto head = makeBed(world, foot);
        if (!head) return std::unexpected(head.error());
        placeInBed(*player, world, *head);
    }
    return kOk;
}

// What the night did: when it was skipped, how often a monster woke a
// sleeper and how many beds were blown up or broken under one.
struct NightCount {
    int64_t skipTick = -1;
    int64_t timeBefore = 0, timeAfter = 0;
    uint64_t wokenByMonsters = 0;
    uint64_t bedsRebuilt = 0;
    uint64_t respawns = 0;
    size_t sleepStep = 0;
    double sleepStepMs = 0;
};

// Before a tick: players a monster woke lie down again, in a new bed where
// theirs is gone, and players killed in their sleep come back to their beds,
// until the night is skipped.
Result<void> lieDownAgain(World& world, NightCount& night) {
    if (night.skipTick >= 0) return kOk;
    for (PlayerEntity* player : world.playerEntities) {
        bool respawned = false;
        if (player->health <= 0 && player->bedPosition) {
            const BlockPos bed = *player->bedPosition;
            resetPlayerForRespawn(*player, {bed.x + 0.5, bed.y + 1.0, bed.z + 0.5});
            player->bedPosition = bed;
            ++night.respawns;
            respawned = true;
        }
        if (player->sleeping || !player->bedPosition) continue;
        BlockPos head = *player->bedPosition;
        if (blockIdAt(world, head) != block::kBed) {
            auto rebuilt = makeBed(world, head.offset(0, 0, -1));
            if (!rebuilt) return std::unexpected(rebuilt.error());
            ++night.bedsRebuilt;
        } else if (!respawned) {
            ++night.wokenByMonsters;
        }
        placeInBed(*player, world, head);
    }
    return kOk;
}

// After a tick: the client tick's sleep timer, and the jump of the clock.
void afterSleepTick(World& world, NightCount& night, int64_t timeBefore, int64_t tick) {
    for (PlayerEntity* player : world.playerEntities) updateSleepTimer(*player);
    if (night.skipTick < 0 && world.time - timeBefore > 1) {
        night.skipTick = tick;
        night.timeBefore = timeBefore;
        night.timeAfter = world.time;
    }
}

uint64_t pointKey(const PathPoint& p) {
    return static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32 ^
           static_cast<uint64_t>(static_cast<uint32_t>(p.z)) << 8 ^ static_cast<uint64_t>(static_cast<uint32_t>(p.y));
}

// A digest of what the ticks made, to compare two builds: where every mob
// and dropped item is after each tick, their state at the end, the world's
// random draws and the blocks of every chunk held.
class StateDigest {
public:
    void mix(uint64_t v) { value_ = (value_ ^ v) * 0x100000001B3ull; }
    void mix(double v) { mix(std::bit_cast<uint64_t>(v)); }
    void mix(float v) { mix(static_cast<uint64_t>(std::bit_cast<uint32_t>(v))); }
    void mix(int32_t v) { mix(static_cast<uint64_t>(static_cast<uint32_t>(v))); }
    void mix(Vec3 v) {
        mix(v.x);
        mix(v.y);
        mix(v.z);
    }

    void afterTick(const World& world) {
        for (const MobEntry& e : world.entities.mobs) {
            mix(static_cast<uint64_t>(e.mob->base.entityId));
            mix(e.mob->base.pos);
        }
        for (const ItemEntity& item : world.entities.items) mix(item.base.pos);
    }

    void atEnd(const World& world) {
        for (const MobEntry& e : world.entities.mobs) {
            const MobBase& m = *e.mob;
            mix(static_cast<uint64_t>(m.base.entityId));
            mix(m.base.motion);
            mix(m.health);
            mix(m.yaw);
            mix(m.pitch);
            mix(m.fallDistance);
            mix(m.air);
            mix(static_cast<uint64_t>(m.base.onGround) << 1 | static_cast<uint64_t>(m.base.inWater));
            mix(static_cast<uint64_t>(m.path ? m.path->points.size() + 1 : 0));
            if (m.path) {
                mix(m.path->current);
                for (const PathPoint& p : m.path->points) mix(static_cast<uint64_t>(pointKey(p)));
            }
        }
        for (const PlayerEntity* player : world.playerEntities) {
            mix(player->base.pos);
            mix(player->health);
        }
        mix(world.random.state);
        std::vector<ChunkKey> keys;
        for (const auto& [key, chunk] : world.chunks) keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        for (ChunkKey key : keys) {
            const Chunk& c = *world.chunks.at(key);
            for (uint8_t id : c.blocks) mix(static_cast<uint64_t>(id));
            for (uint8_t m : c.metadata) mix(static_cast<uint64_t>(m));
        }
    }

    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 0xCBF29CE484222325ull;
};

double toMs(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const auto index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

StepWatch watchDrops(World& world, BlastCount& count) {
    const auto steps = worldTickSteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].name == "world effects") count.effectsStep = i;
    }
    StepWatch watch;
    watch.before = [&world, &count](size_t step) {
        if (step != count.effectsStep) return;
        count.dropsQueued += world.pendingDrops.size();
        count.itemsBefore = world.entities.items.size();
    };
    watch.after = [&world, &count](size_t step) {
        if (step == count.effectsStep) count.itemsMade += world.entities.items.size() - count.itemsBefore;
    };
    return watch;
}

// A server sends and empties the event lists after each tick and a client
// ages its particles away; neither runs here, so the tick's are counted and
// let go.
void countBlasts(World& world, BlastCount& count, int64_t tick) {
    EntityStore& s = world.entities;
    if (!s.explosionEvents.empty()) {
        if (count.firstTick < 0) count.firstTick = tick;
        count.lastTick = tick;
    }
    count.explosions += s.explosionEvents.size();
    count.particles += s.particles.size();
    s.explosionEvents.clear();
    s.explodedBlockOffsets.clear();
    s.lightningEvents.clear();
    s.pickupEvents.clear();
    s.particles.clear();
}

void printBlasts(const World& world, const Options& o, const BlastCount& c, const std::vector<double>& tickMs) {
    if (o.tnt == 0) return;
    const double blastMs = c.firstTick >= 0 ? tickMs[static_cast<size_t>(c.firstTick)] : 0;
    std::printf("tnt %lld: %llu explosions in ticks %lld..%lld (the first took %.3f ms), %llu particles, "
                "%zu primed left\n",
                static_cast<long long>(o.tnt), static_cast<unsigned long long>(c.explosions),
                static_cast<long long>(c.firstTick + 1), static_cast<long long>(c.lastTick + 1), blastMs,
                static_cast<unsigned long long>(c.particles), world.entities.primedTnt.size());
    std::printf("block drops queued %llu, dropped items made of them %llu, lost %lld, still queued %zu\n",
                static_cast<unsigned long long>(c.dropsQueued), static_cast<unsigned long long>(c.itemsMade),
                static_cast<long long>(c.dropsQueued) - static_cast<long long>(c.itemsMade), world.pendingDrops.size());
}

Result<void> runTicks(World& world, const Options& o) {
    const auto steps = worldTickSteps();
    std::vector<std::chrono::nanoseconds> stepTimes(steps.size());
    std::vector<double> tickMs;
    tickMs.reserve(static_cast<size_t>(o.ticks));
    BlastCount blasts;
    const StepWatch watch = watchDrops(world, blasts);
    NightCount night;
    StateDigest digest;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].name == "sleeping") night.sleepStep = i;
    }
    for (int64_t t = 0; t < o.ticks; ++t) {
        if (o.sleep) {
            if (auto r = lieDownAgain(world, night); !r) return r;
        }
        const int64_t timeBefore = world.time;
        const std::chrono::nanoseconds sleepBefore = stepTimes[night.sleepStep];
        const auto start = std::chrono::steady_clock::now();
        if (auto r = tickWorldTimed(world, stepTimes, watch); !r) return r;
        tickMs.push_back(toMs(std::chrono::steady_clock::now() - start));
        countBlasts(world, blasts, t);
        digest.afterTick(world);
        if (o.sleep) {
            if (night.skipTick < 0) night.sleepStepMs = toMs(stepTimes[night.sleepStep] - sleepBefore);
            afterSleepTick(world, night, timeBefore, t);
        }
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        std::printf("step %-20.*s mean %.5f ms\n", static_cast<int>(steps[i].name.size()), steps[i].name.data(),
                    toMs(stepTimes[i]) / static_cast<double>(o.ticks));
    }
    double sum = 0;
    for (double ms : tickMs) sum += ms;
    std::vector<double> unsortedMs = tickMs;
    std::sort(tickMs.begin(), tickMs.end());
    const EntityStore& s = world.entities;
    size_t inWater = 0;
    for (const MobEntry& e : s.mobs) inWater += e.mob->base.inWater;
    std::printf("at the end: mobs %zu (in water %zu), dropped items %zu\n", s.mobs.size(), inWater, s.items.size());
    digest.atEnd(world);
    std::printf("state digest %016llx\n", static_cast<unsigned long long>(digest.value()));
    printBlasts(world, o, blasts, unsortedMs);
    if (o.sleep) {
        size_t asleep = 0;
        for (const PlayerEntity* player : world.playerEntities) asleep += player->sleeping;
        if (night.skipTick >= 0) {
            std::printf("sleep: the night was skipped in tick %lld, time %lld to %lld (the sleeping step took %.3f ms "
                        "then); monsters woke sleepers %llu times, %llu beds rebuilt, %llu killed sleepers back; %zu "
                        "asleep at the end\n",
                        static_cast<long long>(night.skipTick + 1), static_cast<long long>(night.timeBefore),
                        static_cast<long long>(night.timeAfter), night.sleepStepMs,
                        static_cast<unsigned long long>(night.wokenByMonsters),
                        static_cast<unsigned long long>(night.bedsRebuilt),
                        static_cast<unsigned long long>(night.respawns), asleep);
        } else {
            std::printf("sleep: the night was not skipped; monsters woke sleepers %llu times, %llu beds rebuilt, "
                        "%llu killed sleepers back; %zu asleep at the end\n",
                        static_cast<unsigned long long>(night.wokenByMonsters),
                        static_cast<unsigned long long>(night.bedsRebuilt),
                        static_cast<unsigned long long>(night.respawns), asleep);
        }
    }
    std::printf("ticks %lld, players %lld, mobs %lld: mean %.4f ms, p50 %.4f ms, p99 %.4f ms, max %.4f ms per tick\n",
                static_cast<long long>(o.ticks), static_cast<long long>(o.players), static_cast<long long>(o.mobs),
                sum / static_cast<double>(tickMs.size()), percentile(tickMs, 0.5), percentile(tickMs, 0.99),
                tickMs.back());
    return kOk;
}

// The world keeps its generator: slime chunks come from its seed.
Result<void> simulate(World& world, const Options& o, uint64_t seed) {
    if (auto r = provideArea(world, *world.generator); !r) return r;
    auto players = placeEntities(world, o, seed);
    placeTnt(world, o.tnt);
    if (o.sleep) {
        if (auto r = putPlayersToBed(world); !r) return r;
    }
    return runTicks(world, o);
}

Result<void> saveFolder(World& world, WorldDir& dir, LevelInfo info) {
    if (auto r = saveAllChunks(world); !r) return r;
    info.worldTime = world.time;
    if (auto r = saveLevelDat(dir, info); !r) return r;
    closeRegionFiles(dir);
    return kOk;
}

Result<void> runInFolder(const Options& o) {
    auto folder = openToolWorldFolder(o.world, o.seed);
    if (!folder) return std::unexpected(folder.error());
    WorldDir& dir = folder->dir;
    LevelInfo& info = folder->info;
    if (auto r = switchRegionDir(dir, Dimension::Overworld); !r) return r;
    const auto seed = static_cast<uint64_t>(info.worldSeed);
    World world;
    resetWorldForPlay(world);
    world.generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Overworld, seed));
    world.worldDir = &dir;
    world.fileBacked = true;
    world.time = info.worldTime;
    world.spawnX = info.spawnX;
    world.spawnY = info.spawnY;
    world.spawnZ = info.spawnZ;
    if (auto r = simulate(world, o, seed); !r) return r;
    return saveFolder(world, dir, info);
}

Result<void> runFresh(const Options& o) {
    World world;
    resetWorldForPlay(world);
    world.generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Overworld, o.seed));
    return simulate(world, o, o.seed);
}

} // namespace
} // namespace quarrow

int main(int argc, char** argv) {
    auto options = quarrow::parseOptions(argc, argv);
    if (!options) {
        quarrow::logError(quarrow::errorName(options.error()));
        std::fprintf(
            stderr,
            "usage: quarrow-sim [--seed S] [--world DIR] [--players P] [--mobs M] [--ticks T] [--tnt N] [--sleep 1]\n");
        return 1;
    }
    auto r = options->world.empty() ? quarrow::runFresh(*options) : quarrow::runInFolder(*options);
    if (!r) {
        quarrow::logError(quarrow::errorName(r.error()));
        return 1;
    }
    return 0;
}
