// Beds as places to come back to: the search for a free standing spot next
// to a bed, where a player who slept in it wakes and respawns.
#pragma once

#include <optional>

#include "core/types.h"

namespace quarrow {

struct World;

enum class SkipFirst : bool { No, Yes };

// A column by the bed, head area first, then the foot area, whose block
// below is an opaque cube and whose two blocks at the head's height are air;
// its position at that height. None when the head is no bed. With SkipFirst
// the first such column is passed over.
std::optional<BlockPos> findBedSpawnSpot(World& world, BlockPos head, SkipFirst skipFirst);

} // namespace quarrow
