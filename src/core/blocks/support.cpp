// The support table, by block id.
#include "core/blocks/support.h"

#include "core/blocks/block_drops.h"
#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

uint8_t idAt(World& world, BlockPos p) { return blockIdAt(world, p); }
uint8_t idBelow(World& world, BlockPos p) { return idAt(world, below(p)); }
// Opaque cube, normal cube and solid material are three separate tests, and each rule below picks
// its own. Swapping one for another changes which blocks can hold something up.
bool opaqueAt(World& world, BlockPos p) { return isOpaqueCube(idAt(world, p)); }
bool normalAt(World& world, BlockPos p) { return isNormalCube(idAt(world, p)); }
bool solidAt(World& world, BlockPos p) { return isSolidMaterial(blockInfo(idAt(world, p)).material); }

// The four horizontal neighbours in the order x-1, x+1, z-1, z+1.
BlockPos side(BlockPos p, int i) {
    static constexpr int kDx[4] = {-1, 1, 0, 0};
    static constexpr int kDz[4] = {0, 0, -1, 1};
    return p.offset(kDx[i], 0, kDz[i]);
}

// Small plants need light 8 or the open sky; in a chunk not loaded they do not stay.
bool plantLightHolds(World& world, BlockPos p) {
    Chunk* chunk = chunkAt(world, p);
    // Leaving here also keeps the height map below from being read through a null chunk.
    if (chunk == nullptr) return false;
    if (effectiveLightValueAt(world, p) >= 8) return true;
    // A plant at or above its column's height counts as under the open sky, whatever its light
    // value.
    return p.y >= chunk->heightMap[static_cast<size_t>(columnIndex(p.x, p.z))];
}

// The block behind a wall-mounted ladder or sign, by its facing 2..5.
std::optional<BlockPos> behindWallBlock(BlockPos p, uint8_t metadata) {
    if (metadata < 2 || metadata > 5) return std::nullopt;
    // The facing points away from the wall, so the support is one step the other way. Metadata
    // outside 2 to 5 names no wall, and canStay then lets the block fall.
    return p - facingStep(metadata);
}

// The support of a torch, lever or button by attachment 1..5; none otherwise.
std::optional<BlockPos> attachedSupport(BlockPos p, uint8_t attachment) {
    // torchFacingFromNeighbours dereferences the answer for codes 1 to 5 unchecked, so each of
    // them must keep a position.
    switch (attachment) {
    case 1: return p.offset(-1, 0, 0);
    case 2: return p.offset(1, 0, 0);
    case 3: return p.offset(0, 0, -1);
    case 4: return p.offset(0, 0, 1);
    case 5: return below(p);
    default: return std::nullopt;
    }
}

// The low two bits give the step from foot to head and bit 8 marks the head. Metadata 0 looks for
// a bed at z+1, metadata 8 at z-1. Only the id is compared, so any bed block there will do.
bool bedCanStay(World& world, BlockPos p) {
    static constexpr int kDx[4] = {0, -1, 0, 1};
    static constexpr int kDz[4] = {1, 0, -1, 0};
    const uint8_t m = blockMetadataAt(world, p);
    const int d = m & 3;
    const int sign = (m & 8) ? -1 : 1; // the head looks back to its foot
    return idAt(world, p.offset(sign * kDx[d], 0, sign * kDz[d])) == block::kBed;
}

bool doorCanStay(World& world, BlockPos p, uint8_t id) {
    // The upper half (bit 8) asks only for the same door below it. The lower half needs both its
    // upper half and an opaque floor, so when the floor goes the lower half fails first and the
    // upper follows once it is gone.
    if (blockMetadataAt(world, p) & 8) return idBelow(world, p) == id;
    return idAt(world, above(p)) == id && isOpaqueCube(idBelow(world, p));
}

// One solid neighbour is enough to refuse the cactus, even on good ground.
bool cactusCanStay(World& world, BlockPos p) {
    for (int i = 0; i < 4; ++i) {
        if (solidAt(world, side(p, i))) return false;
    }
    const uint8_t under = idBelow(world, p);
    return under == block::kCactus || under == block::kSand;
}

bool reedCanStay(World& world, BlockPos p) {
    const uint8_t under = idBelow(world, p);
    // A reed on another reed needs no water of its own; only the lowest one is tested for it.
    if (under == block::kReed) return true;
    if (under != block::kGrass && under != block::kDirt) return false;
    // Water is looked for beside the ground block, one level below the reed, not beside the reed
    // itself.
    const BlockPos ground = below(p);
    for (int i = 0; i < 4; ++i) {
        const uint8_t beside = idAt(world, side(ground, i));
        if (beside == block::kFlowingWater || beside == block::kStillWater) return true;
    }
    return false;
}

bool trapdoorCanStay(World& world, BlockPos p) {
    static constexpr int kDx[4] = {0, 0, 1, -1};
    static constexpr int kDz[4] = {1, -1, 0, 0};
    // The low two bits choose the one neighbour it hangs on, 0 for z+1 up to 3 for x-1; the higher
    // bits have no part in support.
    const int d = blockMetadataAt(world, p) & 3;
    return opaqueAt(world, p.offset(kDx[d], 0, kDz[d]));
}

bool torchCanStay(World& world, BlockPos p) {
    // A torch with attachment 1 to 5 depends on that block alone, even if another neighbour could
    // hold it. With any other metadata, one opaque cube among the five places is enough.
    if (auto support = attachedSupport(p, blockMetadataAt(world, p))) return opaqueAt(world, *support);
    return torchFacingFromNeighbours(world, p).has_value();
}

