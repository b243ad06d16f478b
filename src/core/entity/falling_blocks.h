// Sand and gravel falling as entities: each falls with block collision and
// settles where it lands, as a block again on a sound floor, as a dropped
// item anywhere else, or as an item when it has not landed after 100 ticks.
#pragma once

#include <cstdint>

#include "core/error.h"

namespace quarrow {

struct World;

inline constexpr uint32_t kFallingBlockMaxAge = 100; // ticks in the air before it gives up

// An error from placing or dropping leaves the settling block in the list.
Result<void> tickFallingBlocks(World& world);

} // namespace quarrow
