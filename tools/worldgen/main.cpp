// quarrow-worldgen: generates and lights a square of chunks around a point
// for a seed, headless, and prints how fast, stage by stage.
//
//   quarrow-worldgen --seed N --radius R [--x X --z Z] [--nether] [--world DIR]
//
// X and Z are block coordinates (default 0); the square holds (2R + 1)^2
// chunks around the chunk that contains them. With --world the square of
// both dimensions is also kept in the world folder DIR (level file and
// region files); a later run on the same folder loads what is stored there
// instead of generating it, and uses the folder's seed.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "cli_args.h"
#include "core/entity/chunk_entities.h"
#include "core/error.h"
#include "core/gen/caves.h"
#include "core/gen/nether.h"
#include "core/gen/overworld_population.h"
#include "core/gen/overworld_terrain.h"
#include "core/gen/terrain_generator.h"
#include "core/log.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/world/light.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {
namespace {

struct Options {
    uint64_t seed = 0;
    int32_t radius = 10;
    int32_t x = 0;
    int32_t z = 0;
    bool nether = false;
    std::string world; // a world folder to load from and save to
};

constexpr int32_t kMaxRadius = 200; // 160801 chunks: beyond that memory, not speed, is measured


// Every option takes one value; a missing or bad value or an unknown option fails.
Result<Options> parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        if (name == "--nether") {
            o.nether = true;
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
        } else if (name == "--x" && v >= INT32_MIN && v <= INT32_MAX) {
            o.x = static_cast<int32_t>(v);
        } else if (name == "--z" && v >= INT32_MIN && v <= INT32_MAX) {
            o.z = static_cast<int32_t>(v);
        } else {
            return std::unexpected(Error::UnknownArgument);
        }
    }
    return o;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds spent in each stage over the whole square.
struct StageTimes {
    double noise = 0;   // climate and the density field
    double surface = 0; // top and filler layers, bedrock
    double caves = 0;
    double light = 0; // height map, initial sky light and the relight
    double population = 0;
};

template <typename F>
void timed(double& total, F&& f) {
    auto start = Clock::now();
    f();
    total += msSince(start);
}

// Runs the provider's generation steps one by one into a world, timing each,
// for the square and the ring of neighbours it needs, then populates the
// square in the provider's order (x outer, z inner) and relights it.
Result<StageTimes> timeStages(TerrainGenerator& g, int32_t ccx, int32_t ccz, int32_t radius) {
    StageTimes t;
    World world;
    world.overworld = !g.nether();
    for (int32_t cx = ccx - radius - 1; cx <= ccx + radius + 1; ++cx) {
        for (int32_t cz = ccz - radius - 1; cz <= ccz + radius + 1; ++cz) {
            auto made = getOrCreateChunk(world, cx, cz);
            if (!made) return std::unexpected(made.error());
            Chunk& c = **made;
            ClimateGrid climate;
            if (g.nether()) {
                timed(t.noise, [&] { shapeNetherTerrain(g, c); });
                timed(t.surface, [&] { paintNetherSurface(g, c); });
            } else {
                timed(t.noise, [&] {
                    storeChunkClimate(g, c, climate);
                    shapeOverworldTerrain(g, c, climate);
                });
                timed(t.surface, [&] { paintOverworldSurface(g, c, climate); });
            }
            CaveKind kind = g.nether() ? CaveKind::Nether : CaveKind::Overworld;
            timed(t.caves, [&] { generateCaves(kind, c, cx, cz, static_cast<int64_t>(g.seed)); });
            timed(t.light, [&] {
                recomputeHeightMap(c);
                setInitialSkyLight(c);
            });
        }
    }
    for (int32_t cx = ccx - radius; cx <= ccx + radius; ++cx) {
        for (int32_t cz = ccz - radius; cz <= ccz + radius; ++cz) {
            Result<void> populated;
            timed(t.population, [&] {
                populated = g.nether() ? populateNether(g, world, cx, cz) : populateChunk(g, world, cx, cz);
            });
            if (!populated) return std::unexpected(populated.error());
            Result<void> lit;
            timed(t.light, [&] { lit = relightChunk(world, cx, cz); });
            if (!lit) return std::unexpected(lit.error());
        }
    }
    return t;
}

struct ProvideFigures {
    double ms = 0;
    size_t provided = 0;
    size_t held = 0; // chunks made present, the ring of neighbours included
};

// The square as a game would ask for it: provideChunk until each is complete.
Result<ProvideFigures> provideSquare(TerrainGenerator& g, int32_t ccx, int32_t ccz, int32_t radius) {
    World world;
    ProvideFigures f;
    auto start = Clock::now();
    for (int32_t cx = ccx - radius; cx <= ccx + radius; ++cx) {
        for (int32_t cz = ccz - radius; cz <= ccz + radius; ++cz) {
            if (auto r = provideChunkFully(world, g, cx, cz); !r) return std::unexpected(r.error());
            ++f.provided;
        }
    }
    f.ms = msSince(start);
    f.held = world.chunks.size();
    return f;
}

struct FolderFigures {
    double ms = 0;
    size_t held = 0;
    size_t written = 0; // records written: generated chunks and those holding tile entities
};

