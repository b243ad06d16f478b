// What a use does to the stack in the selected hotbar slot: one item
// consumed, tools worn, and the used and broken statistics they count.
#pragma once

#include <cstdint>

#include "core/registry/item_stack.h"

namespace quarrow {

struct PlayerEntity;
struct StatMap;

// One item less; the slot empties at 0.
void consumeHeldItem(PlayerEntity& player);

// The held slot becomes exactly this stack, whatever it held.
void replaceHeldItem(PlayerEntity& player, const ItemStack& stack);

// The used statistic of a block or item; grass counts as dirt and so on.
void countItemUse(StatMap& stats, ItemRef item);

// Wears the held stack by amount and counts the use; a stack worn out
// empties its slot and counts as broken. Nothing for 0 or an empty slot.
// Without statistics (a server) nothing is counted.
void damageHeldItem(PlayerEntity& player, int32_t amount, StatMap* stats);

} // namespace quarrow
