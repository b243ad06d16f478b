// Relighting a chunk of generated-looking terrain, and the rate of block
// changes through the set-block road.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// Rolling hills around sea level with a lake, caves and a few trees: the
// mix of open sky, water, overhangs and emitters a generated chunk has.
void buildTerrain(World& world, int radius) {
    for (int cx = -radius; cx <= radius; ++cx) {
        for (int cz = -radius; cz <= radius; ++cz) {
            Chunk* chunk = &getOrCreateChunk(world, cx, cz);
            for (int x = 0; x < 16; ++x) {
                for (int z = 0; z < 16; ++z) {
                    const int wx = cx * 16 + x, wz = cz * 16 + z;
                    const int height = 62 + static_cast<int>(6 * std::sin(wx * 0.21) + 5 * std::cos(wz * 0.17));
                    for (int y = 0; y < kWorldHeight; ++y) {
                        uint8_t id = 0;
                        if (y < height - 3) id = block::kStone;
                        else if (y < height - 1) id = block::kDirt;
                        else if (y < height) id = block::kGrass;
                        else if (y < 63) id = block::kStillWater;
                        const bool cave = y > 20 && y < 50 && std::sin(wx * 0.3 + y * 0.2) * std::cos(wz * 0.25) > 0.6;
                        if (cave) id = 0;
                        if (id == 0 && y == height && (wx * 7 + wz * 13) % 41 == 0) id = block::kTorch;
                        if (y >= height + 4 && y <= height + 6 && (wx / 5 + wz / 5) % 4 == 0) id = block::kLeaves;
                        chunk->setBlockId(blockIndex(x, y, z), id);
                    }
                }
            }
        }
    }
    for (int cx = -radius; cx <= radius; ++cx)
        for (int cz = -radius; cz <= radius; ++cz) relightChunk(world, cx, cz);
}

void BM_RelightChunk(benchmark::State& state) {
    World world;
    buildTerrain(world, 1);
    for (auto _ : state) {
        relightChunk(world, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["chunks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RelightChunk)->Unit(benchmark::kMicrosecond);

// Block changes underground: each one writes, records, announces and notifies six neighbours.
void BM_SetBlockAndMetadata(benchmark::State& state) {
    World world;
    buildTerrain(world, 2);
    uint32_t i = 0;
    for (auto _ : state) {
        const BlockPos p{static_cast<int>(i & 15), 5 + static_cast<int>((i >> 4) & 7), static_cast<int>((i >> 7) & 15)};
        auto r = setBlockAndMetadata(world, p, (i >> 11) & 1 ? block::kStone : block::kCobblestone, 0);
        benchmark::DoNotOptimize(r);
        if (world.changedPositions.size() > 4096) world.changedPositions.clear();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["blocks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetBlockAndMetadata);

// A torch placed and removed beside a border, relit seamlessly each time.
void BM_TorchRelightAtBorder(benchmark::State& state) {
    World world;
    buildTerrain(world, 2);
    const BlockPos p{14, 75, 8}; // above the hills
    bool lit = false;
    for (auto _ : state) {
        lit = !lit;
        (void)setBlockAndMetadata(world, p, lit ? block::kTorch : 0, 0);
        relightChangedPositions(world);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TorchRelightAtBorder)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quarrow
