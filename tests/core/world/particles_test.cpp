#include <cmath>

#include <gtest/gtest.h>

#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/world/particles.h"

namespace quarrow {
namespace {

// Dust keeps the base particle's size and takes three quarters of its scale.
TEST(Particles, DustKeepsTheBaseSizeAtThreeQuartersOfItsScale) {
    GameRandom a(9), b(9);
    const Particle base = initParticle({1, 2, 3}, {}, a);
    const Particle dust = initDustParticle({1, 2, 3}, 0, 0, 0, b);
    EXPECT_EQ(dust.width, 0.2);
    EXPECT_EQ(dust.height, 0.2);
    EXPECT_FLOAT_EQ(dust.scale, base.scale * 0.75f);
    EXPECT_EQ(dust.kind, ParticleKind::Dust);
}

// A burst's fourth argument is a velocity, and its bubbles lie within a
// block of the position on each axis.
TEST(Particles, BurstCarriesTheVelocityAndScattersWithinABlock) {
    EntityStore store;
    GameRandom random(4);
    const Vec3 at{10, 20, 30}, velocity{1, 0, -1};
    spawnParticleBurst(store, at, velocity, random);
    ASSERT_EQ(store.particles.size(), 8u);
    for (const Particle& p : store.particles) {
        EXPECT_LT(std::abs(p.pos.x - at.x), 1.0);
        EXPECT_LT(std::abs(p.pos.y - at.y), 1.0);
        EXPECT_LT(std::abs(p.pos.z - at.z), 1.0);
        EXPECT_NEAR(p.motion.x, 0.2, 0.02);
        EXPECT_NEAR(p.motion.z, -0.2, 0.02);
        EXPECT_EQ(p.kind, ParticleKind::Bubble);
    }
}

} // namespace
} // namespace quarrow
