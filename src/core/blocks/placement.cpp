/*
 * Decides whether a block may go at a position, works out its starting metadata and sets it in the
 * world. placeBlock is the main path: the tests come first and change nothing, then the metadata
 * is chosen from the clicked face, the block is set, and the facing from the player's yaw is
 * written over it. The support helpers look opposite the clicked face, because the target lies one
 * step out from the clicked block: face 2 means the support is at z + 1. The yaw helpers reduce an
 * angle to a quadrant from 0 to 3 and map that to the numbering a block kind uses.
 */
#include "core/blocks/placement.h"

#include <cmath>

#include "core/blocks/block_update.h"
#include "core/blocks/mechanisms.h"
#include "core/blocks/support.h"
#include "core/blocks/tile_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Facings packed as four nibbles, read at (quadrant xor 2).
constexpr uint16_t kStairsFacings = 0x1203;
// For quadrants 0, 1, 2 and 3 this table gives 2, 5, 3 and 4, and the stairs table gives 2, 1, 3
// and 0.
constexpr uint16_t kFurnaceFacings = 0x5243;
constexpr float kPistonEyeHeight = 1.82f; // a piston placed under the eyes faces up

uint8_t idAt(World& world, BlockPos p) { return blockIdAt(world, p); }
bool normalAt(World& world, BlockPos p) { return isNormalCube(idAt(world, p)); }
bool opaqueAt(World& world, BlockPos p) { return isOpaqueCube(idAt(world, p)); }

// The quadrant must be 0 to 3. Quadrant 1 reads nibble 1 ^ 2 = 3, the highest one.
uint8_t packedFacing(uint16_t table, int quadrant) {
    return static_cast<uint8_t>((table >> (4 * (quadrant ^ 2))) & 15);
}

float reducedYaw(float yaw) {
    float r = std::fmod(yaw, 360.0f);
    // fmod keeps the sign of its input, so -90 arrives here as -90 and becomes 270. The second
    // fmod matters for tiny negative angles, where adding 360 rounds to exactly 360 and must wrap
    // to 0.
    if (r < 0) r = std::fmod(r + 360.0f, 360.0f);
    return r;
}

// The remainder of a negative number is negative in C++: -1 % 4 is -1, and adding 4 before the
// second remainder gives 3.
int nonNegativeMod4(int64_t v) { return static_cast<int>(((v % 4) + 4) % 4); }

// The repeater's quadrant: the same formula in double precision on the unreduced yaw.
int repeaterQuadrant(float yaw) {
    // For a yaw of -90 this is floor(-1 + 0.5) = -1, which wraps to quadrant 3.
    return nonNegativeMod4(floorToInt<int64_t>(static_cast<double>(yaw) * 4.0 / 360.0 + 0.5));
}

// Trapdoor metadata by the clicked side face; none for the top and bottom.
std::optional<uint8_t> trapdoorMetadata(uint8_t face) {
    switch (face) {
    case 2: return 0;
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    default: return std::nullopt;
    }
}

// The block a trapdoor of this metadata hangs on.
BlockPos trapdoorHinge(BlockPos p, uint8_t m) {
    // The inverse of trapdoorMetadata: face 2 gives metadata 0, whose hinge at z + 1 is the
    // clicked block.
    switch (m) {
    case 0: return p.offset(0, 0, 1);
    case 1: return p.offset(0, 0, -1);
    case 2: return p.offset(1, 0, 0);
    default: return p.offset(-1, 0, 0);
    }
}

uint8_t ladderMetadata(World& world, BlockPos p, uint8_t face) {
    struct Side {
        BlockPos at;
        uint8_t meta;
    };
    // Ordered so that face - 2 is the index of the clicked wall. If that wall cannot hold the
    // ladder, the first fitting one in this order is taken.
    const Side sides[4] = {
        {p.offset(0, 0, 1), 2}, {p.offset(0, 0, -1), 3}, {p.offset(1, 0, 0), 4}, {p.offset(-1, 0, 0), 5}};
    if (face >= 2 && face <= 5 && normalAt(world, sides[face - 2].at)) return sides[face - 2].meta;
    for (const Side& s : sides) {
        if (normalAt(world, s.at)) return s.meta;
    }
    return 0;
}

