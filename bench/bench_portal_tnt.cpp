// Costs of the two heavy world searches of the block code: looking for an
// existing portal (257 by 257 columns of 128 cells) and a chain of TNT.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/blocks/explosion.h"
#include "core/gen/terrain_generator.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/stream/portal.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// A loaded area of 17 by 17 chunks of solid netherrack below y 64 around the origin.
void fillNether(World& w) {
    for (int cx = -9; cx <= 8; ++cx)
        for (int cz = -9; cz <= 8; ++cz) {
            Chunk* c = &getOrCreateChunk(w, cx, cz);
            for (int x = 0; x < 16; ++x)
                for (int z = 0; z < 16; ++z)
                    for (int y = 0; y < 64; ++y) c->setBlockId(blockIndex(x, y, z), block::kNetherrack);
        }
}

void BM_FindPortal(benchmark::State& state) {
    World w;
    fillNether(w);
    const bool withPortal = state.range(0) != 0;
    if (withPortal) {
        for (int y = 64; y < 67; ++y) getChunk(w, 5, 5)->setBlockId(blockIndex(3, y, 3), block::kPortal);
    }
    for (auto _ : state) {
        auto at = findPortal(w, {0.5, 70, 0.5});
        benchmark::DoNotOptimize(at);
    }
    state.SetLabel(withPortal ? "one portal" : "no portal");
    state.counters["columns/s"] = benchmark::Counter(257.0 * 257.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FindPortal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 100 TNT blocks in a row on stone; the first blast primes its neighbours,
// and every primed block explodes in fuse order until none is left.
void BM_TntChain(benchmark::State& state) {
    int64_t blasts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        World w;
        w.random.setSeed(42);
        for (int cx = -2; cx <= 8; ++cx)
            for (int cz = -2; cz <= 2; ++cz) getOrCreateChunk(w, cx, cz);
        for (int x = -8; x < 120; ++x)
            for (int z = -8; z <= 8; ++z)
                for (int y = 30; y < 40; ++y)
                    getChunk(w, x >> 4, z >> 4)->setBlockId(blockIndexOf({x, y, z}), block::kStone);
        for (int x = 0; x < 100; ++x) getChunk(w, x >> 4, 0)->setBlockId(blockIndexOf({x, 40, 0}), block::kTnt);
        state.ResumeTiming();
        std::vector<PendingTnt> queue{{{0, 40, 0}, 0}};
        getChunk(w, 0, 0)->setBlockId(blockIndexOf({0, 40, 0}), 0);
        while (!queue.empty()) {
            auto next = std::min_element(queue.begin(), queue.end(),
                                         [](const PendingTnt& a, const PendingTnt& b) { return a.fuse < b.fuse; });
            PendingTnt t = *next;
            queue.erase(next);
            w.pendingTnt.clear();
            if (!explode(w, w.playerEntities, {t.pos.x + 0.5, t.pos.y + 0.5, t.pos.z + 0.5}, 4.0f, ExplosionFire::No,
                         w.random)) {
                state.SkipWithError("explosion failed");
                return;
            }
            ++blasts;
            for (PendingTnt p : w.pendingTnt) queue.push_back({p.pos, t.fuse + p.fuse});
            w.pendingDrops.clear();
            w.changedPositions.clear();
            w.entities.particles.clear();
        }
    }
    state.counters["blasts"] = benchmark::Counter(static_cast<double>(blasts), benchmark::Counter::kAvgIterations);
    state.counters["per blast"] =
        benchmark::Counter(static_cast<double>(blasts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TntChain)->Unit(benchmark::kMillisecond)->Iterations(5);

// Arrival in a nether never visited: the whole search area is generated,
// populated and lit before the searches run.
void BM_ArrivalInFreshNether(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        World w;
        w.dimension = Dimension::Nether;
        w.generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Nether, 1234));
        PlayerEntity player;
        player.base.pos = {100.5, 64, -40.5};
        state.ResumeTiming();
        if (!arriveThroughPortal(w, player)) {
            state.SkipWithError("arrival failed");
            return;
        }
        state.counters["chunks"] = static_cast<double>(w.chunks.size());
    }
}
BENCHMARK(BM_ArrivalInFreshNether)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace quarrow
