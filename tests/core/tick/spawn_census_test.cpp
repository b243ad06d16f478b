// A regression figure of the living world: one player standing at the
// spawn of a generated world from dusk on, the mobs that natural spawning
// brings and the AI keeps or despawns, counted by kind after 100, 500 and
// 1000 ticks. Any change to the draws of spawning, the spawn tests, the AI,
// movement or generation moves these counts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "core/entity/chunk_entities.h"
#include "core/entity/mob_kinds.h"
#include "core/gen/terrain_generator.h"
#include "core/player/player.h"
#include "core/records/player_entity.h"
#include "core/registry/block_table.h"
#include "core/stream/chunk_provider.h"
#include "core/tick/world_tick.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

constexpr uint64_t kSeed = 20261219;
constexpr int32_t kRadius = 8; // every chunk natural spawning may pick
constexpr int64_t kDusk = 13000;

using Census = std::array<int, kMobKindCount>;

int groundY(World& world, int32_t x, int32_t z) {
    for (int32_t y = kWorldHeight - 1; y > 0; --y) {
        const uint8_t id = blockIdAt(world, {x, y, z});
        if (id != 0 && isSolidMaterial(blockInfo(id).material)) return y + 1;
    }
    return 64;
}

std::string show(const Census& c) {
    std::string s;
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i] != 0) s += std::string(mobKinds[i].name) + " " + std::to_string(c[i]) + ", ";
    }
    return s;
}

TEST(SpawnCensus, MobsAroundOnePlayerAfter100And500And1000Ticks) {
    World world;
    resetWorld(world);
    installEntityStoreHook(world);
    world.generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Overworld, kSeed));
    for (int32_t cx = -kRadius; cx <= kRadius; ++cx) {
        for (int32_t cz = -kRadius; cz <= kRadius; ++cz)
            ASSERT_TRUE(provideChunkFully(world, *world.generator, cx, cz));
    }
    world.random.setSeed(static_cast<int64_t>(kSeed));
    world.time = kDusk;
    auto player = newClientPlayer();
    player->base.pos = player->base.prevPos = {8.5, static_cast<double>(groundY(world, 8, 8)), 8.5};
    addPlayer(world, player);

    std::array<Census, 3> counts{};
    const int marks[3] = {100, 500, 1000};
    int mark = 0;
    for (int tick = 1; tick <= 1000; ++tick) {
        ASSERT_TRUE(tickWorld(world));
        if (tick != marks[mark]) continue;
        for (const MobEntry& e : world.entities.mobs) ++counts[mark][static_cast<size_t>(e.kind())];
        std::printf("tick %d: %s\n", tick, show(counts[mark]).c_str());
        ++mark;
    }
    // Pig, Sheep, Cow, Chicken, Slime, Wolf, Ghast, Creeper, Skeleton, Spider, Zombie, PigZombie, Squid, Giant
    const std::array<Census, 3> want = {{
        {6, 2, 11, 1, 0, 0, 0, 33, 18, 6, 28, 0, 9, 0},
        {6, 2, 11, 0, 0, 0, 0, 33, 15, 6, 26, 0, 8, 0},
        {4, 2, 10, 1, 0, 0, 0, 30, 17, 4, 33, 0, 8, 0},
    }};
    EXPECT_EQ(counts, want);
}

} // namespace
} // namespace quarrow
