/*
 * Maps a block id and its metadata to the stack it leaves, in one switch. Cases fall into four
 * kinds: a fixed substitute, the block itself with metadata kept as damage, a random count or
 * chance, and nothing. Ids not listed drop themselves.
 */
#include "core/blocks/block_drops.h"

#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"

namespace quarrow {

namespace {

// Damage is cut to four bits, so callers may pass raw metadata. The second field is what separates
// a block from an item with the same number.
ItemStack blockOf(uint8_t id, uint8_t count, uint8_t damage = 0) {
    return ItemStack{id, false, static_cast<uint16_t>(damage & 15), count, true};
}

ItemStack itemOf(uint16_t id, uint8_t count, uint8_t damage = 0) {
    return ItemStack{id, true, static_cast<uint16_t>(damage & 15), count, true};
}

// Top half of a door, head of a bed.
constexpr bool upperHalf(uint8_t metadata) { return (metadata & 8) != 0; }

} // namespace

ItemStack blockDrops(uint8_t id, uint8_t metadata, GameRandom& random) {
    switch (id) {
    case block::kStone:
    case block::kStoneStairs: return blockOf(block::kCobblestone, 1);
    case block::kGrass:
    case block::kFarmland: return blockOf(block::kDirt, 1);
    // One draw decides between the two: flint for one result in ten, otherwise the gravel itself.
    case block::kGravel: return random.nextInt(10) == 0 ? itemOf(item::kFlint, 1) : blockOf(block::kGravel, 1);
    case block::kCoalOre: return itemOf(item::kCoal, 1);
    case block::kLog: return blockOf(block::kLog, 1, metadata);
    // Only the low two metadata bits carry over to the sapling; the higher bits are dropped so
    // that they don't end up in its damage.
    case block::kLeaves: return random.nextInt(20) == 0 ? blockOf(block::kSapling, 1, metadata & 3) : kEmptyStack;
    // Four to eight pieces, with damage 4 selecting which dye.
    case block::kLapisOre: return itemOf(item::kDye, static_cast<uint8_t>(4 + random.nextInt(5)), 4);
    // Only the half without bit 8 drops the item, so a bed whose two halves are both destroyed
    // yields one, not two. The doors below follow the same rule.
    case block::kBed: return upperHalf(metadata) ? kEmptyStack : itemOf(item::kBed, 1);
    case block::kWeb: return itemOf(item::kString, 1);
    case block::kTallGrass: return random.nextInt(8) == 0 ? itemOf(item::kSeeds, 1) : kEmptyStack;
    case block::kWool: return blockOf(block::kWool, 1, metadata);
    // Two single slabs, with the metadata kept so that the slab's variety survives.
    case block::kDoubleSlab: return blockOf(block::kSlab, 2, metadata);
    case block::kSlab: return blockOf(block::kSlab, 1, metadata);
    case block::kWoodStairs: return blockOf(block::kPlanks, 1);
    case block::kRedstoneWire: return itemOf(item::kRedstone, 1);
    case block::kDiamondOre: return itemOf(item::kDiamond, 1);
    // Wheat comes only from metadata 7; earlier stages give the empty stack.
    case block::kCrops: return (metadata & 15) == 7 ? itemOf(item::kWheat, 1) : kEmptyStack;
    case block::kFurnace:
    case block::kBurningFurnace: return blockOf(block::kFurnace, 1);
    case block::kSignPost:
    case block::kWallSign: return itemOf(item::kSign, 1);
    case block::kWoodDoor: return upperHalf(metadata) ? kEmptyStack : itemOf(item::kWoodDoor, 1);
    case block::kIronDoor: return upperHalf(metadata) ? kEmptyStack : itemOf(item::kIronDoor, 1);
    case block::kRedstoneOre:
    // Four or five, from a single draw; the glowing state drops the same as the plain one.
    case block::kGlowingRedstoneOre: return itemOf(item::kRedstone, static_cast<uint8_t>(4 + random.nextInt(2)));
    case block::kRedstoneTorchOff:
    // Both states give the lit torch's id, so torches picked up in either state are the same item.
    case block::kRedstoneTorchOn: return blockOf(block::kRedstoneTorchOn, 1);
    case block::kSnowBlock: return itemOf(item::kSnowball, 4);
    case block::kClay: return itemOf(item::kClayBall, 4);
    case block::kReed: return itemOf(item::kReed, 1);
    // Two to four pieces.
    case block::kGlowstone: return itemOf(item::kGlowstoneDust, static_cast<uint8_t>(2 + random.nextInt(3)));
    case block::kRepeaterOff:
    case block::kRepeaterOn: return itemOf(item::kRepeater, 1);
    case block::kAir: // a stack of air would be a phantom item in every caller
    case block::kFlowingWater:
    case block::kStillWater:
    case block::kFlowingLava:
    case block::kStillLava:
    case block::kGlass:
    case block::kDeadBush:
    case block::kPistonHead:
    case block::kMovingPiston:
    case block::kBookshelf:
    case block::kFire:
    case block::kMobSpawner:
    case block::kSnowLayer:
    case block::kIce:
    case block::kPortal:
    case block::kCake: return kEmptyStack;
    // The metadata is not passed on, so damage is 0. A block that must keep its variety, or drop
    // something else, needs its own case above.
    default: return blockOf(id, 1);
    }
}

} // namespace quarrow
