// The frame driver's clocks on a clock of the test's own.
#include "client/app/frame_timing.h"

#include <gtest/gtest.h>

#include "client/app/platform.h"

namespace quarrow {
namespace {

class StepClock final : public Clock {
public:
    uint64_t nowNs() override { return now; }
    // Sleeping moves the time on by exactly the amount asked for, so the code under test sees its
    // own sleep as time gone by. The total is kept for the tests to compare.
    void sleepNs(uint64_t ns) override {
        slept += ns;
        now += ns;
    }
    uint64_t now = 5'000'000'000;
    uint64_t slept = 0;
};

struct TimerCase {
    const char* name;
    uint64_t elapsedNs;
    float carry;
    int32_t ticks;
    float carryAfter;
};

TEST(GameTimer, RunsTwentyTicksASecondAtMostTenAFrame) {
    // Elapsed time times 20 a second is added to the carry. The whole part becomes ticks and the
    // fraction is the new carry: 40 ms is 0.8, with 0.25 that makes 1.05, so one tick and 0.05
    // left. Three seconds would be 60.25 ticks. Ten run, the other fifty are dropped and not made
    // up later, and 0.25 stays.
    const TimerCase cases[] = {
        {"OneTick", 50'000'000, 0, 1, 0},
        {"CarryAddsUp", 40'000'000, 0.25f, 1, 0.05f},
        {"ThreeSecondFrameRunsTenAndKeepsOnlyTheFraction", 3'000'000'000, 0.25f, 10, 0.25f},
        {"HalfASecond", 500'000'000, 0, 10, 0},
        {"NothingDue", 10'000'000, 0, 0, 0.2f},
    };
    for (const TimerCase& c : cases) {
        GameTimer timer{.lastNs = 1'000'000'000, .carry = c.carry};
        advanceGameTimer(timer, timer.lastNs + c.elapsedNs, PartialTick::Follows);
        EXPECT_EQ(timer.ticks, c.ticks) << c.name;
        EXPECT_NEAR(timer.carry, c.carryAfter, 1e-6) << c.name;
        EXPECT_EQ(timer.partialTick, timer.carry) << c.name;
        EXPECT_EQ(timer.lastNs, 1'000'000'000 + c.elapsedNs) << c.name;
    }
}

TEST(GameTimer, PartialTickStaysFrozenOutsideThePlayingGame) {
    GameTimer timer{.lastNs = 0, .partialTick = 0.75f};
    // 60 ms is 1.2 ticks. Frozen holds back only the partial tick: ticks and carry advance as
    // usual.
    advanceGameTimer(timer, 60'000'000, PartialTick::Frozen);
    EXPECT_EQ(timer.ticks, 1);
    EXPECT_NEAR(timer.carry, 0.2f, 1e-6);
    EXPECT_EQ(timer.partialTick, 0.75f);
}

TEST(FrameLimiter, SettingFollowsTheOptionAndTheDisplay) {
    struct Case {
        uint8_t fpsLimit;
        std::optional<float> refresh;
        bool on;
        float fps;
    };
    // Option 0 switches the limiter off. Option 1 follows the display and stays off if the rate is
    // unknown or 0, which would otherwise be divided by. Option 2 and anything above it, like 7
    // here, mean 40 whatever the display does.
    const Case cases[] = {
        {0, 60.0f, false, 0}, {1, 60.0f, true, 60},        {1, std::nullopt, false, 0},
        {1, 0.0f, false, 0},  {2, std::nullopt, true, 40}, {7, 75.0f, true, 40},
    };
    for (const Case& c : cases) {
        FrameLimiter limiter;
        setUpLimiter(limiter, c.fpsLimit, c.refresh);
        EXPECT_EQ(limiter.on, c.on) << int(c.fpsLimit);
        if (c.on) {
            EXPECT_EQ(limiter.fps, c.fps) << int(c.fpsLimit);
        }
    }
    EXPECT_EQ(limiterPeriodNs(40), 25'000'000u);
    // 1e9 / 60 is 16,666,666.67, and a float of that size can only hold whole numbers, so it
    // rounds up. A double cut to an integer would give 16,666,666.
    EXPECT_EQ(limiterPeriodNs(60), 16'666'667u); // the quotient is a 32-bit float
}

// The work of the frame counts against the period: a frame that took 10 ms
// of a 25 ms period sleeps 15.
TEST(FrameLimiter, SleepsWhatIsLeftOfThePeriodSinceTheLastWake) {
    StepClock clock;
    FrameLimiter limiter;
    setUpLimiter(limiter, 2, std::nullopt);
    limitFrame(limiter, clock); // the first frame has nothing to wait for
    EXPECT_EQ(clock.slept, 0u);
    clock.now += 10'000'000;
    limitFrame(limiter, clock);
    EXPECT_EQ(clock.slept, 15'000'000u);
    // The delta is the frame's work alone, without the 15 ms of sleep. The wake time is taken
    // after the sleep, and the next period is measured from there.
    EXPECT_EQ(limiter.frameDeltaNs, 10'000'000u);
    EXPECT_EQ(limiter.wakeNs, clock.now);
    // 30 ms is already longer than the 25 ms period, so the total slept stays as it was.
    clock.now += 30'000'000; // a slow frame: no sleep
    limitFrame(limiter, clock);
    EXPECT_EQ(clock.slept, 15'000'000u);
    EXPECT_EQ(limiter.frameCount, 3u);
}

TEST(FrameLimiter, RefreshRateZeroRunsUnthrottled) {
    StepClock clock;
    FrameLimiter limiter;
    for (int i = 0; i < 5; ++i) {
        // Set up again before each frame, which must not disturb the measuring: the delta between
        // frames is still kept while the limiter is off.
        setUpLimiter(limiter, 1, 0.0f);
        limitFrame(limiter, clock);
        clock.now += 1'000;
    }
    EXPECT_EQ(clock.slept, 0u);
    EXPECT_EQ(limiter.frameDeltaNs, 1'000u);
}

TEST(FrameCounter, ShowsTheLastCompleteSecond) {
    FpsCounter counter{.windowStartMs = 1000};
    for (uint64_t ms = 1000; ms < 2000; ms += 100) countFrame(counter, ms);
    EXPECT_EQ(counter.shownFps, 0u);
    counter.chunkUpdates = 7;
    countFrame(counter, 2000);
    // Ten frames fall at 1000 to 1900 ms. The one at 2000 closes the window and is counted in it,
    // which makes 11, and the new window starts with none.
    EXPECT_EQ(counter.shownFps, 11u);
    EXPECT_EQ(counter.shownChunkUpdates, 7u);
    EXPECT_EQ(counter.frames, 0u);
    EXPECT_EQ(counter.windowStartMs, 2000u);
}

TEST(StatisticsFlush, AtMostEveryHundredTicksAndNeverWhileUnchanged) {
    StatMap stats;
    int32_t countdown = 0;
    int writes = 0;
    auto write = [&](StatMap& s) {
        ++writes;
        s.changed = false;
    };
    // Unchanged statistics are not written however many ticks pass, and the countdown stops at 0,
    // so a later change can be written at once.
    flushStatistics(countdown, 1000, stats, write);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(countdown, 0);

    // Changed before every tick: written on ticks 0, 100 and 200 of 250.
    for (int tick = 0; tick < 250; ++tick) {
        stats.changed = true;
        flushStatistics(countdown, 1, stats, write);
    }
    EXPECT_EQ(writes, 3);
    // The tick that writes already counts toward the hundred. Ticks 200 to 249 are 50, which
    // leaves 50.
    EXPECT_EQ(countdown, 50);
}

TEST(StatisticsFlush, AFailedWriteIsTriedAgainAHundredTicksLater) {
    StatMap stats;
    stats.changed = true;
    int32_t countdown = 0;
    int writes = 0;
    flushStatistics(countdown, 10, stats, [&](StatMap&) { ++writes; }); // changed stays set
    EXPECT_EQ(writes, 1);
    // These 90 ticks and the 10 before use up the hundred, but whether a write is due is decided
    // before the ticks are taken off. The second try therefore comes with the next call.
    flushStatistics(countdown, 90, stats, [&](StatMap&) { ++writes; });
    EXPECT_EQ(writes, 1);
    flushStatistics(countdown, 1, stats, [&](StatMap&) { ++writes; }); // tick 100
    EXPECT_EQ(writes, 2);
}

} // namespace
} // namespace quarrow
