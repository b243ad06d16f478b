#include "core/blocks/block_drops.h"

#include "core/registry/block_ids.h"

namespace quarrow {

namespace {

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
    case block::kGravel: return random.nextInt(10) == 0 ? itemOf(318, 1) : blockOf(block::kGravel, 1); // flint
    case block::kCoalOre: return itemOf(263, 1); // coal
    case block::kLog: return blockOf(block::kLog, 1, metadata);
    case block::kLeaves: return random.nextInt(20) == 0 ? blockOf(block::kSapling, 1, metadata & 3) : kEmptyStack;
    case block::kLapisOre: return itemOf(351, static_cast<uint8_t>(4 + random.nextInt(5)), 4); // dye
    case block::kBed: return upperHalf(metadata) ? kEmptyStack : itemOf(355, 1); // bed
    case block::kWeb: return itemOf(287, 1); // string
    case block::kTallGrass: return random.nextInt(8) == 0 ? itemOf(295, 1) : kEmptyStack; // seeds
    case block::kWool: return blockOf(block::kWool, 1, metadata);
    case block::kDoubleSlab: return blockOf(block::kSlab, 2, metadata);
    case block::kSlab: return blockOf(block::kSlab, 1, metadata);
    case block::kWoodStairs: return blockOf(block::kPlanks, 1);
    case block::kRedstoneWire: return itemOf(331, 1); // redstone
    case block::kDiamondOre: return itemOf(264, 1); // diamond
    case block::kCrops: return (metadata & 15) == 7 ? itemOf(296, 1) : kEmptyStack; // wheat
    case block::kFurnace:
    case block::kBurningFurnace: return blockOf(block::kFurnace, 1);
    case block::kSignPost:
    case block::kWallSign: return itemOf(323, 1); // sign
    case block::kWoodDoor: return upperHalf(metadata) ? kEmptyStack : itemOf(324, 1); // door_wood
    case block::kIronDoor: return upperHalf(metadata) ? kEmptyStack : itemOf(330, 1); // door_iron
    case block::kRedstoneOre:
    case block::kGlowingRedstoneOre: return itemOf(331, static_cast<uint8_t>(4 + random.nextInt(2))); // redstone
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn: return blockOf(block::kRedstoneTorchOn, 1);
    case block::kSnowBlock: return itemOf(332, 4); // snowball
    case block::kClay: return itemOf(337, 4); // clay_ball
    case block::kReed: return itemOf(338, 1); // reed
    case block::kGlowstone: return itemOf(348, static_cast<uint8_t>(2 + random.nextInt(3))); // glowstone_dust
    case block::kRepeaterOff:
    case block::kRepeaterOn: return itemOf(356, 1); // repeater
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
    default: return blockOf(id, 1);
    }
}

} // namespace quarrow
