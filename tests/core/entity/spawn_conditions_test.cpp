/*
 * Checks which spots accept a monster, an animal, a slime or a ghast, which chunks count as slime
 * chunks, and when a spider gets a skeleton rider. Where a draw matters, a seed is searched whose
 * first draw has the wanted value, and a fresh generator from that seed goes into the check. Some
 * tests also compare the generator's state with a copy advanced by hand, because how many numbers
 * a check consumes is part of the behaviour they pin. The mob tests each build their own
 * LivingWorld and set light, blocks or difficulty directly before asking.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "core/entity/spawn_conditions.h"
#include "core/living_world.h"
#include "core/world/light.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// The first layer above the floor blocks: a mob at this y stands on the block at kFloorY.
constexpr int kGround = kFloorY + 1;

struct SlimeSquare {
    int64_t seed;
    std::vector<std::pair<int, int>> slimeChunks; // of chunks -6..6 on both axes
};

// From tools/slime_chunk_vectors.py, which computes them independently.
const SlimeSquare kSlimeSquares[] = {
    {0ll, {{-5, 5}, {-2, 0}, {-1, 6}, {1, -3}, {2, -3}, {2, 2}, {2, 4}, {4, 2}, {5, -3}, {6, -1}}},
    {-7645323ll,
     {{-6, -6}, {-6, 3}, {-5, 4}, {-4, -6}, {-4, -4}, {-4, -2}, {-3, -2}, {-2, -2}, {-2, 6}, {-1, -4}, {0, -3},
      {0, 3},   {1, -6}, {1, -2}, {2, 0},   {3, 5},   {4, 3},   {5, -2},  {5, 1},   {5, 4},  {6, 1},   {6, 2}}},
};

// 46341 is the smallest whole number whose square, 2147488281, is past the signed 32-bit maximum
// of 2147483647, so coordinates of this size are where a 32-bit product starts to wrap.
struct FarChunk {
    int64_t seed;
    int32_t x, z;
    bool slime;
};
// Where the 32-bit products wrap before they widen.
constexpr FarChunk kFarChunks[] = {
    {1ll, 46341, 46341, false},     {1ll, -46341, 7, false},       {1ll, -2000000, -3000000, true},
    {1ll, 100000, -3000000, false}, {1ll, -2000000, 46341, false},
};

TEST(SlimeChunks, MatchTheReferenceIncludingNegativeAndFarChunks) {
    for (const SlimeSquare& square : kSlimeSquares) {
        SCOPED_TRACE(square.seed);
        // The list holds only the slime chunks, so the loops also demand false for the rest of the
        // 13 by 13 square: seed 0 has 10 hits and 159 misses.
        const std::set<std::pair<int, int>> want(square.slimeChunks.begin(), square.slimeChunks.end());
        for (int x = -6; x <= 6; ++x) {
            for (int z = -6; z <= 6; ++z)
                EXPECT_EQ(isSlimeChunk(square.seed, x, z), want.contains({x, z})) << x << "," << z;
        }
    }
    for (const FarChunk& c : kFarChunks) EXPECT_EQ(isSlimeChunk(c.seed, c.x, c.z), c.slime) << c.x << "," << c.z;
}

// A random whose first nextInt(bound) satisfies the test.
template <typename Test> GameRandom randomWhere(int32_t bound, Test test) {
    // Seeds are tried upward from 0, so the result is the same on every run. The probe has already
    // spent its draw, which is why a new generator with the same seed is returned. A test that no
    // draw can satisfy would loop forever.
    for (int64_t seed = 0;; ++seed) {
        GameRandom probe(seed);
        if (test(probe.nextInt(bound))) return GameRandom(seed);
    }
}

// Takes the generator by value, so the caller's own copy is not advanced and can still be handed
// to the check afterwards.
uint64_t afterDraws(GameRandom r, std::initializer_list<int32_t> bounds) {
    for (int32_t b : bounds) r.nextInt(b);
    return r.state;
}

// Writes the stored nibble directly, so light must be 0 to 15 and p must lie in a chunk the world
// holds.
void setSky(LivingWorld& w, BlockPos p, uint8_t light) {
    setNibble(chunkAt(w.world, p)->skyLight, blockIndexOf(p), light);
}

TEST(MonsterSpawnTest, SkyLightIsDrawnAgainstFirstAndTheSecondDrawOnlyFollowsAPass) {
    LivingWorld w;
    MobHandle zombie = createMob(MobKind::Zombie, {0.5, kGround, 0.5}, w.random);
    setSky(w, {0, kGround, 0}, 15);
    GameRandom fails = randomWhere(32, [](int32_t r) { return r < 15; });
    // Worked out before the call, because the check advances the generator it is given. A second
    // draw after the failed first one would leave a different state.
    const uint64_t oneDraw = afterDraws(fails, {32});
    EXPECT_FALSE(canMonsterSpawnHere(*zombie, w.world, fails));
    EXPECT_EQ(fails.state, oneDraw);
    GameRandom passes = randomWhere(32, [](int32_t r) { return r >= 15; });
    const uint64_t twoDraws = afterDraws(passes, {32, 8});
    // Light 15 fails the second test, whatever it draws.
    w.world.skyDarkening = 0;
    EXPECT_FALSE(canMonsterSpawnHere(*zombie, w.world, passes));
    EXPECT_EQ(passes.state, twoDraws);

    // In the dark with no sky both numbers are drawn and the spot passes.
    setSky(w, {0, kGround, 0}, 0);
    // With a stored sky light of 0 no first draw can be below it, so this seed needs no search.
    GameRandom dark(4);
    const uint64_t both = afterDraws(dark, {32, 8});
    EXPECT_TRUE(canMonsterSpawnHere(*zombie, w.world, dark));
    EXPECT_EQ(dark.state, both);

    // Water in the box, or a block in it, fails after the draws.
    w.put({0, kGround + 1, 0}, block::kStillWater);
    EXPECT_FALSE(canMonsterSpawnHere(*zombie, w.world, dark));
    w.put({0, kGround + 1, 0}, block::kStone);
    EXPECT_FALSE(canMonsterSpawnHere(*zombie, w.world, dark));
}

// The stored sky light is drawn against: a draw equal to it passes, one
// below it fails (the night takes the light itself down to 0 here).
TEST(MonsterSpawnTest, ADrawEqualToTheSkyLightPasses) {
    LivingWorld w;
    MobHandle zombie = createMob(MobKind::Zombie, {0.5, kGround, 0.5}, w.random);
    setSky(w, {0, kGround, 0}, 7);
    w.world.skyDarkening = 11;
    GameRandom equal = randomWhere(32, [](int32_t r) { return r == 7; });
    EXPECT_TRUE(canMonsterSpawnHere(*zombie, w.world, equal));
    GameRandom below = randomWhere(32, [](int32_t r) { return r == 6; });
    // A 6 would pass against the darkened light of 0, so this failure shows that the undarkened 7
    // is what the draw meets.
    EXPECT_FALSE(canMonsterSpawnHere(*zombie, w.world, below));
}

TEST(AnimalSpawnTest, WantsLitGrassButSkipsTheLightAtTheTop) {
    LivingWorld w;
    w.put({0, kFloorY, 0}, block::kGrass);
    MobHandle pig = createMob(MobKind::Pig, {0.5, kGround, 0.5}, w.random);
    EXPECT_FALSE(canAnimalSpawnHere(*pig, w.world)); // dark
    setSky(w, {0, kGround, 0}, 9);
    EXPECT_TRUE(canAnimalSpawnHere(*pig, w.world));
    MobHandle onStone = createMob(MobKind::Pig, {2.5, kGround, 0.5}, w.random);
    // Full light here leaves the missing grass as the only reason to refuse.
    setSky(w, {2, kGround, 0}, 15);
    EXPECT_FALSE(canAnimalSpawnHere(*onStone, w.world));

    // The grass at 127 satisfies the ground rule for a pig whose feet are at 128.
    w.put({0, 127, 0}, block::kGrass);
    MobHandle top = createMob(MobKind::Pig, {0.5, 128, 0.5}, w.random);
    EXPECT_TRUE(canAnimalSpawnHere(*top, w.world)); // no light is read at 128
}

TEST(SlimeSpawnTest, LargeSlimesFailOnPeacefulBeforeAnyDraw) {
    LivingWorld w;
    const int64_t seed = 0; // chunk (-2, 0) is a slime chunk of seed 0
    auto slimeAt = [&](int size) {
        // Block x is -32, and -32 / 16 gives chunk -2, while z 0.5 lies in chunk 0. The size is
        // overwritten after creation, so the test does not depend on the one createMob gave it.
        MobHandle m = createMob(MobKind::Slime, {-31.5, 10, 0.5}, w.random);
        auto& s = static_cast<SlimeMob&>(*m);
        s.size = static_cast<uint8_t>(size);
        return m;
    };
    w.world.difficulty = 0;
    MobHandle big = slimeAt(2);
    GameRandom r(1);
    const uint64_t before = r.state;
    EXPECT_FALSE(canSlimeSpawnHere(static_cast<SlimeMob&>(*big), w.world, seed, r));
    EXPECT_EQ(r.state, before);
    MobHandle small = slimeAt(1);
    GameRandom lucky = randomWhere(10, [](int32_t v) { return v == 0; });
    EXPECT_TRUE(canSlimeSpawnHere(static_cast<SlimeMob&>(*small), w.world, seed, lucky));
    w.world.difficulty = 2;
    GameRandom lucky2 = randomWhere(10, [](int32_t v) { return v == 0; });
    EXPECT_TRUE(canSlimeSpawnHere(static_cast<SlimeMob&>(*big), w.world, seed, lucky2));
    // Only the height differs from the passing call above: y 10 was accepted and 16 is not, with
    // the same lucky draw.
    big->base.pos.y = 16; // too high
    GameRandom lucky3 = randomWhere(10, [](int32_t v) { return v == 0; });
    EXPECT_FALSE(canSlimeSpawnHere(static_cast<SlimeMob&>(*big), w.world, seed, lucky3));
}

TEST(GhastSpawnTest, PassingTheDrawStillFailsOnPeaceful) {
    LivingWorld w(false);
    MobHandle ghast = createMob(MobKind::Ghast, {0.5, 80, 0.5}, w.random);
    GameRandom lucky = randomWhere(20, [](int32_t v) { return v == 0; });
    // Copied before the first call spends the draw, so both calls see the same 0 and only the
    // difficulty differs.
    GameRandom lucky2 = lucky;
    EXPECT_TRUE(canGhastSpawnHere(*ghast, w.world, lucky));
    w.world.difficulty = 0;
    EXPECT_FALSE(canGhastSpawnHere(*ghast, w.world, lucky2));
    EXPECT_FALSE(canPigZombieSpawnHere(*ghast, w.world));
}

TEST(SpiderJockey, TheSkeletonRidesTheSpiderOneTimeInAHundred) {
    LivingWorld w;
    GameRandom lucky = randomWhere(100, [](int32_t v) { return v == 0; });
    // The list entries point to their mobs, so this reference still holds after the rider is
    // appended.
    auto& spider = w.addMob(MobKind::Spider, {0.5, kGround, 0.5});
    spawnSpiderJockey(w.world.entities, lucky, spider.base.entityId, spider.base.pos, 45);
    ASSERT_EQ(w.world.entities.mobs.size(), 2u);
    const MobEntry& rider = w.world.entities.mobs[1];
    EXPECT_EQ(rider.kind(), MobKind::Skeleton);
    EXPECT_EQ(rider.mob->rideLinkId, spider.base.entityId);
    EXPECT_EQ(rider.mob->yaw, 45.0f);
    EXPECT_EQ(rider.mob->bodyYaw, 45.0f);
    EXPECT_NE(rider.mob->base.entityId, 0u);
    // The link runs one way: the rider names its mount, and the spider's own link stays empty.
    EXPECT_EQ(spider.rideLinkId, 0u);

    GameRandom unlucky = randomWhere(100, [](int32_t v) { return v != 0; });
    spawnSpiderJockey(w.world.entities, unlucky, spider.base.entityId, spider.base.pos, 45);
    EXPECT_EQ(w.world.entities.mobs.size(), 2u);
}

} // namespace
} // namespace quarrow
