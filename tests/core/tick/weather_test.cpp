#include <gtest/gtest.h>

#include <memory>

#include "core/blocks/random_ticks.h"
#include "core/random.h"
#include "core/tick/weather.h"
#include "core/tick/world_tick.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

struct TimerCase {
    const char* name;
    int32_t timer;
    bool flag;
    int32_t timerAfter; // -1: a fresh draw
    bool flagAfter;
};

// Thunder's timers with its bounds; rain runs the same rule with its own.
TEST(Weather, TimersCountDownFlipAtZeroAndDrawWhenSpent) {
    const TimerCase cases[] = {
        {"counts down", 50, false, 49, false},
        {"flips when it reaches 0", 1, false, 0, true},
        {"flips back off", 1, true, 0, false},
        {"at 0 draws without flipping", 0, true, -1, true},
        {"a negative timer acts as 0", -30, false, -1, false},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.rainTimer = c.timer;
        world.raining = c.flag;
        world.thunderTimer = c.timer;
        world.thundering = c.flag;
        GameRandom expected = world.random;
        ASSERT_TRUE(tickWeather(world));
        EXPECT_EQ(world.raining, c.flagAfter);
        EXPECT_EQ(world.thundering, c.flagAfter);
        if (c.timerAfter >= 0) {
            EXPECT_EQ(world.thunderTimer, c.timerAfter);
            EXPECT_EQ(world.rainTimer, c.timerAfter);
            EXPECT_EQ(world.random.state, expected.state); // nothing drawn
            continue;
        }
        // Thunder draws first, then rain; each bound depends on its own flag.
        EXPECT_EQ(world.thunderTimer, expected.nextInt(c.flag ? 12000 : 168000) + 3600);
        EXPECT_EQ(world.rainTimer, expected.nextInt(c.flag ? 12000 : 168000) + 12000);
    }
}

TEST(Weather, RainThatStartsLastsTwelveToTwentyFourThousandTicks) {
    World world;
    world.rainTimer = 1;
    ASSERT_TRUE(tickWeather(world));
    EXPECT_EQ(world.rainTimer, 0);
    EXPECT_TRUE(world.raining);
    ASSERT_TRUE(tickWeather(world));
    EXPECT_GE(world.rainTimer, 12000);
    EXPECT_LT(world.rainTimer, 24000);
    EXPECT_TRUE(world.raining);
}

TEST(Weather, StrengthReachesOneInOneHundredAndOneTicksAndBack) {
    World world;
    world.rainTimer = world.thunderTimer = 1000000; // no flip in this test
    world.raining = true;
    world.thundering = true;
    for (int i = 1; i <= 100; ++i) {
        ASSERT_TRUE(tickWeather(world));
        ASSERT_LT(world.rainStrength, 1.0f) << i;
    }
    EXPECT_GT(world.rainStrength, 0.99f); // the 32-bit rounding leaves it just below 1
    ASSERT_TRUE(tickWeather(world));
    EXPECT_EQ(world.rainStrength, 1.0f);
    EXPECT_EQ(world.thunderStrength, 1.0f);
    ASSERT_TRUE(tickWeather(world));
    EXPECT_EQ(world.rainStrength, 1.0f); // held at 1

    world.raining = false;
    int ticks = 0;
    while (world.rainStrength > 0.0f) {
        ASSERT_TRUE(tickWeather(world));
        ASSERT_GE(world.rainStrength, 0.0f);
        ++ticks;
    }
    EXPECT_EQ(ticks, 101);
    EXPECT_EQ(world.thunderStrength, 1.0f); // thunder is still on
}

TEST(Weather, LightningFlashRunsDownAndTheNetherKeepsItsWeather) {
    World world;
    world.lightningFlash = 2;
    world.rainTimer = world.thunderTimer = 5;
    ASSERT_TRUE(tickWeather(world));
    EXPECT_EQ(world.lightningFlash, 1u);

    World nether;
    nether.dimension = Dimension::Nether;
    nether.lightningFlash = 2;
    nether.rainTimer = 1;
    nether.rainStrength = 0.5f;
    const uint64_t state = nether.random.state;
    ASSERT_TRUE(tickWeather(nether));
    EXPECT_EQ(nether.lightningFlash, 2u);
    EXPECT_EQ(nether.rainTimer, 1);
    EXPECT_FALSE(nether.raining);
    EXPECT_EQ(nether.rainStrength, 0.5f);
    EXPECT_EQ(nether.random.state, state);
}

// The world tick's weather is what the rain test of blocks and entities
// reads: rain falls on an open column once the strength passes 0.2.
TEST(Weather, RainFallsWhereTheWeatherSaysOnceStrongEnough) {
    World world;
    resetWorld(world);
    Chunk& chunk = getOrCreateChunk(world, 0, 0);
    chunk.temperature.fill(0.8f);
    chunk.humidity.fill(0.8f);
    auto player = std::make_shared<PlayerEntity>();
    player->base.pos = {8.5, 64, 8.5};
    addPlayer(world, player);
    world.rainTimer = 1;
    world.thunderTimer = 1000000;
    const BlockPos open{3, 64, 3};
    int ticks = 0;
    while (!isRainingAt(world, open)) {
        ASSERT_TRUE(tickWorld(world));
        ASSERT_LT(++ticks, 100);
    }
    EXPECT_EQ(ticks, 20);                      // rain starts in the first tick; twenty steps of 0.01 pass 0.2
    chunk.setBlockId(blockIndex(3, 70, 3), 1); // a roof
    EXPECT_FALSE(isRainingAt(world, open));
}

} // namespace
} // namespace quarrow
