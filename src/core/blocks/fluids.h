// Water and lava: the scheduled tick of the four liquid ids. A liquid keeps
// its level in the metadata nibble: 0 a source, 1..7 thinner further away,
// 8 and up falling, fed from above.
#pragma once

#include <array>
#include <cstdint>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

enum class Liquid : uint8_t { Water, Lava };

inline constexpr uint32_t kNoFlowPath = 1000; // cost of a direction with no drop within reach

// Ids other than 8..11 are left alone.
Result<void> tickFluid(World& world, BlockPos p);

// Writes the still id, keeping the level; records and announces the change
// but notifies nobody and schedules nothing.
Result<void> settleFluid(World& world, BlockPos p, Liquid liquid);

// Lava may replace water; water never replaces lava.
bool canFlowInto(World& world, BlockPos p, Liquid liquid);

// Sideways steps from p to the nearest place where the liquid could fall,
// searching at most 4 deep and never straight back; kNoFlowPath when none.
uint32_t fluidFlowCost(World& world, BlockPos p, Liquid liquid, uint32_t depth, int fromDirection);

// The cost of spreading from p in each direction (x-, x+, z-, z+).
std::array<uint32_t, 4> fluidSpreadCosts(World& world, BlockPos p, Liquid liquid);

} // namespace quarrow
