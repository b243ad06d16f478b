// Names for the built-in item ids that code switches on or makes: drops,
// dispenser shots, digging tools. The item table holds what each id is.
#pragma once

#include <cstdint>

namespace quarrow::item {

inline constexpr uint16_t kArrow = 262;
inline constexpr uint16_t kString = 287;
inline constexpr uint16_t kFeather = 288;
inline constexpr uint16_t kGunpowder = 289;
inline constexpr uint16_t kSeeds = 295;
inline constexpr uint16_t kPorkRaw = 319;
inline constexpr uint16_t kPorkCooked = 320;
inline constexpr uint16_t kPainting = 321;
inline constexpr uint16_t kSnowball = 332;
inline constexpr uint16_t kLeather = 334;
inline constexpr uint16_t kSlimeBall = 341;
inline constexpr uint16_t kEgg = 344;
inline constexpr uint16_t kDye = 351; // damage 0: the ink sac
inline constexpr uint16_t kBone = 352;
inline constexpr uint16_t kShears = 359;
inline constexpr uint16_t kRecord13 = 2256;
inline constexpr uint16_t kRecordCat = 2257;

} // namespace quarrow::item
