// A right click on a block gives the block the first answer: containers
// open their screens, doors and switches toggle, a jukebox gives back its
// record, a cake is eaten. Blocks without an answer, redstone ore and an
// empty jukebox let the held item have its turn.
#pragma once

#include "core/error.h"
#include "core/player/player_actions.h"
#include "core/player/use_result.h"
#include "core/types.h"

namespace quarrow {

struct ContainerSession;
struct PlayerEntity;
struct World;

// The client's answer of the block at pos (inside the world, chunk loaded).
// No means the click goes on to the held item.
UseResult activateClickedBlock(PlayerActions& actions, BlockPos pos);

// The answers that open no screen, shared with a server: note blocks,
// doors, trapdoors, levers, buttons, repeaters, redstone ore, the jukebox
// and the cake. No for every other block, screens and beds included.
UseResult activateSharedBlock(World& world, PlayerEntity& player, BlockPos pos);

// A normal cube on the chest, or on a chest beside it, keeps the lid shut.
bool isChestBlocked(World& world, BlockPos pos);

// Opens the chest screen (both halves' records made) unless the lid is blocked.
void openChest(World& world, ContainerSession& screens, BlockPos pos);
void openDispenser(World& world, ContainerSession& screens, BlockPos pos);
void openFurnace(World& world, ContainerSession& screens, BlockPos pos);

// A jukebox playing a record stops and drops it. No when it holds none.
UseResult ejectRecord(World& world, BlockPos pos);

// A slice for a hurt player, the last one takes the cake away; nothing at
// full health. Also the left click's answer.
Result<void> eatCake(World& world, PlayerEntity& player, BlockPos pos);

// The ore glows and sparks. Also the left click's answer.
Result<void> touchRedstoneOre(World& world, BlockPos pos);

} // namespace quarrow
