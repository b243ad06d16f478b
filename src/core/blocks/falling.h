// Sand and gravel fall: their scheduled tick turns them into a falling-block
// entity when nothing solid is below, or drops them straight down at once
// while the world is being generated or far from loaded ground.
#pragma once

#include "core/blocks/mechanisms.h"
#include "core/error.h"
#include "core/types.h"

namespace quarrow {

inline constexpr int kFallingEntityReach = 32; // blocks around a fall that must be loaded for an entity

} // namespace quarrow