uint8_t leverMetadata(World& world, BlockPos p, uint8_t face) {
    if (face == 1) {
        if (!normalAt(world, below(p))) return 0;
        // A floor lever gets one of two directions at random. The draw advances the world's random
        // sequence, so it happens only when the floor can carry the lever.
        return world.random.nextInt(2) == 0 ? 5 : 6;
    }
    return supportSide(world, p, face).value_or(0);
}

uint8_t buttonMetadata(World& world, BlockPos p, uint8_t face) {
    if (auto side = supportSide(world, p, face)) return *side;
    // Reached when the clicked wall gives no support. placeBlock has already required that support
    // through canPlaceBlock, so these fallbacks serve direct calls to placementMetadata.
    if (normalAt(world, p.offset(-1, 0, 0))) return 1;
    if (normalAt(world, p.offset(1, 0, 0))) return 2;
    if (normalAt(world, p.offset(0, 0, -1))) return 3;
    if (normalAt(world, p.offset(0, 0, 1))) return 4;
    return 1;
}

uint8_t torchMetadata(World& world, BlockPos p, uint8_t face) {
    // The clicked side wins if the block there is opaque. Otherwise, and for the bottom face, the
    // neighbours decide, and 0 is the result if none fits.
    switch (face) {
    case 1:
        if (opaqueAt(world, below(p))) return 5;
        break;
    case 2:
        if (opaqueAt(world, p.offset(0, 0, 1))) return 4;
        break;
    case 3:
        if (opaqueAt(world, p.offset(0, 0, -1))) return 3;
        break;
    case 4:
        if (opaqueAt(world, p.offset(1, 0, 0))) return 2;
        break;
    case 5:
        if (opaqueAt(world, p.offset(-1, 0, 0))) return 1;
        break;
    default: break;
    }
    return torchFacingFromNeighbours(world, p).value_or(0);
}

Result<void> orientPiston(World& world, BlockPos p, Vec3 player, float yaw) {
    uint8_t facing = furnaceFacingFromYaw(yaw);
    const float px = static_cast<float>(player.x), pz = static_cast<float>(player.z);
    // Close to the block in x and z, height overrides the yaw. With player.y 65 the eye is at
    // 66.82: a piston at y 64 is 2.82 below and faces up, one at y 67 is above the eye and faces
    // down, and one at y 66 keeps the yaw facing.
    if (std::fabs(px - static_cast<float>(p.x)) < 2 && std::fabs(pz - static_cast<float>(p.z)) < 2) {
        const float eye = static_cast<float>(player.y) + kPistonEyeHeight;
        if (eye - static_cast<float>(p.y) > 2) {
            facing = 1;
        } else if (static_cast<float>(p.y) > eye) {
            facing = 0;
        }
    }
    // updatePiston reads the facing from the metadata, so it has to be written first. A piston
    // placed where it is already powered can extend at once.
    if (auto e = setBlockMetadata(world, p, facing); !e) return e;
    return updatePiston(world, p);
}

Result<void> orientRepeater(World& world, BlockPos p, uint8_t id, float yaw) {
    // The xor turns the quadrant by half a circle: yaw 0 is quadrant 0 and gives 2.
    const uint8_t m = static_cast<uint8_t>(repeaterQuadrant(yaw) ^ 2);
    if (auto e = setBlockMetadata(world, p, m); !e) return e;
    if (!isRepeaterInputPowered(world, p, m)) return kOk;
    // A repeater placed on a live input is not switched here; it is left to a block tick scheduled
    // with a delay of 1.
    return scheduleBlockTick(world, p, id, 1);
}

