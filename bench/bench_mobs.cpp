// Mobs: path searches over generated terrain (nodes per second, and the
// largest search the node limit allows), and natural spawning around one
// player per tick on a generated world, from dusk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "core/entity/mob_kinds.h"
#include "core/entity/path_finding.h"
#include "core/gen/terrain_generator.h"
#include "core/random.h"
#include "core/records/player_entity.h"
#include "core/registry/block_table.h"
#include "core/stream/chunk_provider.h"
#include "core/tick/natural_spawning.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

constexpr int32_t kRadius = 8;

int groundY(World& world, int32_t x, int32_t z) {
    for (int32_t y = kWorldHeight - 1; y > 0; --y) {
        const uint8_t id = blockIdAt(world, {x, y, z});
        if (id != 0 && isSolidMaterial(blockInfo(id).material)) return y + 1;
    }
    return 64;
}

// A column whose top is dry land, not sea or leaves.
bool onLand(World& world, int32_t x, int32_t z) {
    for (int32_t y = kWorldHeight - 1; y > 0; --y) {
        const uint8_t id = blockIdAt(world, {x, y, z});
        if (id == 0) continue;
        const Material m = blockInfo(id).material;
        return m == Material::Grass || m == Material::Ground || m == Material::Sand || m == Material::Rock;
    }
    return false;
}

// A spot on land near (x, z), searched outward along x.
int32_t landNear(World& world, int32_t x, int32_t z) {
    for (int32_t d = 0; d < 64; ++d) {
        if (onLand(world, x + d, z)) return x + d;
    }
    return x;
}

World& generatedWorld() {
    static World* world = [] {
        auto* w = new World;
        resetWorld(*w);
        w->generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Overworld, 1));
        for (int32_t cx = -kRadius; cx <= kRadius; ++cx)
            for (int32_t cz = -kRadius; cz <= kRadius; ++cz) (void)provideChunkFully(*w, *w->generator, cx, cz);
        return w;
    }();
    return *world;
}

// Searches from the ground around the centre to spots 6 to 14 blocks away,
// as chases and wanders make them; figures per node touched.
void BM_PathSearch(benchmark::State& state) {
    World& world = generatedWorld();
    const auto range = static_cast<float>(state.range(0));
    GameRandom random(7);
    size_t nodes = 0, largest = 0, searches = 0;
    for (auto _ : state) {
        const int32_t z = random.nextInt(64) - 32, x = landNear(world, random.nextInt(64) - 32, z);
        const double y = groundY(world, x, z);
        const int32_t tz = z + random.nextInt(29) - 14, tx = landNear(world, x + random.nextInt(29) - 14, tz);
        const PathSearcher zombie{x + 0.2, y, z + 0.2, 0.6f, 1.8f};
        forgetPathSearches(); // the search itself, not an answer kept from an equal one
        benchmark::DoNotOptimize(
            findPath(world, zombie, {tx + 0.5, static_cast<double>(groundY(world, tx, tz)), tz + 0.5}, range));
        nodes += lastPathSearchNodes();
        largest = std::max(largest, lastPathSearchNodes());
        ++searches;
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    state.counters["nodes/search"] = static_cast<double>(nodes) / static_cast<double>(std::max<size_t>(searches, 1));
    state.counters["largest"] = static_cast<double>(largest);
}
BENCHMARK(BM_PathSearch)->Arg(16)->Arg(32);

// A goal high above a wide stone floor cannot be reached: the search runs
// to its node limit, the largest search there is.
void BM_PathSearchAtTheLimit(benchmark::State& state) {
    static World* floor = [] {
        auto* w = new World;
        resetWorld(*w);
        for (int32_t cx = -4; cx <= 4; ++cx) {
            for (int32_t cz = -4; cz <= 4; ++cz) {
                Chunk& c = getOrCreateChunk(*w, cx, cz);
                for (int i = 0; i < 16; ++i)
                    for (int k = 0; k < 16; ++k) c.setBlockId(blockIndexOf({i, 63, k}), 1);
            }
        }
        return w;
    }();
    World& world = *floor;
    const PathSearcher zombie{8.2, 64, 8.2, 0.6f, 1.8f};
    for (auto _ : state) {
        forgetPathSearches();
        benchmark::DoNotOptimize(findPath(world, zombie, {8.5, 127, 8.5}, 200));
    }
    state.counters["nodes"] = static_cast<double>(lastPathSearchNodes());
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(lastPathSearchNodes()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PathSearchAtTheLimit);

// One natural spawning step for one player. Under the caps (argument 0) the
// mobs it adds are taken out again after every step, so each step spawns
// every pack it can; at the caps (1) they stay and the steps only count.
void BM_NaturalSpawningPerPlayerTick(benchmark::State& state) {
    const bool keep = state.range(0) == 1;
    World& world = generatedWorld();
    world.time = 13000;
    world.skyDarkening = 8;
    auto player = std::make_shared<PlayerEntity>();
    player->base.pos = {8.5, static_cast<double>(groundY(world, 8, 8)), 8.5};
    world.playerViews.clear();
    PlayerView view;
    refreshPlayerView(view, *player);
    world.playerViews.push_back(view);
    size_t spawned = 0;
    for (auto _ : state) {
        (void)spawnMobsNaturally(world);
        spawned += world.entities.mobs.size();
        if (!keep) world.entities.mobs.clear();
    }
    world.entities.mobs.clear();
    world.playerViews.clear();
    state.counters["mobs"] = static_cast<double>(spawned) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NaturalSpawningPerPlayerTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quarrow
