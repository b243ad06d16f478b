// The world over time: one pass of chunk updates around 1, 4, 16 and 100 players
// over generated terrain (figures per chunk visit), and saving 1000 chunks
// that hold 2000 entities against saving the same chunks empty.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "world_folder_fixture.h"

#include "core/entity/chunk_entities.h"
#include "core/entity/mob_kinds.h"
#include "core/gen/overworld_terrain.h"
#include "core/gen/terrain_generator.h"
#include "core/random.h"
#include "core/stream/chunk_storage.h"
#include "core/tick/chunk_updates.h"
#include "core/world/light.h"
#include "core/world/tag.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {
namespace {

constexpr int32_t kAreaSide = 40; // 1600 generated chunks, enough for 16 players apart

void generateArea(World& world, int32_t side) {
    TerrainGenerator generator = initTerrainGenerator(Dimension::Overworld, 42);
    for (int32_t cx = 0; cx < side; ++cx) {
        for (int32_t cz = 0; cz < side; ++cz) {
            Chunk& c = getOrCreateChunk(world, cx, cz);
            generateOverworldTerrain(generator, c);
            recomputeHeightMap(c);
        }
    }
    for (int32_t cx = 0; cx < side; ++cx)
        for (int32_t cz = 0; cz < side; ++cz) (void)relightChunk(world, cx, cz);
}

World& updateArea() {
    static World* world = [] {
        auto* w = new World;
        resetWorld(*w);
        generateArea(*w, kAreaSide);
        return w;
    }();
    return *world;
}

// Players spread over the area on a grid, so their reaches overlap as in a
// busy server; each visits the 19 by 19 chunks around it.
void BM_ChunkUpdatePass(benchmark::State& state) {
    World& world = updateArea();
    const auto players = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<PlayerEntity>> records;
    // A hundred stand a chunk and a half apart around the middle, as a crowded server's do.
    const int perRow = players == 1 ? 1 : players == 4 ? 2 : players == 16 ? 4 : 10;
    const double spacing = players == 100 ? 24.0 : kAreaSide * 16.0 / (perRow + 1);
    const double origin = players == 100 ? kAreaSide * 8.0 - spacing * 5.5 : 0;
    // The second argument stands them all in the middle, as a crowd at the spawn does.
    const bool together = state.range(1) != 0;
    for (int i = 0; i < players; ++i) {
        auto p = std::make_shared<PlayerEntity>();
        p->base.pos = {origin + spacing * (i % perRow + 1), 70, origin + spacing * (i / perRow + 1)};
        if (together) p->base.pos = {kAreaSide * 8.0 + 0.5, 70, kAreaSide * 8.0 + 0.5};
        addPlayer(world, p);
        records.push_back(p);
    }
    int64_t visits = 0;
    for (const PlayerEntity* p : world.playerEntities) {
        const int32_t pcx = static_cast<int32_t>(p->base.pos.x) >> 4, pcz = static_cast<int32_t>(p->base.pos.z) >> 4;
        for (int32_t cx = pcx - kChunkUpdateReach; cx <= pcx + kChunkUpdateReach; ++cx)
            for (int32_t cz = pcz - kChunkUpdateReach; cz <= pcz + kChunkUpdateReach; ++cz)
                visits += getChunk(world, cx, cz) != nullptr;
    }
    for (auto _ : state) {
        if (!updateChunksAroundPlayers(world)) state.SkipWithError("chunk updates failed");
        world.pendingDrops.clear(); // nothing drains them here
    }
    for (const auto& p : records) removePlayer(world, p->base.entityId);
    state.SetLabel(std::to_string(visits) + " chunk visits per pass");
    state.counters["visits/s"] =
        benchmark::Counter(static_cast<double>(visits), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["us/visit"] =
        benchmark::Counter(static_cast<double>(visits) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChunkUpdatePass)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({16, 0})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond);

constexpr int32_t kSaveChunks = 1000; // 40 by 25
constexpr int kStoredEntities = 2000; // a mob and a dropped item in every chunk

struct SaveFixture : bench::WorldFolderFixture {
    std::vector<MobEntry> mobs;
    std::vector<ItemEntity> items;

    SaveFixture() : WorldFolderFixture("quarrow-bench-world-time") {
        TerrainGenerator generator = initTerrainGenerator(Dimension::Overworld, 7);
        for (int32_t i = 0; i < kSaveChunks; ++i) {
            Chunk& c = getOrCreateChunk(world, i % 40, i / 40);
            generateOverworldTerrain(generator, c);
            recomputeHeightMap(c);
        }
        GameRandom random(3);
        for (int i = 0; i < kStoredEntities / 2; ++i) {
            const Vec3 at{(i % 40) * 16 + 8.5, 70, (i / 40) * 16 + 8.5};
            MobHandle mob = createMob(static_cast<MobKind>(i % kMobKindCount), at, random);
            mob->base.entityId = world.entities.takeEntityId();
            mobs.push_back({std::move(mob)});
            ItemEntity item;
            item.base = newEntityBase({at.x + 1, at.y, at.z}, 0.25, 0.25);
            item.stack = ItemStack::of(280, 5);
            items.push_back(item);
        }
    }
    void holdEntities(bool hold) {
        if (hold == !world.entities.items.empty()) return;
        std::swap(world.entities.mobs, mobs);
        std::swap(world.entities.items, items);
    }
    double saveAllMs() {
        for (auto& [key, chunk] : world.chunks) chunk->modified = true;
        const auto start = std::chrono::steady_clock::now();
        if (!saveAllChunks(world)) return -1;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

SaveFixture& saveFixture() {
    static SaveFixture f;
    return f;
}

// Each iteration saves the 1000 chunks twice, empty and with their
// entities; the time is that of the save with entities, and the counter
// the ratio of the two.
void BM_SaveChunksWithEntities(benchmark::State& state) {
    SaveFixture& f = saveFixture();
    double empty = 0, full = 0;
    for (auto _ : state) {
        f.holdEntities(false);
        const double e = f.saveAllMs();
        f.holdEntities(true);
        const double w = f.saveAllMs();
        if (e < 0 || w < 0) state.SkipWithError("save failed");
        empty += e;
        full += w;
        state.SetIterationTime(w / 1000);
    }
    f.holdEntities(false);
    state.counters["ms empty"] = empty / static_cast<double>(state.iterations());
    state.counters["ms with entities"] = full / static_cast<double>(state.iterations());
    state.counters["ratio"] = full / empty;
    state.counters["us/chunk"] = full * 1000 / static_cast<double>(state.iterations()) / kSaveChunks;
}
BENCHMARK(BM_SaveChunksWithEntities)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The entity lists of the 1000 chunks alone: one bucketing of the store for
// the run against a walk of every list for each chunk.
void BM_EntityListsOfChunks(benchmark::State& state) {
    SaveFixture& f = saveFixture();
    f.holdEntities(true);
    const bool indexed = state.range(0) != 0;
    for (auto _ : state) {
        EntityChunkIndex index;
        if (indexed) index.build(f.world.entities);
        size_t n = 0;
        for (int32_t i = 0; i < kSaveChunks; ++i) {
            std::vector<Tag> out;
            auto r = indexed ? index.write(f.world.entities, i % 40, i / 40, out)
                             : writeEntityListTag(f.world.entities, i % 40, i / 40, out);
            if (!r) state.SkipWithError("write failed");
            n += out.size();
        }
        benchmark::DoNotOptimize(n);
    }
    f.holdEntities(false);
    state.SetLabel(indexed ? "bucketed once" : "every list per chunk");
}
BENCHMARK(BM_EntityListsOfChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quarrow