int chestsBeside(World& world, BlockPos p) {
    int n = 0;
    for (BlockPos q : {p.offset(-1, 0, 0), p.offset(1, 0, 0), p.offset(0, 0, -1), p.offset(0, 0, 1)}) {
        // The comparison adds 1 for a chest and 0 otherwise, so the result is 0 to 4. Chests
        // above, below or diagonal do not count.
        n += idAt(world, q) == block::kChest;
    }
    return n;
}

// What the block's kind does right after it is set: facing by yaw and its tile record.
Result<void> afterPlacing(World& world, BlockPos p, uint8_t id, float yaw) {
    switch (id) {
    case block::kDispenser:
    case block::kFurnace: {
        if (auto e = setBlockMetadata(world, p, furnaceFacingFromYaw(yaw)); !e) return e;
        if (id == block::kDispenser) {
            dispenserAt(world, p);
        } else {
            furnaceAt(world, p);
        }
        return kOk;
    }
    case block::kChest: chestAt(world, p); return kOk;
    case block::kWoodStairs:
    case block::kStoneStairs: return setBlockMetadata(world, p, stairsFacingFromYaw(yaw) & 15);
    case block::kPumpkin:
    case block::kJackOLantern: return setBlockMetadata(world, p, pumpkinFacingFromYaw(yaw));
    default: return kOk;
    }
}

} // namespace

int yawQuadrant(float yaw) {
    // Adding 0.5 centres each quadrant on a multiple of 90 degrees: 44 gives 0 and 45 gives 1. A
    // yaw of 350 gives floor(4.39) = 4, which wraps to 0.
    const float q = std::floor(reducedYaw(yaw) * 4.0f / 360.0f + 0.5f);
    return nonNegativeMod4(saturatingCast<int64_t>(q));
}

uint8_t pumpkinFacingFromYaw(float yaw) {
    // The extra 2 is half a turn compared with yawQuadrant, so yaw 0 gives 2 and yaw 180 gives 0.
    const float q = std::floor(reducedYaw(yaw) * 4.0f / 360.0f + 2.5f);
    return static_cast<uint8_t>(nonNegativeMod4(saturatingCast<int64_t>(q)));
}

uint8_t stairsFacingFromYaw(float yaw) { return packedFacing(kStairsFacings, yawQuadrant(yaw)); }
uint8_t furnaceFacingFromYaw(float yaw) { return packedFacing(kFurnaceFacings, yawQuadrant(yaw)); }

// Requires the clicked wall itself to be a normal cube; other walls are not tried. The top and
// bottom faces give none.
std::optional<uint8_t> supportSide(World& world, BlockPos p, uint8_t face) {
    switch (face) {
    case 2:
        if (normalAt(world, p.offset(0, 0, 1))) return 4;
        break;
    case 3:
        if (normalAt(world, p.offset(0, 0, -1))) return 3;
        break;
    case 4:
        if (normalAt(world, p.offset(1, 0, 0))) return 2;
        break;
    case 5:
        if (normalAt(world, p.offset(-1, 0, 0))) return 1;
        break;
    default: break;
    }
    return std::nullopt;
}

// The rule without a clicked face. canPlaceBlock answers for ladders, levers and buttons itself,
// so their cases here serve direct callers.
bool canPlaceDefault(World& world, BlockPos p, uint8_t id) {
    switch (id) {
    case block::kSapling:
    case block::kTallGrass:
    case block::kDandelion:
    case block::kRose: {
        const uint8_t ground = idAt(world, below(p));
        return ground == block::kGrass || ground == block::kDirt || ground == block::kFarmland;
    }
    case block::kDeadBush: return idAt(world, below(p)) == block::kSand;
    case block::kBrownMushroom:
    case block::kRedMushroom: return opaqueAt(world, below(p));
    case block::kTorch:
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn: return torchFacingFromNeighbours(world, p).has_value();
    case block::kLadder:
    case block::kButton: return hasButtonSupport(world, p);
    case block::kLever: return hasLeverSupport(world, p);
    case block::kFence: {
        const uint8_t ground = idAt(world, below(p));
        return ground == block::kFence || isSolidMaterial(blockInfo(ground).material);
    }
    default: return canStay(world, p, id);
    }
}

