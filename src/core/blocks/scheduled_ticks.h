// Running the scheduled block ticks that have come due, once per world tick.
#pragma once

#include <cstddef>

#include "core/error.h"

namespace quarrow {

struct World;

inline constexpr size_t kMaxDueTicksPerRun = 1000; // a flood of ticks spreads over several world ticks

// Takes at most kMaxDueTicksPerRun of the due ticks, earliest first (ties in
// the order they were queued), and runs those whose block is still there.
Result<void> runScheduledTicks(World& world);

} // namespace quarrow
