// Chunk save and load against plain zlib over the same arrays: a save is
// building the compound, serialising, packing and storing one record; a load
// is reading, unpacking, parsing and checking it. Figures are per chunk. The
// two ratio benchmarks time the storage compressor (libdeflate) and zlib on
// the same chunks in one loop and report their times side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "world_folder_fixture.h"

#include "core/entity/chunk_entities.h"
#include "core/gen/overworld_terrain.h"
#include "core/gen/terrain_generator.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/world/compression.h"
#include "core/world/light.h"
#include "core/world/region_file.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {
namespace {

constexpr int kSide = 8; // 64 generated chunks

struct Fixture : bench::WorldFolderFixture {
    TerrainGenerator generator;
    std::vector<std::vector<uint8_t>> rawArrays; // the 80 KiB of each chunk, end to end
    std::vector<std::vector<uint8_t>> packed;

    Fixture() : WorldFolderFixture("quarrow-bench-storage") {
        generator = initTerrainGenerator(Dimension::Overworld, 42);
        for (int cx = 0; cx < kSide; ++cx) {
            for (int cz = 0; cz < kSide; ++cz) {
                Chunk& c = getOrCreateChunk(world, cx, cz);
                generateOverworldTerrain(generator, c);
                recomputeHeightMap(c);
                relightChunk(world, cx, cz);
                std::vector<uint8_t> raw(c.blocks.begin(), c.blocks.end());
                raw.insert(raw.end(), c.metadata.begin(), c.metadata.end());
                raw.insert(raw.end(), c.skyLight.begin(), c.skyLight.end());
                raw.insert(raw.end(), c.blockLight.begin(), c.blockLight.end());
                raw.insert(raw.end(), c.heightMap.begin(), c.heightMap.end());
                rawArrays.push_back(std::move(raw));
            }
        }
        for (const auto& raw : rawArrays) {
            uLongf n = compressBound(static_cast<uLong>(raw.size()));
            std::vector<uint8_t> out(n);
            compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6);
            out.resize(n);
            packed.push_back(std::move(out));
        }
        for (auto& [key, chunk] : world.chunks) chunk->modified = true;
        (void)saveAllChunks(world);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_RawZlibCompress(benchmark::State& state) {
    Fixture& f = fixture();
    size_t i = 0;
    std::vector<uint8_t> out(compressBound(82176));
    for (auto _ : state) {
        const auto& raw = f.rawArrays[i++ % f.rawArrays.size()];
        uLongf n = static_cast<uLongf>(out.size());
        compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same arrays through the storage compressor, for the share of the save spent packing.
void BM_CompressBuffer(benchmark::State& state) {
    Fixture& f = fixture();
    size_t i = 0;
    for (auto _ : state) {
        auto packed = compressBuffer(Container::Zlib, f.rawArrays[i++ % f.rawArrays.size()]);
        benchmark::DoNotOptimize(packed);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SaveChunk(benchmark::State& state) {
    Fixture& f = fixture();
    int i = 0;
    for (auto _ : state) {
        const int cx = i % kSide, cz = (i / kSide) % kSide;
        ++i;
        getChunk(f.world, cx, cz)->modified = true;
        auto saved = saveChunk(f.world, cx, cz);
        if (!saved || !*saved) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RawInflate(benchmark::State& state) {
    Fixture& f = fixture();
    size_t i = 0;
    std::vector<uint8_t> out(82176);
    for (auto _ : state) {
        const auto& p = f.packed[i++ % f.packed.size()];
        uLongf n = static_cast<uLongf>(out.size());
        uncompress(out.data(), &n, p.data(), static_cast<uLong>(p.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
}

// A load with the column climate (computed from the noise, as for a
// generated chunk) when the argument is 1; the stored record alone when 0.
void BM_LoadChunk(benchmark::State& state) {
    const TerrainGenerator* generator = state.range(0) != 0 ? &fixture().generator : nullptr;
    Fixture& f = fixture();
    World reader;
    resetWorld(reader);
    installEntityStoreHook(reader);
    reader.worldDir = &f.dir;
    reader.fileBacked = true;
    int i = 0;
    for (auto _ : state) {
        const int cx = i % kSide, cz = (i / kSide) % kSide;
        ++i;
        state.PauseTiming();
        reader.lastChunk = nullptr;
        reader.chunks.erase(chunkKey(cx, cz));
        state.ResumeTiming();
        auto loaded = generator ? loadStoredChunk(reader, *generator, cx, cz) : loadChunk(reader, cx, cz);
        if (!loaded || !*loaded) state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// Microseconds spent in each of two steps run alternately, and their ratio.
template <typename First, typename Second> void timeBoth(benchmark::State& state, First&& first, Second&& second) {
    using Clock = std::chrono::steady_clock;
    double firstUs = 0, secondUs = 0;
    size_t i = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        first(i);
        const auto t1 = Clock::now();
        second(i);
        const auto t2 = Clock::now();
        firstUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        secondUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        ++i;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = firstUs / n;
    state.counters["zlib_us"] = secondUs / n;
    state.counters["ours/zlib"] = firstUs / secondUs;
}

// Level 6 packing of one chunk's arrays, the storage compressor against zlib.
void BM_CompressVsZlib(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<uint8_t> out(compressBound(82176));
    size_t oursBytes = 0, zlibBytes = 0;
    timeBoth(
        state,
        [&](size_t i) {
            auto packed = compressBuffer(Container::Zlib, f.rawArrays[i % f.rawArrays.size()]);
            oursBytes += packed->size();
        },
        [&](size_t i) {
            const auto& raw = f.rawArrays[i % f.rawArrays.size()];
            uLongf n = static_cast<uLongf>(out.size());
            compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6);
            zlibBytes += n;
        });
    state.counters["size ours/zlib"] = static_cast<double>(oursBytes) / static_cast<double>(zlibBytes);
}

// Unpacking one chunk's record (packed by zlib), the storage inflater against zlib.
void BM_InflateVsZlib(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<uint8_t> out(82176);
    timeBoth(
        state,
        [&](size_t i) {
            auto back = decompressBuffer(Container::Zlib, f.packed[i % f.packed.size()], kStorageUnpackCap);
            benchmark::DoNotOptimize(back);
        },
        [&](size_t i) {
            const auto& p = f.packed[i % f.packed.size()];
            uLongf n = static_cast<uLongf>(out.size());
            uncompress(out.data(), &n, p.data(), static_cast<uLong>(p.size()));
            benchmark::DoNotOptimize(n);
        });
}

// A load of each stored record as the provider does it (unpacking, parsing,
// tick recovery and the column climate) against a plain zlib inflate of the
// same record's payload.
void BM_LoadVsRawInflate(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<std::vector<uint8_t>> payloads;
    for (int i = 0; i < kSide * kSide; ++i) {
        const int cx = i % kSide, cz = i / kSide;
        auto region = regionFileFor(f.dir, cx, cz);
        auto record = region ? readRegionChunk(**region, cx, cz) : std::unexpected(region.error());
        if (!record || !*record) {
            state.SkipWithError("no stored record");
            return;
        }
        payloads.push_back(std::move((*record)->payload));
    }
    World reader;
    resetWorld(reader);
    installEntityStoreHook(reader);
    reader.worldDir = &f.dir;
    reader.fileBacked = true;
    std::vector<uint8_t> out(kStorageUnpackCap);
    using Clock = std::chrono::steady_clock;
    double loadUs = 0, inflateUs = 0;
    size_t i = 0;
    for (auto _ : state) {
        const int n = static_cast<int>(i++ % payloads.size());
        const int cx = n % kSide, cz = n / kSide;
        reader.lastChunk = nullptr;
        reader.chunks.erase(chunkKey(cx, cz));
        const auto t0 = Clock::now();
        auto loaded = loadStoredChunk(reader, f.generator, cx, cz);
        const auto t1 = Clock::now();
        uLongf size = static_cast<uLongf>(out.size());
        const int z = uncompress(out.data(), &size, payloads[static_cast<size_t>(n)].data(),
                                 static_cast<uLong>(payloads[static_cast<size_t>(n)].size()));
        const auto t2 = Clock::now();
        if (!loaded || !*loaded || z != Z_OK) state.SkipWithError("load or inflate failed");
        loadUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        inflateUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_us"] = loadUs / n;
    state.counters["zlib_inflate_us"] = inflateUs / n;
    state.counters["load/inflate"] = loadUs / inflateUs;
}

constexpr int kSaveChunks = 1000;

// 1000 changed chunks in a world folder of their own, their content copied
// from the generated chunks.
struct SaveFixture : bench::WorldFolderFixture {

    SaveFixture() : WorldFolderFixture("quarrow-bench-save") {
        Fixture& source = fixture();
        for (int i = 0; i < kSaveChunks; ++i) {
            const int cx = i % 40 - 20, cz = i / 40 - 12;
            const Chunk& from = *getChunk(source.world, i % kSide, (i / kSide) % kSide);
            Chunk& c = getOrCreateChunk(world, cx, cz);
            c.blocks = from.blocks;
            c.metadata = from.metadata;
            c.skyLight = from.skyLight;
            c.blockLight = from.blockLight;
            c.heightMap = from.heightMap;
        }
    }
    void changeAll() {
        for (auto& [key, chunk] : world.chunks) chunk->modified = true;
    }
};

// A save of 1000 changed chunks: the time the owner's thread is held by
// saveAllChunks (serialising, packing on the pool, storing in order), the
// same chunks saved one by one on the owner's thread alone (each saveChunk
// packs its own record), and their ratio.
void BM_SaveThousandChunks(benchmark::State& state) {
    static SaveFixture f;
    using Clock = std::chrono::steady_clock;
    double heldMs = 0, aloneMs = 0;
    for (auto _ : state) {
        f.changeAll();
        const auto t0 = Clock::now();
        size_t written = 0;
        auto saved = saveAllChunks(f.world, &written);
        const auto t1 = Clock::now();
        if (!saved || written != static_cast<size_t>(kSaveChunks)) state.SkipWithError("save failed");
        f.changeAll();
        const auto t2 = Clock::now();
        {
            EntitySaveRun run(f.world);
            for (const auto& [key, chunk] : f.world.chunks) {
                if (auto one = saveChunk(f.world, chunk->cx, chunk->cz); !one || !*one)
                    state.SkipWithError("save failed");
            }
        }
        const auto t3 = Clock::now();
        heldMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        aloneMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["owner_held_ms"] = heldMs / n;
    state.counters["one_by_one_ms"] = aloneMs / n;
    state.counters["held/one_by_one"] = heldMs / aloneMs;
    state.counters["threads"] = static_cast<double>(saveThreads());
}

BENCHMARK(BM_RawZlibCompress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompressBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveChunk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawInflate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadChunk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompressVsZlib)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InflateVsZlib)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadVsRawInflate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveThousandChunks)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quarrow
