// Support rules: many blocks need a block to rest on or hang from. canStay
// answers whether that support is there; dropIfCannotStay removes a block
// whose support has gone and drops its item.
#pragma once

#include <cstdint>
#include <optional>

#include "core/blocks/mechanisms.h"
#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

// The rule for id at p; the block at p is not read, only the id given.
bool canStay(World& world, BlockPos p, uint8_t id);

// The first of x-1, x+1, z-1, z+1, below with an opaque cube, as 1..5.
std::optional<uint8_t> torchFacingFromNeighbours(World& world, BlockPos p);

bool hasButtonSupport(World& world, BlockPos p);
bool hasLeverSupport(World& world, BlockPos p);

} // namespace quarrow
