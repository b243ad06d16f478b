#include <gtest/gtest.h>

#include "core/entity/passive_mobs.h"
#include "core/living_world.h"
#include "core/records/player_entity.h"
#include "core/tick/natural_spawning.h"
#include "core/world/light.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;
using testing::viewAt;

constexpr int kGround = kFloorY + 1;

TEST(NaturalSpawning, EligibleChunksStartAtMinusEightAndGrowOnlyByMissingOnes) {
    World world;
    world.playerViews.push_back(viewAt({5, 64, 5}));
    const std::vector<ChunkKey> one = eligibleSpawnChunks(world);
    ASSERT_EQ(one.size(), 289u);
    EXPECT_EQ(one.front(), chunkKey(-8, -8));
    EXPECT_EQ(one[1], chunkKey(-8, -7)); // z varies fastest
    EXPECT_EQ(one[17], chunkKey(-7, -8));
    EXPECT_EQ(one.back(), chunkKey(8, 8));

    world.playerViews.push_back(viewAt({-20, 64, 5})); // chunk (-2, 0): its square overlaps
    const std::vector<ChunkKey> two = eligibleSpawnChunks(world);
    ASSERT_EQ(two.size(), 289u + 2 * 17);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), two.begin()));
    EXPECT_EQ(two[289], chunkKey(-10, -8));
    EXPECT_EQ(two.back(), chunkKey(-9, 8));
}

// No chunk is held, so every spot reads as air: the creature and monster
// packs make all their draws and fail on the block below, the water
// category gives up each chunk after its position draws.
struct EmptyWorld {
    World world;
    explicit EmptyWorld(int monsters, uint8_t difficulty) {
        resetWorld(world);
        world.difficulty = difficulty;
        world.playerViews.push_back(viewAt({0.5, 64, 0.5}));
        world.spawnX = 5000;
        GameRandom r(1);
        for (int i = 0; i < monsters; ++i) world.entities.mobs.push_back({createMob(MobKind::Zombie, {}, r)});
        world.random.setSeed(99);
    }
    uint64_t stateAfterStep() {
        EXPECT_TRUE(spawnMobsNaturally(world));
        return world.random.state;
    }
};

TEST(NaturalSpawning, TheMonsterCapOf289ChunksAllows79AndSkipsAt80) {
    const uint64_t monstersSkipped = EmptyWorld(0, 0).stateAfterStep(); // peaceful
    EXPECT_EQ(EmptyWorld(80, 2).stateAfterStep(), monstersSkipped);
    EXPECT_NE(EmptyWorld(79, 2).stateAfterStep(), monstersSkipped);
    EXPECT_EQ((spawnCap(SpawnCategory::Monster) * 289) >> 8, 79u);
}

TEST(NaturalSpawning, NoPlayersMeansNoDraws) {
    World world;
    resetWorld(world);
    const uint64_t state = world.random.state;
    ASSERT_TRUE(spawnMobsNaturally(world));
    EXPECT_EQ(world.random.state, state);
}

TEST(NaturalSpawning, SpotsCloserThan24BlocksToAPlayerOrTheSpawnAreRefused) {
    World world;
    world.spawnX = 1000;
    world.playerViews.push_back(viewAt({0.5, 64, 0.5}));
    EXPECT_FALSE(isTooNearPlayerOrSpawn(world, {24.5, 64, 0.5})); // exactly 24
    EXPECT_TRUE(isTooNearPlayerOrSpawn(world, {24.4, 64, 0.5}));  // 23.9
    world.playerViews.clear();
    world.spawnX = 0;
    world.spawnY = 64;
    world.spawnZ = 0;
    EXPECT_FALSE(isTooNearPlayerOrSpawn(world, {24.0, 64, 0}));
    EXPECT_TRUE(isTooNearPlayerOrSpawn(world, {23.9, 64, 0}));
}

