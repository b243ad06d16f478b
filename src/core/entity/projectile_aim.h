// Aiming a projectile: the launch heading with a random spread, and the
// yaw and pitch that follow from it. Arrows and thrown snowballs and eggs
// share the one rule.
#pragma once

#include "core/records/entity_records.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;

inline constexpr double kArrowSize = 0.5;
inline constexpr double kThrowableSize = 0.25;

// Aims along the direction at the speed, spread by three Gaussian draws
// (x, y, z); an arrow also forgets how long it was stuck.
void setProjectileHeading(ArrowEntity& arrow, Vec3 direction, float speed, float spread, GameRandom& random);
void setThrowableHeading(ThrowableEntity& throwable, Vec3 direction, float speed, float spread, GameRandom& random);

} // namespace quarrow
