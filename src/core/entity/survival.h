// What the world does to the bodies in it, the same for mobs, dropped items
// and players: lava and fire, the void, drowning and falls.
#pragma once

#include <cstdint>

namespace quarrow {

inline constexpr int32_t kLavaDamage = 4;       // each touch of lava
inline constexpr int32_t kLavaFireTicks = 600;  // lava leaves a body burning this long
inline constexpr int32_t kTouchFireTicks = 300; // fire lights a body that was not burning for this long
inline constexpr double kVoidDepth = -64;       // below this everything takes void damage
inline constexpr int32_t kVoidDamage = 4;
inline constexpr int32_t kDrownAt = -20; // air counted down to this deals a drowning hit
inline constexpr int32_t kDrownDamage = 2;
inline constexpr float kSafeFall = 3; // blocks fallen without harm

} // namespace quarrow