// A random whose first draws are the values, each below its bound.
GameRandom randomDrawing(std::initializer_list<std::pair<int32_t, int32_t>> draws) {
    for (int64_t seed = 0;; ++seed) {
        GameRandom probe(seed);
        bool all = true;
        for (const auto& [bound, value] : draws) all = all && probe.nextInt(bound) == value;
        if (all) return GameRandom(seed);
    }
}

TEST(SheepColour, DrawsGiveTheWoolColours) {
    GameRandom r17 = randomDrawing({{100, 17}});
    EXPECT_EQ(rollFleeceColor(r17), 12); // brown
    GameRandom pink = randomDrawing({{100, 18}, {500, 0}});
    EXPECT_EQ(rollFleeceColor(pink), 6);
    GameRandom white = randomDrawing({{100, 18}, {500, 1}});
    EXPECT_EQ(rollFleeceColor(white), 0);
    GameRandom black = randomDrawing({{100, 4}});
    EXPECT_EQ(rollFleeceColor(black), 15);
}

// Natural spawning builds its sheep without create's colour roll and draws
// the colour after the facing and the spawn test: a sheep that fails its
// test draws only its facing.
TEST(SheepColour, NaturalSpawnsDrawTheColourAfterTheTest) {
    LivingWorld w;
    for (int cx = -1; cx <= 1; ++cx)
        for (int cz = -1; cz <= 1; ++cz) relightChunk(w.world, cx, cz);
    w.put({3, kFloorY, 3}, block::kGrass);
    GameRandom expect = w.world.random;
    const float yaw = expect.nextFloat() * 360.0f;
    const uint8_t colour = rollFleeceColor(expect);
    ASSERT_TRUE(trySpawnMob(w.world, MobKind::Sheep, {3.5, kGround, 3.5}));
    EXPECT_EQ(w.world.random.state, expect.state);
    const auto& sheep = static_cast<const SheepMob&>(*w.world.entities.mobs.back().mob);
    EXPECT_EQ(sheep.fleeceColor, colour);
    EXPECT_EQ(sheep.yaw, yaw);
    EXPECT_EQ(sheep.bodyYaw, yaw);
    EXPECT_NE(sheep.base.entityId, 0u);

    GameRandom onlyYaw = w.world.random;
    onlyYaw.nextFloat();
    EXPECT_FALSE(trySpawnMob(w.world, MobKind::Sheep, {6.5, kGround, 6.5})); // stone below
    EXPECT_EQ(w.world.random.state, onlyYaw.state);

    // Create itself rolls the colour at once.
    GameRandom r(3);
    const uint64_t before = r.state;
    createMobForNaturalSpawn(MobKind::Sheep, {}, r);
    EXPECT_EQ(r.state, before);
    createMob(MobKind::Sheep, {}, r);
    EXPECT_NE(r.state, before);
}

TEST(NaturalSpawning, ClimateChoosesTheCreatureList) {
    EXPECT_EQ(creatureSpawnsFor(0.05f, 0.9f).size(), 4u); // cold
    EXPECT_EQ(creatureSpawnsFor(0.3f, 0.8f).size(), 5u);  // taiga-like: wolves
    EXPECT_EQ(creatureSpawnsFor(0.8f, 0.8f).size(), 5u);  // forest
    EXPECT_EQ(creatureSpawnsFor(1.0f, 0.8f).size(), 4u);  // hot: 0.97 and above
    EXPECT_EQ(creatureSpawnsFor(0.98f, 0.8f).size(), 5u); // quantised to 61/63, below 0.97
    EXPECT_EQ(creatureSpawnsFor(0.8f, 0.3f).size(), 4u);
}

TEST(NaturalSpawning, GiantsBelongToNoCategory) {
    EXPECT_FALSE(spawnCategoryOf(MobKind::Giant));
    EXPECT_EQ(spawnCategoryOf(MobKind::Slime), SpawnCategory::Monster);
    EXPECT_EQ(spawnCategoryOf(MobKind::Wolf), SpawnCategory::Creature);
    EXPECT_EQ(spawnCategoryOf(MobKind::Squid), SpawnCategory::Water);
}

} // namespace
} // namespace quarrow
