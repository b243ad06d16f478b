// The steps of a new overworld chunk, one at a time, per chunk. The noise
// steps run twice: argument 1 with the wide (AVX-512) sums where the
// processor has them, 0 with the scalar ones, so one run shows the ratio.
#include <benchmark/benchmark.h>

#include "core/gen/caves.h"
#include "core/gen/generation_stages.h"
#include "core/gen/noise.h"
#include "core/gen/overworld_population.h"
#include "core/gen/overworld_terrain.h"
#include "core/gen/terrain_generator.h"
#include "core/gen/wide_forms.h"
#include "core/world/chunk.h"
#include "core/world/light.h"
#include "core/world/world.h"

#include <memory>
#include <vector>

namespace quarrow {
namespace {

TerrainGenerator& generator() {
    static TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, 1);
    return g;
}

// Chunk coordinates walk a 16 x 16 square so that no step sees one chunk only.
struct ChunkWalk {
    int i = 0;
    std::pair<int32_t, int32_t> next() {
        ++i;
        return {(i & 15) - 8, ((i >> 4) & 15) - 8};
    }
};

// Sets the noise form for one benchmark and puts it back afterwards.
struct NoiseForm {
    bool was;
    explicit NoiseForm(const benchmark::State& state) : was(useWideForms(state.range(0) != 0)) {}
    ~NoiseForm() { useWideForms(was); }
};

void BM_ChunkClimate(benchmark::State& state) {
    NoiseForm form(state);
    ChunkWalk walk;
    for (auto _ : state) {
        auto [cx, cz] = walk.next();
        Chunk chunk(cx, cz);
        ClimateGrid climate;
        storeChunkClimate(generator(), chunk, climate);
        benchmark::DoNotOptimize(climate);
    }
}

void BM_ShapeTerrain(benchmark::State& state) {
    NoiseForm form(state);
    ChunkWalk walk;
    ClimateGrid climate;
    Chunk chunk(0, 0);
    storeChunkClimate(generator(), chunk, climate);
    for (auto _ : state) {
        auto [cx, cz] = walk.next();
        chunk.cx = cx;
        chunk.cz = cz;
        shapeOverworldTerrain(generator(), chunk, climate);
        benchmark::ClobberMemory();
    }
}

void BM_PaintSurface(benchmark::State& state) {
    NoiseForm form(state);
    ChunkWalk walk;
    Chunk shaped(0, 0);
    ClimateGrid climate;
    storeChunkClimate(generator(), shaped, climate);
    shapeOverworldTerrain(generator(), shaped, climate);
    for (auto _ : state) {
        state.PauseTiming();
        auto [cx, cz] = walk.next();
        Chunk chunk = shaped;
        chunk.cx = cx;
        chunk.cz = cz;
        state.ResumeTiming();
        paintOverworldSurface(generator(), chunk, climate);
        benchmark::DoNotOptimize(chunk.blocks);
    }
}

void BM_Caves(benchmark::State& state) {
    ChunkWalk walk;
    Chunk painted(0, 0);
    generateOverworldTerrain(generator(), painted);
    for (auto _ : state) {
        state.PauseTiming();
        auto [cx, cz] = walk.next();
        Chunk chunk = painted;
        state.ResumeTiming();
        generateCaves(Dimension::Overworld, chunk, cx, cz, 1);
        benchmark::DoNotOptimize(chunk.blocks);
    }
}

void BM_FirstLight(benchmark::State& state) {
    Chunk chunk(0, 0);
    generateOverworldTerrain(generator(), chunk);
    for (auto _ : state) {
        recomputeHeightMap(chunk);
        setInitialSkyLight(chunk);
        benchmark::ClobberMemory();
    }
}

// Terrain, caves, height map and first sky light of one chunk: the work a
// pool worker does per chunk.
void BM_NewChunk(benchmark::State& state) {
    NoiseForm form(state);
    ChunkWalk walk;
    for (auto _ : state) {
        auto [cx, cz] = walk.next();
        Chunk chunk(cx, cz);
        generateNewChunk(generator(), chunk);
        benchmark::DoNotOptimize(chunk.blocks);
    }
}

// Population of the centre of a generated 3 x 3, and the relight after it:
// the work that stays on the world's thread.
struct Neighbourhood {
    std::vector<std::unique_ptr<Chunk>> chunks;
    explicit Neighbourhood(int32_t cx, int32_t cz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            for (int32_t dz = -1; dz <= 1; ++dz) {
                auto chunk = std::make_unique<Chunk>(cx + dx, cz + dz);
                generateNewChunk(generator(), *chunk);
                chunks.push_back(std::move(chunk));
            }
        }
    }
    void copyInto(World& world) const {
        freeWorldContents(world);
        for (const auto& c : chunks) world.chunks.emplace(chunkKey(c->cx, c->cz), std::make_unique<Chunk>(*c));
    }
};

const std::vector<Neighbourhood>& neighbourhoods() {
    static const std::vector<Neighbourhood> all = [] {
        std::vector<Neighbourhood> v;
        for (int i = 0; i < 16; ++i) v.emplace_back(i * 3 - 24, (i % 4) * 3 - 6);
        return v;
    }();
    return all;
}

// Each iteration: the next area copied into the world untimed, then
// prepare(centre) untimed and step(centre) timed.
template <typename Prepare, typename Step> void onEachArea(benchmark::State& state, Prepare&& prepare, Step&& step) {
    const auto& areas = neighbourhoods();
    World world;
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Neighbourhood& area = areas[i++ % areas.size()];
        area.copyInto(world);
        const Chunk& centre = *area.chunks[4];
        prepare(world, centre);
        state.ResumeTiming();
        step(world, centre);
        benchmark::ClobberMemory();
    }
}

void BM_Populate(benchmark::State& state) {
    onEachArea(
        state, [](World&, const Chunk&) {},
        [](World& world, const Chunk& centre) {
            auto populated = populateChunk(generator(), world, centre.cx, centre.cz);
            benchmark::DoNotOptimize(populated);
        });
}

void BM_RelightPopulated(benchmark::State& state) {
    onEachArea(
        state, [](World& world, const Chunk& centre) { (void)populateChunk(generator(), world, centre.cx, centre.cz); },
        [](World& world, const Chunk& centre) { relightChunk(world, centre.cx, centre.cz); });
}

BENCHMARK(BM_ChunkClimate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeTerrain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintSurface)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Caves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstLight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewChunk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Populate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelightPopulated)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quarrow
