/*
 * Turns a launch direction into a projectile's motion and a rotation that matches it. Both setters
 * run the shared aim template, which normalizes the direction, adds the spread, scales by the
 * speed and then reads the angles off the finished motion through headingOf.
 */
#include "core/entity/projectile_aim.h"

#include <cmath>

#include "core/random.h"

namespace quarrow {

namespace {

constexpr double kSpreadUnit = static_cast<double>(0.0075f);
constexpr float kPi = 3.1415927f;

// Both records keep their rotation in the same four fields.
template <typename Projectile> void aim(Projectile& p, Vec3 d, float speed, float spread, GameRandom& random) {
    const auto length = static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    // Drawn even when spread is 0, so each launch takes the same three Gaussians from the random
    // stream.
    const double gx = random.nextGaussian();
    const double gy = random.nextGaussian();
    const double gz = random.nextGaussian();
    Vec3& m = p.base.motion;
    m.x = (d.x / length + gx * kSpreadUnit * spread) * speed;
    m.y = (d.y / length + gy * kSpreadUnit * spread) * speed;
    m.z = (d.z / length + gz * kSpreadUnit * spread) * speed;
    const Heading h = headingOf(m);
    p.yaw = p.prevYaw = h.yaw;
    p.pitch = p.prevPitch = h.pitch;
}

} // namespace

// Yaw is 0 along +z and 90 along +x, and pitch is positive upward: motion (3, 4, 0) gives yaw 90
// and pitch about 53.
Heading headingOf(Vec3 m) {
    const auto horizontal = static_cast<float>(std::sqrt(m.x * m.x + m.z * m.z));
    return {static_cast<float>(std::atan2(m.x, m.z) * 180.0 / kPi),
            static_cast<float>(std::atan2(m.y, double{horizontal}) * 180.0 / kPi)};
}

void setProjectileHeading(ArrowEntity& arrow, Vec3 direction, float speed, float spread, GameRandom& random) {
    aim(arrow, direction, speed, spread, random);
    arrow.ticksInGround = 0;
}

void setThrowableHeading(ThrowableEntity& throwable, Vec3 direction, float speed, float spread, GameRandom& random) {
    aim(throwable, direction, speed, spread, random);
}

} // namespace quarrow
