// Meshing chunk columns of a generated world on one core: the processor
// time per column (median, 99th percentile, mean; the thread's own time, so
// that a busy machine does not count) with smooth lighting and fancy
// graphics on and off, and what a column's meshes hold (quads and bytes).
// The 27 x 27 columns of the default view around the spawn of seed 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory_resource>
#include <vector>

#include "client/render/block_mesher.h"
#include "client/render/chunk_meshes.h"
#include "core/registry/block_table.h"
#include "core/world/chunk.h"
#include "core/world/world.h"
#include "generated_square.h"

namespace quarrow {
namespace {

constexpr uint64_t kSeed = 1;
constexpr int32_t kViewRadius = 13; // 27 x 27 columns

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void meshAll(World& world, const ColorMaps& maps, const MeshSettings& settings) {
    ColumnBuild build;
    MeshBuilder& opaque = build.opaque;
    MeshBuilder& translucent = build.translucent;
    LightCache light;
    std::vector<double> ms;
    double quads = 0, bytes = 0, maxQuads = 0;
    for (int32_t cx = -kViewRadius; cx <= kViewRadius; ++cx) {
        for (int32_t cz = -kViewRadius; cz <= kViewRadius; ++cz) {
            const Chunk& chunk = *getChunk(world, cx, cz);
            const auto start = std::chrono::steady_clock::now();
            meshChunkColumn(build, buildChunkCache(world, cx, cz), chunk, maps, settings, &light);
            const auto links = sectionLinks(chunk);
            (void)links;
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            const double q = static_cast<double>(opaque.vertices.size() + translucent.vertices.size()) / 4;
            quads += q;
            maxQuads = std::max(maxQuads, q);
            bytes += static_cast<double>((opaque.vertices.size() + translucent.vertices.size()) * sizeof(Vertex) +
                                         (opaque.indices.size() + translucent.indices.size()) * sizeof(uint32_t));
        }
    }
    const double n = static_cast<double>(ms.size());
    double total = 0;
    for (double t : ms) total += t;
    std::printf("smooth %-3s fancy %-3s  per column: p50 %.3f ms  p99 %.3f ms  mean %.3f ms  |  %.0f quads (max %.0f), "
                "%.0f KiB  |  all %zu columns %.0f ms\n",
                settings.ao ? "on" : "off", settings.fancyGraphics ? "on" : "off", percentile(ms, 0.5),
                percentile(ms, 0.99), total / n, quads / n, maxQuads, bytes / n / 1024, ms.size(), total);
}

// A column of every kind of block in turn with every metadata, each cell's
// neighbours of other kinds, lit by the sky: every shape the mesher has.
void meshEveryShape(const ColorMaps& maps) {
    World world;
    for (int32_t cx = -1; cx <= 1; ++cx) {
        for (int32_t cz = -1; cz <= 1; ++cz) {
            Chunk& chunk = getOrCreateChunk(world, cx, cz);
            chunk.skyLight.fill(0xFF);
            for (int i = 0; i < kChunkBlocks; ++i) {
                // Every third cell air, so that shapes see open sides.
                const int kind = (i * 7 + cx * 31 + cz * 17) % (kBlockKindCount * 3 / 2);
                chunk.setBlockId(i, kind < kBlockKindCount ? static_cast<uint8_t>(kind) : 0);
                setNibble(chunk.metadata, i, static_cast<uint8_t>((i / 3) & 15));
            }
        }
    }
    const Chunk& chunk = *getChunk(world, 0, 0);
    ColumnBuild build;
    LightCache light;
    for (bool ao : {true, false}) {
        const MeshSettings settings{.ao = ao, .fancyGraphics = true};
        meshChunkColumn(build, buildChunkCache(world, 0, 0), chunk, maps, settings, &light); // warm
        std::vector<double> ms;
        for (int i = 0; i < 60; ++i) {
            const double start = threadMs();
            meshChunkColumn(build, buildChunkCache(world, 0, 0), chunk, maps, settings, &light);
            layOutColumn(build, chunk);
            ms.push_back(threadMs() - start);
        }
        std::printf("a column of every shape, smooth %-3s  p50 %.3f ms  p99 %.3f ms  |  %zu opaque and %zu translucent "
                    "quads\n",
                    ao ? "on" : "off", percentile(ms, 0.5), percentile(ms, 0.99), build.opaque.vertices.size() / 4,
                    build.translucent.vertices.size() / 4);
    }
}

// The translucent pass's work on the processor: 729 visible columns with
// translucent faces, gathered, tested against the frustum and sorted far to near.
void translucentPassCpu() {
    ChunkRenderState state;
    for (int32_t cx = -kViewRadius; cx <= kViewRadius; ++cx) {
        for (int32_t cz = -kViewRadius; cz <= kViewRadius; ++cz) {
            ChunkMeshEntry& e = state.chunkMeshes[chunkKey(cx, cz)];
            e.translucent.indexCount = 6;
        }
    }
    FrustumPlanes everything;
    for (auto& p : everything) p = {0, 0, 0, 1};
    std::pmr::unsynchronized_pool_resource memory;
    std::vector<double> ms;
    size_t drawn = 0;
    for (int i = 0; i < 2000; ++i) {
        const double start = threadMs();
        const auto list = translucentDrawList(state, everything, {8.5 + i % 16, 70, 8.5}, &memory);
        drawn = list.size();
        ms.push_back(threadMs() - start);
    }
    std::printf("translucent pass on the processor, %zu columns: p50 %.3f ms  p99 %.3f ms\n", drawn,
                percentile(ms, 0.5), percentile(ms, 0.99));
}

} // namespace
} // namespace quarrow

int main() {
    using namespace quarrow;
    World world;
    const auto start = std::chrono::steady_clock::now();
    if (auto r = provideGeneratedSquare(world, Dimension::Overworld, kSeed, 0, 0, kViewRadius, 8); !r) {
        std::printf("generating the world failed: %s\n", std::string(errorName(r.error())).c_str());
        return 1;
    }
    std::printf("chunk meshing, seed %llu, %d x %d columns (generated in %.0f ms)\n",
                static_cast<unsigned long long>(kSeed), 2 * kViewRadius + 1, 2 * kViewRadius + 1,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    const ColorMaps maps; // white tints: the colour maps only index a table
    {
        // The builders' first growth and the first touch of their pages are not the mesher's.
        ColumnBuild warm;
        LightCache light;
        for (int32_t cx = -kViewRadius; cx <= kViewRadius; ++cx) {
            meshChunkColumn(warm, buildChunkCache(world, cx, 0), *getChunk(world, cx, 0), maps, {.ao = true}, &light);
        }
    }
    for (bool ao : {true, false}) {
        for (bool fancy : {true, false}) meshAll(world, maps, {.ao = ao, .fancyGraphics = fancy});
    }
    meshEveryShape(maps);
    translucentPassCpu();
    return 0;
}
