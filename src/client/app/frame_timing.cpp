/*
 * Turns clock readings into sleeps, due ticks and per-second counts, with all state kept in
 * structs the caller owns. In a frame, setUpLimiter comes before limitFrame, and advanceGameTimer
 * sets the tick count that flushStatistics then consumes. Elapsed times are unsigned differences,
 * so the clock must not run backwards.
 */
#include "client/app/frame_timing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/app/platform.h"

namespace quarrow {

void setUpLimiter(FrameLimiter& limiter, uint8_t fpsLimit, std::optional<float> refreshRate) {
    switch (fpsLimit) {
    case 0: limiter.on = false; return;
    case 1:
        // A display that reports a rate of 0 does not know its rate.
        limiter.on = refreshRate.has_value() && *refreshRate != 0;
        if (limiter.on) limiter.fps = *refreshRate;
        return;
    default:
        limiter.fps = kFixedFrameRate;
        limiter.on = true;
        return;
    }
}

// At 40 frames a second this is 25,000,000 ns; fps must not be 0, which limitFrame checks first.
uint64_t limiterPeriodNs(float fps) { return static_cast<uint64_t>(1'000'000'000.0f / fps); }

void limitFrame(FrameLimiter& limiter, Clock& clock) {
    if (limiter.frameCount != std::numeric_limits<uint64_t>::max()) ++limiter.frameCount;
    const uint64_t now = clock.nowNs();
    limiter.frameDeltaNs = std::max<uint64_t>(now - limiter.lastStartNs, 1);
    if (limiter.on && limiter.fps != 0) {
        const uint64_t period = limiterPeriodNs(limiter.fps);
        const uint64_t elapsed = now - limiter.wakeNs;
        // The comparison comes first because the unsigned difference would wrap on a late frame.
        // With a 25 ms period and 10 ms of work it sleeps 15 ms.
        if (period > elapsed) clock.sleepNs(period - elapsed);
    }
    limiter.lastStartNs = now;
    // Read again after the sleep, so oversleeping is not charged to the next frame.
    limiter.wakeNs = clock.nowNs();
}

void advanceGameTimer(GameTimer& timer, uint64_t nowNs, PartialTick partial) {
    const double seconds = std::min(double(nowNs - timer.lastNs) / 1e9, kMaxFrameSeconds);
    timer.lastNs = nowNs;
    const auto due = static_cast<float>(seconds * timer.speed * timer.ticksPerSecond + timer.carry);
    // Ticks above the cap are dropped, not carried: a full second makes 20 due, runs 10 and
    // carries only the fraction. At 60 ms, 1.2 are due: one runs and 0.2 is carried.
    timer.ticks = std::min(static_cast<int32_t>(due), kMaxTicksPerFrame);
    timer.carry = due - std::trunc(due);
    if (partial == PartialTick::Follows) timer.partialTick = timer.carry;
}

void countFrame(FpsCounter& counter, uint64_t nowMs) {
    ++counter.frames;
    // The window closes on the first frame at least 1000 ms after its start, so a slow frame
    // stretches it.
    if (nowMs - counter.windowStartMs > 999) {
        counter.shownFps = counter.frames;
        counter.shownChunkUpdates = counter.chunkUpdates;
        counter.frames = 0;
        counter.chunkUpdates = 0;
        counter.windowStartMs = nowMs;
    }
}

void flushStatistics(int32_t& countdown, int32_t ticks, StatMap& stats, const std::function<void(StatMap&)>& write) {
    for (int32_t i = 0; i < ticks; ++i) {
        if (stats.changed && countdown <= 0) {
            write(stats);
            countdown = kStatsFlushTicks;
        }
        // Counts down in the tick of the write too, so the next write can come 100 ticks later at
        // the earliest.
        if (countdown > 0) --countdown;
    }
}

} // namespace quarrow
