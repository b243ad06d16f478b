// A single-player world saves itself every 40 client ticks (2 seconds):
// its map data, the level file and at most 24 written chunks, going on
// through every loaded chunk from one save to the next. The saving tick only
// serialises the chunks; worker threads pack them and the ticks after it
// store them as they come ready.
#pragma once

#include <cstdint>

#include "core/error.h"

namespace quarrow {

struct AppState;

inline constexpr uint32_t kAutosaveTicks = 40;

// The tick's last step. A chunk that cannot be written is logged and
// passed over; SaveInUse, another program holding the folder, is returned.
Result<void> autosaveTick(AppState& app);

} // namespace quarrow
