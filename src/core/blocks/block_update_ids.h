// The block ids that the block-update, fluid and light code names.
#pragma once

#include <cstdint>

namespace quarrow::ids {

inline constexpr uint8_t kAir = 0;
inline constexpr uint8_t kCobblestone = 4;
// Liquid ids come in pairs, flowing on the even number and still on the next. The update code
// relies on this: 11 & ~1 gives 10, and 10 + 1 gives 11 back.
inline constexpr uint8_t kFlowingWater = 8;
inline constexpr uint8_t kStillWater = 9;
inline constexpr uint8_t kFlowingLava = 10;
inline constexpr uint8_t kStillLava = 11;
inline constexpr uint8_t kLog = 17;
inline constexpr uint8_t kLeaves = 18;
inline constexpr uint8_t kDispenser = 23;
inline constexpr uint8_t kNoteBlock = 25;
inline constexpr uint8_t kPoweredRail = 27;
inline constexpr uint8_t kDetectorRail = 28;
inline constexpr uint8_t kStickyPiston = 29;
inline constexpr uint8_t kWeb = 30;
inline constexpr uint8_t kPiston = 33;
// A piston head is a block of its own beside its base, so removing it has to find and remove that
// base separately.
inline constexpr uint8_t kPistonHead = 34;
inline constexpr uint8_t kSlab = 44;
inline constexpr uint8_t kTnt = 46;
inline constexpr uint8_t kObsidian = 49;
inline constexpr uint8_t kTorch = 50;
inline constexpr uint8_t kFire = 51;
inline constexpr uint8_t kWoodStairs = 53;
inline constexpr uint8_t kRedstoneWire = 55;
inline constexpr uint8_t kFarmland = 60;
inline constexpr uint8_t kBurningFurnace = 62;
inline constexpr uint8_t kWoodDoor = 64;
inline constexpr uint8_t kRail = 66;
inline constexpr uint8_t kStoneStairs = 67;
inline constexpr uint8_t kLever = 69;
inline constexpr uint8_t kStonePlate = 70;
inline constexpr uint8_t kIronDoor = 71;
inline constexpr uint8_t kWoodPlate = 72;
inline constexpr uint8_t kGlowingRedstoneOre = 74;
// The unlit and lit torch have separate ids, as the two repeater states do. Switching one through
// setBlockAndMetadata is therefore a change of id and runs the removal behaviour of the old state.
inline constexpr uint8_t kRedstoneTorchOff = 75;
inline constexpr uint8_t kRedstoneTorchOn = 76;
inline constexpr uint8_t kButton = 77;
inline constexpr uint8_t kIce = 79;
inline constexpr uint8_t kReed = 83;
inline constexpr uint8_t kGlowstone = 89;
inline constexpr uint8_t kPortal = 90;
inline constexpr uint8_t kRepeaterOff = 93;
inline constexpr uint8_t kRepeaterOn = 94;
inline constexpr uint8_t kLockedChest = 95;
inline constexpr uint8_t kTrapdoor = 96;

} // namespace quarrow::ids