bool onGroundBlock(uint8_t under) {
    return under == block::kGrass || under == block::kDirt || under == block::kFarmland;
}

} // namespace

// The result uses the same codes as attachedSupport, so it can serve as a torch's attachment; the
// lowest code wins when several fit.
std::optional<uint8_t> torchFacingFromNeighbours(World& world, BlockPos p) {
    for (uint8_t code = 1; code <= 5; ++code) {
        if (opaqueAt(world, *attachedSupport(p, code))) return code;
    }
    return std::nullopt;
}

// Says only that some side would hold a button. canStay is stricter and tests the side its
// metadata names.
bool hasButtonSupport(World& world, BlockPos p) {
    for (int i = 0; i < 4; ++i) {
        if (normalAt(world, side(p, i))) return true;
    }
    return false;
}

bool hasLeverSupport(World& world, BlockPos p) { return hasButtonSupport(world, p) || normalAt(world, below(p)); }

bool canRailStay(World& world, BlockPos p) {
    if (!isNormalCube(idBelow(world, p))) return false;
    const uint8_t id = idAt(world, p);
    const uint8_t m = blockMetadataAt(world, p);
    // Powered and detector rails keep something else in bit 8, so it is masked off: metadata 10 is
    // shape 2. A plain rail uses its whole metadata as the shape. The id is read from the world,
    // so the mask applies only once the rail stands at p.
    const uint8_t shape = (id == block::kPoweredRail || id == block::kDetectorRail) ? (m & 7) : m;
    switch (shape) {
    // Shapes 2 to 5 need a normal cube at one side as well as below; shape 2 needs it at x+1.
    case 2: return normalAt(world, p.offset(1, 0, 0));
    case 3: return normalAt(world, p.offset(-1, 0, 0));
    case 4: return normalAt(world, p.offset(0, 0, -1));
    case 5: return normalAt(world, p.offset(0, 0, 1));
    default: return true;
    }
}

bool canStay(World& world, BlockPos p, uint8_t id) {
    // Only the id is given, so metadata comes from the world at p and must already be that of the
    // block in question.
    const uint8_t m = blockMetadataAt(world, p);
    switch (id) {
    case block::kSapling:
    case block::kTallGrass:
    case block::kDandelion:
    case block::kRose: return plantLightHolds(world, p) && onGroundBlock(idBelow(world, p));
    case block::kDeadBush: return plantLightHolds(world, p) && idBelow(world, p) == block::kSand;
    case block::kCrops: return plantLightHolds(world, p) && idBelow(world, p) == block::kFarmland;
    case block::kBrownMushroom:
    // Mushrooms turn the light rule round: too much light removes them, and open sky is no
    // substitute.
    case block::kRedMushroom: return effectiveLightValueAt(world, p) < 14 && isOpaqueCube(idBelow(world, p));
    case block::kBed: return bedCanStay(world, p);
    case block::kPoweredRail:
    case block::kDetectorRail:
    case block::kRail: return canRailStay(world, p);
    case block::kTorch:
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn: return torchCanStay(world, p);
    case block::kRedstoneWire:
    case block::kStonePlate:
    case block::kWoodPlate:
    case block::kRepeaterOff:
    case block::kRepeaterOn: return isNormalCube(idBelow(world, p));
    case block::kSignPost:
    case block::kCake: return isSolidMaterial(blockInfo(idBelow(world, p)).material);
    case block::kWoodDoor:
    case block::kIronDoor: return doorCanStay(world, p, id);
    // A ladder needs a normal cube behind it, while a wall sign below is content with a solid
    // material.
    case block::kLadder: {
        auto behind = behindWallBlock(p, m);
        return behind && normalAt(world, *behind);
    }
    case block::kWallSign: {
        auto behind = behindWallBlock(p, m);
        return behind && solidAt(world, *behind);
    }
    case block::kLever: {
        const auto support = attachedSupport(p, m & 7);
        // Attachments 1 to 4 name a wall; every other value, 5 included, means the block below.
        return normalAt(world, support ? *support : below(p));
    }
    case block::kButton: {
        const uint8_t attachment = m & 7;
        // Attachment 5 would name the block below, which cannot hold a button, so it is cut off
        // here and the button falls, as it does for 0.
        auto support = attachment <= 4 ? attachedSupport(p, attachment) : std::nullopt;
        return support && normalAt(world, *support);
    }
    case block::kSnowLayer: return isOpaqueCube(idBelow(world, p));
    case block::kCactus: return cactusCanStay(world, p);
    case block::kReed: return reedCanStay(world, p);
    case block::kTrapdoor: return trapdoorCanStay(world, p);
    // A block without a rule needs no support.
    default: return true;
    }
}

Result<void> dropIfCannotStay(World& world, BlockPos p, uint8_t id) {
    if (canStay(world, p, id)) return kOk;
    // The metadata must be read before the block becomes air, since the drop depends on it.
    const uint8_t m = blockMetadataAt(world, p);
    // blockDrops may yield nothing; the block then goes without leaving an item.
    if (const ItemStack drop = blockDrops(id, m, world.random); drop.present) {
        world.pendingDrops.push_back({p, drop});
    }
    // A sign has a record in signTiles besides its block, so that is taken out along with it.
    if (id == block::kSignPost || id == block::kWallSign) removeSign(world.signTiles, p);
    return setBlockAndMetadata(world, p, block::kAir, 0);
}

} // namespace quarrow
