// The held stack used on the block in view, once the block itself has not
// taken the click: buckets, bone meal, seeds, flint and steel and hoes act
// on the block; paintings, signs, boats, beds, minecarts, records and doors
// make something there; blocks, and items that stand for a block, are
// placed against the clicked face. Every use that consumes takes one item
// only after its effect, so a use that fails part-way keeps the stack held.
#pragma once

#include "core/player/player_actions.h"
#include "core/player/use_result.h"
#include "core/world/ray_trace.h"

namespace quarrow {

inline constexpr double kBucketReach = 5.0; // buckets and boats reach further than the hand

// The held stack on the hit block (the hand's own ray; absent when nothing
// is in view), in the order of the item's kind. No when the item does
// nothing here, so a client may still use it in the air.
UseResult useHeldItem(PlayerActions& actions, const BlockHit& hit);

// The uses one by one; each takes the hand's ray hit and reports No when
// the item does not apply there.
UseResult useBucket(PlayerActions& actions); // traces its own longer ray
UseResult useBonemeal(PlayerActions& actions, const BlockHit& hit);
UseResult plantSeeds(PlayerActions& actions, const BlockHit& hit);
UseResult useFlintAndSteel(PlayerActions& actions, const BlockHit& hit);
UseResult tillWithHoe(PlayerActions& actions, const BlockHit& hit);
UseResult placePainting(PlayerActions& actions, const BlockHit& hit);
UseResult placeSign(PlayerActions& actions, const BlockHit& hit);
UseResult placeBoat(PlayerActions& actions); // traces its own longer ray
UseResult placeBed(PlayerActions& actions, const BlockHit& hit);
UseResult insertRecord(PlayerActions& actions, const BlockHit& hit);
UseResult placeMinecart(PlayerActions& actions, const BlockHit& hit);
UseResult placeHeldBlock(PlayerActions& actions, const BlockHit& hit, uint8_t blockId);
UseResult placeDoor(PlayerActions& actions, const BlockHit& hit);

// Whether a block ends the bone meal's walk across grass: single player's
// rule is a normal cube; a server's is a solid material drawn as a plain
// cube, so glass and leaves stop its walk too.
bool stopsGrassWalk(uint8_t blockId, GrassWalkStop rule = GrassWalkStop::NormalCube);

// A slab set on a slab of its kind joins it into a double slab below.
Result<void> mergeSlabs(World& world, BlockPos pos);

// Facings from the yaw in degrees: a standing sign's 16 steps, a bed's
// quarter (0 +z, 1 -x, 2 -z, 3 +x), a door's quarter before its hinge.
uint8_t signFacingFromYaw(float yaw);
uint8_t bedFacingFromYaw(float yaw);
int doorFacingFromYaw(float yaw);

} // namespace quarrow
