// Chunk lookup: the one-entry cache against the hash map.
#include <benchmark/benchmark.h>

#include "core/world/world.h"

namespace quarrow {
namespace {

void fillWorld(World& w, int radius) {
    for (int x = -radius; x <= radius; ++x)
        for (int z = -radius; z <= radius; ++z) getOrCreateChunk(w, x, z);
}

void BM_BlockIdAtSameChunk(benchmark::State& state) {
    World w;
    fillWorld(w, 10);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(blockIdAt(w, {i & 15, (i >> 4) & 127, (i >> 11) & 15}));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlockIdAtSameChunk);

void BM_BlockIdAtAlternatingChunks(benchmark::State& state) {
    World w;
    fillWorld(w, 10);
    int i = 0;
    for (auto _ : state) {
        // Every access lands in another chunk, so each one goes through the map.
        benchmark::DoNotOptimize(blockIdAt(w, {(i % 21 - 10) * 16, 64, ((i / 21) % 21 - 10) * 16}));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlockIdAtAlternatingChunks);

} // namespace
} // namespace quarrow
