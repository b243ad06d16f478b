// The left mouse button: the arm swing, a hit on the entity under the
// crosshair, the few blocks that answer a left click, and digging, which
// the client tick drives while the button is held: the progress per tick by
// tool and block, and the break itself with its harvest rule, tool wear,
// spilled container contents and drops.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/player/player_actions.h"
#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

struct PlayerEntity;
struct StatMap;
struct World;

inline constexpr int32_t kAirClickCooldown = 10; // ticks a click on air keeps further clicks off
inline constexpr int32_t kIgnitedTntFuse = 80;

// What a hit with the held stack deals; 1 bare-handed or with anything but a tool.
int32_t meleeDamage(const ItemStack& held);

// Whether breaking the block with the held stack drops anything: rock,
// iron and snow need a fitting tool, every other material does not.
bool canHarvest(const ItemStack& held, uint8_t blockId);

// How much faster than the hand the held stack digs the block.
float digSpeed(const ItemStack& held, uint8_t blockId);

// The share of the block dug in one tick; 1 or more breaks it at once.
float digProgressPerTick(World& world, const PlayerEntity& player, uint8_t blockId);

// The wear a tool takes for each block it breaks.
int32_t toolWear(const ItemStack& held, uint8_t blockId);

// Starts a swing of the arm and, while connected, shows it to the others.
Result<void> swingArm(PlayerActions& actions);

// A left click. Nothing while the free camera is on or a click on air
// still cools down.
Result<void> attackOrDig(PlayerActions& actions);

// The click that starts a dig, made by whoever decides the world (single
// player or a server): a fire on the clicked face goes out, a note block
// plays, and TNT clicked with flint and steel is marked to be primed.
Result<void> clickDugBlock(World& world, const PlayerEntity& player, BlockPos pos, uint8_t face);

// One client tick with the attack button held: starts or goes on digging
// the block under the crosshair (a new block is clicked, or its start sent
// while connected), adds the tick's progress with its sound and particle,
// and breaks it at full progress; nothing in view stops the dig. A
// block that breaks in one tick does so without sound or particle.
Result<void> continueDigging(PlayerActions& actions);

// The break itself, shared with a server: the block becomes air (primed
// TNT starts its fuse), its records go and spill their contents, the held
// tool wears, and only a harvest drops anything and counts as mined (in
// stats, when given). True when harvested.
Result<bool> breakBlockAsPlayer(World& world, PlayerEntity& player, BlockPos pos, uint8_t blockId, uint8_t metadata,
                                StatMap* stats);

// The dug block breaks. While connected the server decides what becomes of it.
Result<void> finishBreakingBlock(PlayerActions& actions, BlockPos pos, uint8_t blockId);

} // namespace quarrow