bool canPlaceBlock(World& world, BlockPos p, uint8_t id, uint8_t face) {
    switch (id) {
    case block::kLadder: return hasButtonSupport(world, p);
    case block::kLever: return face == 1 ? normalAt(world, below(p)) : supportSide(world, p, face).has_value();
    case block::kButton: return supportSide(world, p, face).has_value();
    case block::kTrapdoor: {
        if (!inHeightRange(p.y)) return false;
        auto m = trapdoorMetadata(face);
        // The test of m comes first because the top and bottom faces have no metadata to look up a
        // hinge with.
        return m && opaqueAt(world, trapdoorHinge(p, *m));
    }
    default: return canPlaceDefault(world, p, id);
    }
}

bool isDoubleChestAt(World& world, BlockPos p) { return idAt(world, p) == block::kChest && chestsBeside(world, p) > 0; }

// Run before the chest is set, so p is not counted. One single chest beside p is allowed and makes
// a pair; two chests beside it, or one that already has a partner, would make a group of three or
// more.
bool canPlaceChest(World& world, BlockPos p) {
    if (chestsBeside(world, p) > 1) return false;
    for (BlockPos q : {p.offset(-1, 0, 0), p.offset(1, 0, 0), p.offset(0, 0, -1), p.offset(0, 0, 1)}) {
        if (isDoubleChestAt(world, q)) return false;
    }
    return true;
}

uint8_t placementMetadata(World& world, BlockPos p, uint8_t id, uint8_t face, uint8_t itemMetadata) {
    switch (id) {
    case block::kLadder: return ladderMetadata(world, p, face);
    case block::kLever: return leverMetadata(world, p, face);
    case block::kButton: return buttonMetadata(world, p, face);
    case block::kTrapdoor: return trapdoorMetadata(face).value_or(0);
    default: break;
    }
    // Chosen by render type rather than id, so whatever block is drawn as a torch gets its facing
    // this way. Blocks with no rule keep the item's metadata.
    if (blockInfo(id).renderType == RenderType::Torch) return torchMetadata(world, p, face);
    return itemMetadata;
}

Result<void> orientationOnPlace(World& world, BlockPos p, uint8_t id, Vec3 playerPos, float yaw) {
    if (blockInfo(id).pistonBase) return orientPiston(world, p, playerPos, yaw);
    if (id == block::kRepeaterOff || id == block::kRepeaterOn) return orientRepeater(world, p, id, yaw);
    return kOk;
}

Result<Placed> placeBlock(World& world, BlockPos p, uint8_t id, uint8_t face, uint8_t itemMetadata, Vec3 playerPos,
                          float yaw) {
    if (!inHeightRange(p.y) || !blockInfo(idAt(world, p)).replaceable) return Placed::No;
    if (!canPlaceBlock(world, p, id, face)) return Placed::No;
    if (id == block::kChest && !canPlaceChest(world, p)) return Placed::No;
    // The lever's random draw happens in here, after the tests, so a refused placement does not
    // reach it.
    const uint8_t m = placementMetadata(world, p, id, face, itemMetadata);
    if (auto e = setBlockAndMetadata(world, p, id, m); !e) return std::unexpected(e.error());
    // From here on the block is already in the world, and an error returns without taking it out
    // again.
    if (auto e = afterPlacing(world, p, id, yaw); !e) return std::unexpected(e.error());
    if (auto e = orientationOnPlace(world, p, id, playerPos, yaw); !e) return std::unexpected(e.error());
    return Placed::Yes;
}

} // namespace quarrow