// One dimension's square through a file-backed world: the provider loads
// stored chunks and generates the rest; then every chunk that needs it is saved.
Result<FolderFigures> keepDimension(WorldDir& dir, uint64_t seed, bool nether, int32_t ccx, int32_t ccz,
                                    int32_t radius) {
    if (auto r = switchRegionDir(dir, nether); !r) return std::unexpected(r.error());
    auto made = initTerrainGenerator(nether ? Dimension::Nether : Dimension::Overworld, seed);
    if (!made) return std::unexpected(made.error());
    TerrainGenerator g = std::move(*made);
    World world;
    resetWorld(world);
    installEntityStoreHook(world);
    world.overworld = !nether;
    world.worldDir = &dir;
    world.fileBacked = true;
    FolderFigures f;
    auto start = Clock::now();
    for (int32_t cx = ccx - radius; cx <= ccx + radius; ++cx) {
        for (int32_t cz = ccz - radius; cz <= ccz + radius; ++cz) {
            if (auto r = provideChunkFully(world, g, cx, cz); !r) return std::unexpected(r.error());
        }
    }
    EntitySaveRun run(world);
    for (const auto& [key, chunk] : world.chunks) {
        auto saved = saveChunk(world, chunk->cx, chunk->cz);
        if (!saved) return std::unexpected(saved.error());
        if (*saved) ++f.written;
    }
    f.ms = msSince(start);
    f.held = world.chunks.size();
    return f;
}

Result<void> keepWorldFolder(const Options& o, int32_t ccx, int32_t ccz) {
    auto opened = openWorldDir(std::filesystem::path(o.world));
    if (!opened) return std::unexpected(opened.error());
    WorldDir dir = std::move(*opened);
    auto level = openLevel(dir);
    if (!level) return std::unexpected(level.error());
    LevelInfo info = level->value_or(LevelInfo{});
    if (!level->has_value()) {
        info.worldSeed = static_cast<int64_t>(o.seed);
        info.levelName = std::filesystem::path(o.world).filename().string();
    }
    const auto seed = static_cast<uint64_t>(info.worldSeed);
    for (bool nether : {false, true}) {
        auto f = keepDimension(dir, seed, nether, ccx, ccz, o.radius);
        if (!f) return std::unexpected(f.error());
        std::printf("%s of %s (seed %llu): %zu chunks held, %zu records written, %.2f ms\n",
                    nether ? "nether" : "overworld", o.world.c_str(), static_cast<unsigned long long>(seed), f->held,
                    f->written, f->ms);
    }
    if (auto r = saveLevelDat(dir, info); !r) return r;
    closeRegionFiles(dir);
    return kOk;
}

int run(const Options& o) {
    int32_t ccx = o.x >> 4, ccz = o.z >> 4;
    auto start = Clock::now();
    auto made = initTerrainGenerator(o.nether ? Dimension::Nether : Dimension::Overworld, o.seed);
    if (!made) {
        logError(errorName(made.error()));
        return 1;
    }
    TerrainGenerator g = std::move(*made);
    double initMs = msSince(start);

    auto stages = timeStages(g, ccx, ccz, o.radius);
    auto figures = stages ? provideSquare(g, ccx, ccz, o.radius) : Result<ProvideFigures>{};
    if (!stages || !figures) {
        Error e = !stages ? stages.error() : figures.error();
        logError(errorName(e));
        return 1;
    }
    size_t side = static_cast<size_t>(o.radius) * 2 + 1;
    size_t square = side * side;
    size_t generated = (side + 2) * (side + 2);
    std::printf("%s seed %llu, %zu chunks around chunk (%d, %d); generator built in %.2f ms\n",
                o.nether ? "nether" : "overworld", static_cast<unsigned long long>(o.seed), square, ccx, ccz, initMs);
    std::printf("%-8s %10s %12s   (%zu chunks generated, %zu relit)\n", "stage", "total ms", "ms/chunk", generated,
                square);
    const std::pair<const char*, double> rows[] = {{"noise", stages->noise},
                                                   {"surface", stages->surface},
                                                   {"caves", stages->caves}};
    double perChunk = 0;
    for (auto [name, ms] : rows) {
        std::printf("%-8s %10.2f %12.4f\n", name, ms, ms / static_cast<double>(generated));
        perChunk += ms / static_cast<double>(generated);
    }
    std::printf("%-8s %10.2f %12.4f\n", "populate", stages->population,
                stages->population / static_cast<double>(square));
    perChunk += stages->population / static_cast<double>(square);
    std::printf("%-8s %10.2f %12.4f\n", "light", stages->light, stages->light / static_cast<double>(square));
    perChunk += stages->light / static_cast<double>(square);
    std::printf("%-8s %10s %12.4f\n", "sum", "", perChunk);
    std::printf("provided %zu chunks (%zu held) in %.2f ms: %.1f chunks/s, %.4f ms per provided chunk\n",
                figures->provided, figures->held, figures->ms,
                static_cast<double>(figures->provided) * 1000.0 / figures->ms,
                figures->ms / static_cast<double>(figures->provided));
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
        std::fprintf(stderr, "usage: quarrow-worldgen --seed N --radius R [--x X --z Z] [--nether] [--world DIR]\n");
        return 1;
    }
    return quarrow::run(*options);
}
