#include "client/app/particle_update.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/records/entity_records.h"
#include "core/world/world.h"

namespace quarrow::test {
namespace {

// A particle high in an empty world, where nothing stops it.
Particle floating(ParticleKind kind, int32_t life) {
    Particle p;
    p.pos = p.prevPos = {0.5, 100, 0.5};
    p.width = p.height = 0.2;
    p.kind = kind;
    p.life = life;
    return p;
}

class ParticleUpdateTest : public ::testing::Test {
protected:
    ParticleUpdateTest() { resetWorld(world); }
    std::vector<Particle>& particles() { return world.entities.particles; }
    World world;
};

// A particle of life 0 goes in its first tick; the last one takes its place
// and still moves in that tick, exactly once.
TEST_F(ParticleUpdateTest, LifeZeroGoesAtOnceAndTheLastMovesInItsPlace) {
    particles() = {floating(ParticleKind::BlockFragment, 0), floating(ParticleKind::BlockFragment, 0),
                   floating(ParticleKind::Flame, 5)};
    particles()[2].motion = {0, 1, 0};
    tickParticles(world);
    ASSERT_EQ(particles().size(), 1u);
    EXPECT_EQ(particles()[0].kind, ParticleKind::Flame);
    EXPECT_EQ(particles()[0].age, 1);
    EXPECT_EQ(particles()[0].pos.y, 101);
}

// Smoke, dust and explosion smoke darken one tile step by step and show the
// last tile, 0, on the last tick of their life, then go.
TEST_F(ParticleUpdateTest, SmokeTilesRunDownToZero) {
    for (const ParticleKind kind : {ParticleKind::Smoke, ParticleKind::Dust, ParticleKind::Explosion}) {
        SCOPED_TRACE(int(kind));
        particles() = {floating(kind, 4)};
        std::vector<int> tiles;
        for (int tick = 0; tick < 4; ++tick) {
            tickParticles(world);
            ASSERT_EQ(particles().size(), 1u);
            tiles.push_back(particles()[0].tile);
        }
        EXPECT_EQ(tiles, (std::vector<int>{5, 3, 1, 0}));
        tickParticles(world);
        EXPECT_TRUE(particles().empty());
    }
}

// A bubble lives only in water, a splash dies in water: each goes at once
// where the other belongs. The portal particle ignores blocks and ends at
// its origin.
TEST_F(ParticleUpdateTest, BubblesLeaveAirAndPortalParticlesReturnHome) {
    Chunk& chunk = getOrCreateChunk(world, 0, 0);
    chunk.setBlockId(blockIndexOf({0, 100, 0}), 9);
    Particle bubble = floating(ParticleKind::Bubble, 10);
    bubble.pos = bubble.prevPos = {0.5, 110, 0.5};
    Particle splash = floating(ParticleKind::Splash, 10);
    splash.pos = splash.prevPos = {0.5, 100.5, 0.5};
    particles() = {bubble, splash};
    tickParticles(world);
    EXPECT_TRUE(particles().empty());

    Particle portal = floating(ParticleKind::Portal, 4);
    portal.origin = {3, 50, 3};
    portal.motion = {1, 1, 1};
    particles() = {portal};
    for (int tick = 0; tick < 4; ++tick) tickParticles(world);
    // The fourth tick starts at age 3 of 4: f = 3/4, so g = 1 + f - 2f^2 = 0.625.
    ASSERT_EQ(particles().size(), 1u);
    EXPECT_DOUBLE_EQ(particles()[0].pos.x, 3.625);
    EXPECT_DOUBLE_EQ(particles()[0].pos.y, 50.875);
}

TEST_F(ParticleUpdateTest, PickupEffectLivesThreeTicks) {
    world.entities.pickupEffects.resize(2);
    world.entities.pickupEffects[1].age = 1;
    tickPickupEffects(world);
    tickPickupEffects(world);
    EXPECT_EQ(world.entities.pickupEffects.size(), 1u);
    tickPickupEffects(world);
    EXPECT_TRUE(world.entities.pickupEffects.empty());
}

} // namespace
} // namespace quarrow::test
