// Block ids that the redstone, piston, door, rail and support code names.
#pragma once

#include <cstdint>

namespace quarrow::bid {

// Gives block ids names as compile-time constants of the byte type that block queries use, so they
// can serve as case labels. The numbers have gaps (3 is followed by 6), so they cannot index a
// dense table.
inline constexpr uint8_t kAir = 0;
inline constexpr uint8_t kStone = 1;
inline constexpr uint8_t kGrass = 2;
inline constexpr uint8_t kDirt = 3;
inline constexpr uint8_t kSapling = 6;
inline constexpr uint8_t kFlowingWater = 8;
inline constexpr uint8_t kStillWater = 9;
inline constexpr uint8_t kFlowingLava = 10;
inline constexpr uint8_t kStillLava = 11;
inline constexpr uint8_t kSand = 12;
inline constexpr uint8_t kGravel = 13;
inline constexpr uint8_t kGlass = 20;
inline constexpr uint8_t kDispenser = 23;
inline constexpr uint8_t kNoteBlock = 25;
inline constexpr uint8_t kBed = 26;
inline constexpr uint8_t kPoweredRail = 27;
inline constexpr uint8_t kDetectorRail = 28;
inline constexpr uint8_t kStickyPiston = 29;
inline constexpr uint8_t kTallGrass = 31;
inline constexpr uint8_t kDeadBush = 32;
inline constexpr uint8_t kPiston = 33;
inline constexpr uint8_t kPistonHead = 34;
inline constexpr uint8_t kMovingPiston = 36;
inline constexpr uint8_t kDandelion = 37;
inline constexpr uint8_t kRose = 38;
inline constexpr uint8_t kBrownMushroom = 39;
inline constexpr uint8_t kRedMushroom = 40;
inline constexpr uint8_t kObsidian = 49;
inline constexpr uint8_t kTorch = 50;
inline constexpr uint8_t kSpawner = 52;
inline constexpr uint8_t kChest = 54;
inline constexpr uint8_t kRedstoneWire = 55;
inline constexpr uint8_t kCrops = 59;
inline constexpr uint8_t kFarmland = 60;
inline constexpr uint8_t kFurnace = 61;
inline constexpr uint8_t kBurningFurnace = 62;
inline constexpr uint8_t kSignPost = 63;
inline constexpr uint8_t kWoodDoor = 64;
inline constexpr uint8_t kLadder = 65;
inline constexpr uint8_t kRail = 66;
inline constexpr uint8_t kWallSign = 68;
// Levers and buttons keep one id in both states: bit 8 of the metadata is the switch, the low
// three bits the attachment.
inline constexpr uint8_t kLever = 69;
inline constexpr uint8_t kStonePlate = 70;
inline constexpr uint8_t kIronDoor = 71;
inline constexpr uint8_t kWoodPlate = 72;
inline constexpr uint8_t kRedstoneOre = 73;
// Glowing is a separate id, and a timed tick turns it back into plain ore with metadata 0.
inline constexpr uint8_t kGlowingRedstoneOre = 74;
inline constexpr uint8_t kRedstoneTorchOff = 75;
// The lit state is in the id, so switching rewrites the block and must carry the attachment
// metadata over.
inline constexpr uint8_t kRedstoneTorchOn = 76;
inline constexpr uint8_t kButton = 77;
inline constexpr uint8_t kSnowLayer = 78;
inline constexpr uint8_t kCactus = 81;
inline constexpr uint8_t kReed = 83;
inline constexpr uint8_t kJukebox = 84;
inline constexpr uint8_t kCake = 92;
inline constexpr uint8_t kRepeaterOff = 93;
// With the lit state in the id, the metadata is free for facing (bits 0 and 1) and delay (bits 2
// and 3).
inline constexpr uint8_t kRepeaterOn = 94;
inline constexpr uint8_t kTrapdoor = 96;

} // namespace quarrow::bid
