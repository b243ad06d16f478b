// quarrow-worldgen: generates and lights a square of chunks around a point
// for a seed through the chunk provider, headless, and prints how fast,
// stage by stage.
//
//   quarrow-worldgen --seed N --radius R [--x X --z Z] [--nether] [--world DIR]
//
// X and Z are block coordinates (default 0); the square holds (2R + 1)^2
// chunks around the chunk that contains them. With --world the square of
// both dimensions is also kept in the world folder DIR (level file and
// region files); a later run on the same folder loads what is stored there
// instead of generating it, and uses the folder's seed.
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

#include "cli_args.h"
#include "core/entity/chunk_entities.h"
#include "core/error.h"
#include "core/gen/generation_stages.h"
#include "core/gen/terrain_generator.h"
#include "core/log.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {
namespace {

struct Options {
    uint64_t seed = 0;
    int32_t radius = 10;
    int32_t x = 0;
    int32_t z = 0;
    Dimension dimension = Dimension::Overworld;
    std::string world; // a world folder to load from and save to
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
    size_t held = 0; // chunks made present, the ring of neighbours included
};

// The square as a game would ask for it: provideChunk until each is complete,
// x outer, z inner. The watch, when given, times the provider's stages.
Result<ProvideFigures> provideSquare(TerrainGenerator& g, int32_t ccx, int32_t ccz, int32_t radius,
                                     StageWatch* watch) {
    World world;
    world.dimension = g.dimension;
    ProvideFigures f;
    auto start = Clock::now();
    for (int32_t cx = ccx - radius; cx <= ccx + radius; ++cx) {
        for (int32_t cz = ccz - radius; cz <= ccz + radius; ++cz) {
            if (auto r = provideChunkFully(world, g, cx, cz, watch); !r) return std::unexpected(r.error());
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
Result<FolderFigures> keepDimension(WorldDir& dir, uint64_t seed, Dimension dimension, int32_t ccx, int32_t ccz,
                                    int32_t radius) {
    if (auto r = switchRegionDir(dir, dimension); !r) return std::unexpected(r.error());
    TerrainGenerator g = initTerrainGenerator(dimension, seed);
    World world;
    resetWorld(world);
    installEntityStoreHook(world);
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
    for (Dimension dimension : {Dimension::Overworld, Dimension::Nether}) {
        auto f = keepDimension(dir, seed, dimension, ccx, ccz, o.radius);
        if (!f) return std::unexpected(f.error());
        std::printf("%s of %s (seed %llu): %zu chunks held, %zu records written, %.2f ms\n",
                    dimensionName(dimension), o.world.c_str(), static_cast<unsigned long long>(seed), f->held,
                    f->written, f->ms);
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
    auto timed = provideSquare(g, ccx, ccz, o.radius, &clock);
    auto figures = timed ? provideSquare(g, ccx, ccz, o.radius, nullptr) : Result<ProvideFigures>{};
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
    double perChunk = 0;
    for (const Row& row : rows) {
        const double each = row.chunks == 0 ? 0 : row.ms / static_cast<double>(row.chunks);
        std::printf("%-8s %10.2f %12.4f\n", row.name, row.ms, each);
        perChunk += each;
    }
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
