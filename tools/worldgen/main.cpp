// quarrow-worldgen: generates and lights a square of chunks around a point
// for a seed through the chunk provider, headless, and prints how fast,
// stage by stage.
//
//   quarrow-worldgen --seed N --radius R [--x X --z Z] [--nether] [--threads T] [--world DIR]
//
// X and Z are block coordinates (default 0); the square holds (2R + 1)^2
// chunks around the chunk that contains them, all inside the world's limit
// (world_limits.h), or the tool refuses the options. With --threads the square is
// provided once more with T workers generating terrain ahead, and the tool
// prints how much faster that is and whether the world came out the same.
// With --world the square of both dimensions is also kept in the world
// folder DIR (level file and region files); a later run on the same folder
// loads what is stored there instead of generating it, and uses the
// folder's seed.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cli_args.h"
#include "core/entity/chunk_entities.h"
#include "core/error.h"
#include "core/gen/generation_stages.h"
#include "core/gen/terrain_generator.h"
#include "core/gen/terrain_pool.h"
#include "core/log.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"
#include "core/world/world_limits.h"
#include "tool_world_folder.h"

namespace quarrow {
namespace {

struct Options {
    uint64_t seed = 0;
    int32_t radius = 10;
    int32_t x = 0;
    int32_t z = 0;
    Dimension dimension = Dimension::Overworld;
    size_t threads = 0; // terrain workers for the pooled run; 0 for none
    std::string world;  // a world folder to load from and save to
};

constexpr int32_t kMaxRadius = 200; // 160801 chunks: beyond that memory, not speed, is measured

// Every option takes one value; a missing or bad value or an unknown option fails.
Result<Options> parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        if (name == "--nether") {
            o.dimension = Dimension::Nether;
            continue;
        }
        if (i + 1 >= argc) return std::unexpected(Error::UnknownArgument);
        if (name == "--world") {
            o.world = argv[++i];
            if (o.world.empty()) return std::unexpected(Error::UnknownArgument);
            continue;
        }
        int64_t v = 0;
        if (!parseInt(argv[++i], v)) return std::unexpected(Error::UnknownArgument);
        if (name == "--seed") {
            o.seed = static_cast<uint64_t>(v);
        } else if (name == "--radius" && v >= 0 && v <= kMaxRadius) {
            o.radius = static_cast<int32_t>(v);
        } else if (name == "--x" && std::abs(v) <= kWorldCoordinateLimit) {
            o.x = static_cast<int32_t>(v);
        } else if (name == "--z" && std::abs(v) <= kWorldCoordinateLimit) {
            o.z = static_cast<int32_t>(v);
        } else if (name == "--threads" && v >= 1 && v <= static_cast<int64_t>(kMaxTerrainThreads)) {
            o.threads = static_cast<size_t>(v);
        } else {
            return std::unexpected(Error::UnknownArgument);
        }
    }
    // The whole square lies inside the world: no chunk of it is refused.
    auto inside = [&](int32_t block) { return std::abs(block >> 4) + o.radius <= kWorldChunkLimit; };
    if (!inside(o.x) || !inside(o.z)) return std::unexpected(Error::OutsideWorld);
    return o;
}

const char* dimensionName(Dimension dimension) {
    switch (dimension) {
    case Dimension::Overworld: return "overworld";
    case Dimension::Nether: return "nether";
    }
    return "";
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds spent in each generation stage and how often it ran.
class StageClock final : public StageWatch {
public:
    void stageBegins(GenerationStage) override { began = Clock::now(); }
    void stageEnds(GenerationStage stage) override {
        ms[index(stage)] += msSince(began);
        ++runs[index(stage)];
    }
    double msOf(GenerationStage stage) const { return ms[index(stage)]; }
    size_t runsOf(GenerationStage stage) const { return runs[index(stage)]; }

private:
    static size_t index(GenerationStage stage) { return static_cast<size_t>(stage); }
    std::array<double, kGenerationStageCount> ms{};
    std::array<size_t, kGenerationStageCount> runs{};
    Clock::time_point began;
};

struct ProvideFigures {
    double ms = 0;
    size_t provided = 0;
    size_t held = 0;   // chunks made present, the ring of neighbours included
    uint64_t hash = 0; // of everything the square left in the world
};

// FNV-1a over the world a square left: every chunk's arrays in key order,
// then the tile entities and scheduled ticks. Equal hashes for one seed
// show that a change kept the world bit for bit.
class WorldHash {
public:
    void bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    }
    template <typename T> void value(const T& v) { bytes(&v, sizeof v); }
    uint64_t h = 0xCBF29CE484222325ull;
};

