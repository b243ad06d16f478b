// Running the scheduled block ticks that have come due, once per world tick.
#pragma once

#include <cstddef>

#include "core/error.h"

namespace quarrow {

struct World;

inline constexpr size_t kMaxDueTicksPerRun = 1000; // a flood of ticks spreads over several world ticks

// Orders the pending ticks by due time (ties keep their order), takes at most
// kMaxDueTicksPerRun that are due and runs those whose block is still there.
Result<void> runScheduledTicks(World& world);

} // namespace quarrow
