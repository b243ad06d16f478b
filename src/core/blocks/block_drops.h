// What a destroyed block leaves behind: one stack or none. Nothing is
// spawned here; callers queue, thin out or replace the stack.
#pragma once

#include <cstdint>

#include "core/random.h"
#include "core/registry/item_stack.h"

namespace quarrow {

// The drop of block id with its metadata; the empty stack for nothing. Each
// block draws from random exactly as often as its rule says, whatever it
// then drops, so callers sharing the world's random stay in step.
ItemStack blockDrops(uint8_t id, uint8_t metadata, GameRandom& random);

} // namespace quarrow
