// Where a player may place a block and how it ends up facing: support
// tests by the clicked face, the metadata a placed block starts with, the
// facings taken from the player's yaw, and the rule that a chest joins at
// most one other chest.
#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct World;

// Face: the clicked block's side (0 bottom .. 5 east); the target is the
// clicked block moved one step toward it.
bool canPlaceBlock(World& world, BlockPos pos, uint8_t id, uint8_t face);
bool canPlaceDefault(World& world, BlockPos pos, uint8_t id);
bool canPlaceChest(World& world, BlockPos pos);
bool isDoubleChestAt(World& world, BlockPos pos);

uint8_t placementMetadata(World& world, BlockPos pos, uint8_t id, uint8_t face, uint8_t itemMetadata);

// The wall a lever or button on a side face hangs from, as its metadata.
std::optional<uint8_t> supportSide(World& world, BlockPos pos, uint8_t face);

// The quarter of the compass the yaw (degrees) points to, 0..3.
int yawQuadrant(float yaw);
uint8_t pumpkinFacingFromYaw(float yaw);
uint8_t stairsFacingFromYaw(float yaw);
uint8_t furnaceFacingFromYaw(float yaw);

// Turns pistons toward the player and repeaters away from them after placing.
Result<void> orientationOnPlace(World& world, BlockPos pos, uint8_t id, Vec3 playerPos, float yaw);

enum class Placed : bool { No, Yes };

// The whole placing of block id at pos by a player, in order: the target
// must be replaceable, the block allowed there, then it is set with its
// metadata, faced by the yaw, given its tile record and oriented.
Result<Placed> placeBlock(World& world, BlockPos pos, uint8_t id, uint8_t face, uint8_t itemMetadata, Vec3 playerPos,
                          float yaw);

} // namespace quarrow