template <typename Tile, typename Each> void hashTiles(WorldHash& hash, const TileMap<Tile>& tiles, Each&& each) {
    std::vector<BlockPos> positions;
    for (const auto& [pos, tile] : tiles) positions.push_back(pos);
    std::sort(positions.begin(), positions.end(),
              [](BlockPos a, BlockPos b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
    hash.value(positions.size());
    for (BlockPos p : positions) {
        hash.value(p);
        each(tiles.at(p));
    }
}

uint64_t worldHash(const World& world) {
    WorldHash hash;
    std::vector<ChunkKey> keys;
    for (const auto& [key, chunk] : world.chunks) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    for (ChunkKey key : keys) {
        const Chunk& c = *world.chunks.at(key);
        hash.value(key);
        hash.bytes(c.blocks.data(), c.blocks.size());
        hash.bytes(c.metadata.data(), c.metadata.size());
        hash.bytes(c.skyLight.data(), c.skyLight.size());
        hash.bytes(c.blockLight.data(), c.blockLight.size());
        hash.bytes(c.heightMap.data(), c.heightMap.size());
        hash.bytes(c.temperature.data(), sizeof c.temperature);
        hash.bytes(c.humidity.data(), sizeof c.humidity);
    }
    auto stack = [&](const ItemStack& s) {
        hash.value(s.id);
        hash.value(s.isItem);
        hash.value(s.damage);
        hash.value(s.count);
        hash.value(s.present);
    };
    hashTiles(hash, world.chestTiles, [&](const ChestTile& t) {
        for (const ItemStack& s : t.slots) stack(s);
    });
    hashTiles(hash, world.spawnerTiles, [&](const SpawnerTile& t) { hash.bytes(t.mobName.data(), t.mobNameLength); });
    hash.value(world.scheduledTicks.size());
    for (const ScheduledTick& t : world.scheduledTicks) {
        hash.value(t.dueTick);
        hash.value(t.pos);
        hash.value(t.blockId);
    }
    return hash.h;
}

// The square as a game would ask for it: provideChunk until each is complete,
// x outer, z inner. The watch, when given, times the provider's stages. With
// a pool, the chunks the provider will make present are asked for ahead, in
// the order it makes them, as far as the pool takes requests.
Result<ProvideFigures> provideSquare(TerrainGenerator& g, int32_t ccx, int32_t ccz, int32_t radius, StageWatch* watch,
                                     TerrainPool* pool) {
    World world;
    world.dimension = g.dimension;
    std::vector<std::pair<int32_t, int32_t>> square;
    for (int32_t cx = ccx - radius; cx <= ccx + radius; ++cx) {
        for (int32_t cz = ccz - radius; cz <= ccz + radius; ++cz) square.emplace_back(cx, cz);
    }
    const auto ahead = pool != nullptr ? chunksMadePresent(square) : std::vector<std::pair<int32_t, int32_t>>{};
    size_t asked = 0;
    ProvideFigures f;
    auto start = Clock::now();
    for (auto [cx, cz] : square) {
        while (asked < ahead.size() && pool->request(ahead[asked].first, ahead[asked].second)) ++asked;
        if (auto r = provideChunkFully(world, g, cx, cz, watch, pool); !r) return std::unexpected(r.error());
        ++f.provided;
    }
    f.ms = msSince(start);
    f.held = world.chunks.size();
    f.hash = worldHash(world);
    return f;
}

struct FolderFigures {
    double ms = 0;
    size_t held = 0;
    size_t written = 0; // records written: generated chunks and those holding tile entities
    double saveMs = 0;  // the save alone, records written
};

// One dimension's square through a file-backed world: the provider loads
// stored chunks and generates the rest; then every chunk that needs it is saved.
Result<FolderFigures> keepDimension(WorldDir& dir, uint64_t seed, Dimension dimension, int32_t ccx, int32_t ccz,
                                    int32_t radius) {
    if (auto r = switchRegionDir(dir, dimension); !r) return std::unexpected(r.error());
    TerrainGenerator g = initTerrainGenerator(dimension, seed);
    World world;
    resetWorldForPlay(world);
    world.dimension = dimension;
    world.worldDir = &dir;
    world.fileBacked = true;
    FolderFigures f;
    auto start = Clock::now();
    for (int32_t cx = ccx - radius; cx <= ccx + radius; ++cx) {
        for (int32_t cz = ccz - radius; cz <= ccz + radius; ++cz) {
            if (auto r = provideChunkFully(world, g, cx, cz); !r) return std::unexpected(r.error());
        }
    }
    const auto saveStart = Clock::now();
    if (auto r = saveAllChunks(world, &f.written); !r) return std::unexpected(r.error());
    f.saveMs = msSince(saveStart);
    f.ms = msSince(start);
    f.held = world.chunks.size();
    return f;
}

Result<void> keepWorldFolder(const Options& o, int32_t ccx, int32_t ccz) {
    auto folder = openToolWorldFolder(o.world, o.seed);
    if (!folder) return std::unexpected(folder.error());
    WorldDir& dir = folder->dir;
    LevelInfo& info = folder->info;
    const auto seed = static_cast<uint64_t>(info.worldSeed);
    for (Dimension dimension : {Dimension::Overworld, Dimension::Nether}) {
        auto f = keepDimension(dir, seed, dimension, ccx, ccz, o.radius);
        if (!f) return std::unexpected(f.error());
        std::printf("%s of %s (seed %llu): %zu chunks held, %zu records written, %.2f ms; save %.2f ms "
                    "(%.4f ms per record, %zu packing threads)\n",
                    dimensionName(dimension), o.world.c_str(), static_cast<unsigned long long>(seed), f->held,
                    f->written, f->ms, f->saveMs, f->written == 0 ? 0.0 : f->saveMs / static_cast<double>(f->written),
                    saveThreads());
    }
    if (auto r = saveLevelDat(dir, info); !r) return r;
    closeRegionFiles(dir);
    return kOk;
}

int run(const Options& o) {
    int32_t ccx = o.x >> 4, ccz = o.z >> 4;
    auto start = Clock::now();
    TerrainGenerator g = initTerrainGenerator(o.dimension, o.seed);
    double initMs = msSince(start);

    StageClock clock;
    auto timed = provideSquare(g, ccx, ccz, o.radius, &clock, nullptr);
    auto figures = timed ? provideSquare(g, ccx, ccz, o.radius, nullptr, nullptr) : Result<ProvideFigures>{};
    if (!timed || !figures) {
        Error e = !timed ? timed.error() : figures.error();
        logError(errorName(e));
        return 1;
    }
    size_t generated = clock.runsOf(GenerationStage::Noise);
    size_t relit = clock.runsOf(GenerationStage::Relight);
    std::printf("%s seed %llu, %zu chunks around chunk (%d, %d); generator built in %.2f ms\n",
                dimensionName(o.dimension), static_cast<unsigned long long>(o.seed), figures->provided, ccx, ccz,
                initMs);
    std::printf("%-8s %10s %12s   (%zu chunks generated, %zu relit)\n", "stage", "total ms", "ms/chunk", generated,
                relit);
    // Terrain per chunk generated; population and light (first sky light and relight) per chunk relit.
    struct Row {
        const char* name;
        double ms;
        size_t chunks;
    };
    const Row rows[] = {
        {"noise", clock.msOf(GenerationStage::Noise), generated},
        {"surface", clock.msOf(GenerationStage::Surface), generated},
        {"caves", clock.msOf(GenerationStage::Caves), generated},
        {"populate", clock.msOf(GenerationStage::Population), relit},
        {"light", clock.msOf(GenerationStage::Light) + clock.msOf(GenerationStage::Relight), relit},
    };
    double perChunk = 0, withoutPopulation = 0;
    for (const Row& row : rows) {
        const double each = row.chunks == 0 ? 0 : row.ms / static_cast<double>(row.chunks);
        std::printf("%-8s %10.2f %12.4f\n", row.name, row.ms, each);
        perChunk += each;
        if (std::string_view(row.name) != "populate") withoutPopulation += each;
    }
    std::printf("%-8s %10s %12.4f   (terrain, caves and light: %.4f)\n", "sum", "", perChunk, withoutPopulation);
    std::printf("provided %zu chunks (%zu held) in %.2f ms: %.1f chunks/s, %.4f ms per provided chunk\n",
                figures->provided, figures->held, figures->ms,
                static_cast<double>(figures->provided) * 1000.0 / figures->ms,
                figures->ms / static_cast<double>(figures->provided));
    std::printf("world hash %016llx\n", static_cast<unsigned long long>(figures->hash));
    if (o.threads > 0) {
        auto pooled = [&] {
            TerrainPool pool(g, o.threads);
            return provideSquare(g, ccx, ccz, o.radius, nullptr, &pool);
        }();
        if (!pooled) {
            logError(errorName(pooled.error()));
            return 1;
        }
        std::printf("with %zu terrain threads: %.2f ms: %.1f chunks/s, %.4f ms per provided chunk, %.2f times one "
                    "thread; world hash %016llx (%s)\n",
                    o.threads, pooled->ms, static_cast<double>(pooled->provided) * 1000.0 / pooled->ms,
                    pooled->ms / static_cast<double>(pooled->provided), figures->ms / pooled->ms,
                    static_cast<unsigned long long>(pooled->hash),
                    pooled->hash == figures->hash ? "same" : "DIFFERENT");
        if (pooled->hash != figures->hash) return 1;
    }
    if (!o.world.empty()) {
        if (auto kept = keepWorldFolder(o, ccx, ccz); !kept) {
            logError(errorName(kept.error()));
            return 1;
        }
    }
    return 0;
}

} // namespace
} // namespace quarrow

int main(int argc, char** argv) {
    auto options = quarrow::parseOptions(argc, argv);
    if (!options) {
        quarrow::logError(quarrow::errorName(options.error()));
        std::fprintf(
            stderr,
            "usage: quarrow-worldgen --seed N --radius R [--x X --z Z] [--nether] [--threads T] [--world DIR]\n");
        return 1;
    }
    return quarrow::run(*options);
}
