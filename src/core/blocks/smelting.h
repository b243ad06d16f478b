// Smelting: what a furnace makes of its input, whether it can smelt now, and
// how long each fuel burns.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/blocks/tile_entity.h"
#include "core/registry/item_stack.h"

namespace quarrow {

// Every result is one item; the input's damage plays no part.
struct SmeltingEntry {
    ItemRef input;
    ItemRef result;
    uint16_t resultDamage = 0;
};

extern const std::array<SmeltingEntry, 10> smeltingTable;

// The one-item stack the input smelts into, or nothing.
std::optional<ItemStack> smeltingOutput(ItemRef input);

// Whether the furnace can smelt now: its input (slot 0) has a result and the
// output (slot 2) is empty or holds that result below its stack limit.
bool smeltingResult(const FurnaceTile& furnace);

// Burn time in ticks; 0 for the empty stack and whatever does not burn.
uint16_t fuelValue(const ItemStack& stack);

} // namespace quarrow
