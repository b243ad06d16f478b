// The clocks of the frame driver, apart from the frame itself so that they
// can be run on any clock: the frame limiter, the 20-per-second game timer
// that says how many ticks a frame runs, the frame-rate window and the
// statistics flush that the due ticks drive.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/player/stats.h"

namespace quarrow {

class Clock;

inline constexpr float kFixedFrameRate = 40;     // fpsLimit 2 and above
inline constexpr int32_t kMaxTicksPerFrame = 10; // a slow frame never makes the game run faster later
inline constexpr double kMaxFrameSeconds = 1;    // a longer frame counts as one second
inline constexpr int32_t kStatsFlushTicks = 100; // the stats file is written at most this often

struct FrameLimiter {
    uint64_t frameCount = 0;   // saturating
    uint64_t lastStartNs = 0;  // the clock at the previous frame's limiter step
    uint64_t wakeNs = 0;       // the clock right after the previous frame's sleep, or non-sleep
    uint64_t frameDeltaNs = 0; // since the previous frame's limiter step, at least 1
    float fps = 0;
    bool on = false;
};

// fpsLimit 0 switches the limiter off; 1 follows the display's refresh rate
// when it is known (none, or 0, is not) and is off when not; anything else
// runs at 40 a second.
void setUpLimiter(FrameLimiter& limiter, uint8_t fpsLimit, std::optional<float> refreshRate);
// 1e9 / fps in 32-bit float, truncated.
uint64_t limiterPeriodNs(float fps);
// Counts the frame and sleeps what is left of the period since the last
// wake-up, so the frame's own work counts against the period.
void limitFrame(FrameLimiter& limiter, Clock& clock);

struct GameTimer {
    uint64_t lastNs = 0;
    float ticksPerSecond = 20;
    float speed = 1;
    int32_t ticks = 0;     // due in this frame, 0..10
    float carry = 0;       // the fraction of a tick carried to the next frame
    float partialTick = 0; // the fraction the renderer interpolates with
};

// Whether partialTick follows the timer (in game, not paused) or stays frozen.
enum class PartialTick : bool { Frozen, Follows };
void advanceGameTimer(GameTimer& timer, uint64_t nowNs, PartialTick partial);

// Frames and chunk rebuilds of the current one-second window, and those of
// the last complete one, which the debug overlay shows.
struct FpsCounter {
    uint32_t frames = 0;
    uint32_t chunkUpdates = 0;
    uint32_t shownFps = 0;
    uint32_t shownChunkUpdates = 0;
    uint64_t windowStartMs = 0;
};
void countFrame(FpsCounter& counter, uint64_t nowMs);

// Once per due tick: the statistics are written when they changed and the
// countdown has run out, which sets it to 100 again. A failed write is not
// looked at; the map stays changed and is tried again 100 ticks later.
void flushStatistics(int32_t& countdown, int32_t ticks, StatMap& stats, const std::function<void(StatMap&)>& write);

} // namespace quarrow
