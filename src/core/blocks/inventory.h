// Stack arithmetic shared by the container screens, item pickup and the
// give command: how big a stack may grow, whether two stacks merge, and how
// a stack is spread over a row of slots.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/error.h"
#include "core/records/player_entity.h"
#include "core/registry/item_stack.h"

namespace quarrow {

class GameRandom;
struct EntityStore;

// 64 for blocks, the item row's limit for items.
int maxStackOf(const ItemStack& stack);

// Same id, item flag and damage. Block ids compare on their low byte: a
// stack can never name a block above 255, but a damaged save could try.
bool sameItem(const ItemStack& a, const ItemStack& b);

// Moves as much of `stack` into the destinations as fits: first onto
// matching stacks in order (only for stackable items), then what is left
// into the first empty destination. `stack` keeps what did not move.
void mergeIntoSlots(std::span<ItemStack* const> destinations, ItemStack& stack);

// Puts the stack into the 36 storage slots (hotbar first), topping up
// matching stacks before taking empty ones. Returns the count that did not fit.
int addToPlayerInventory(std::span<ItemStack, kPlayerSlots> inventory, const ItemStack& stack);

// Throws the whole stack forward from the player's eye as a dropped item
// that cannot be picked up for 40 ticks.
void dropPlayerItem(EntityStore& store, const PlayerEntity& player, const ItemStack& stack, GameRandom& random);

} // namespace quarrow
