#include "client/app/local_player.h"

#include <gtest/gtest.h>

#include "client/play_fixture.h"
#include "core/player/stats.h"
#include "core/registry/block_table.h"

namespace quarrow::test {
namespace {

using LocalPlayerTest = PlayTest;

int32_t stat(const AppState& app, GeneralStat s) { return app.stats.find(StatKey::general(s)).value_or(0); }

// A landing deals the fall beyond 3 blocks, rounded up, with the step sound
// of the block landed on; a fall of 2 or more counts as fallen.
TEST_F(LocalPlayerTest, LandingDealsTheFallBeyondThreeBlocks) {
    struct Case {
        float fall;
        int32_t damage;
        int32_t counted; // hundredths of a block
    };
    const std::string_view step = stepSoundOf(blockInfo(block::kStone).stepSound).name;
    for (const Case c : {Case{1.5f, 0, 0}, Case{2.5f, 0, 250}, Case{3.0f, 0, 300}, Case{3.5f, 1, 350}}) {
        SCOPED_TRACE(c.fall);
        PlayerEntity& p = player();
        p.health = kPlayerMaxHealth;
        p.hurtResistance = 0;
        p.base.pos = p.base.prevPos = {0.5, kFloorY + 1, 0.5};
        p.base.motion = {0, -0.5, 0};
        p.fallDistance = c.fall;
        sounds.clear();
        app.stats = {};
        const Vec3 before = p.base.pos;
        updateLocalPlayer(app);
        countMovementStats(app, before);
        EXPECT_TRUE(p.base.onGround);
        EXPECT_EQ(p.fallDistance, 0);
        EXPECT_EQ(p.health, kPlayerMaxHealth - c.damage);
        EXPECT_EQ(played(step), c.damage > 0 ? 1u : 0u);
        EXPECT_EQ(stat(app, GeneralStat::DistanceFallen), c.counted);
    }
}

// Under water air runs down by one a tick; at -20 it starts again from 0
// with the first drowning damage.
TEST_F(LocalPlayerTest, AirRunsOutUnderWater) {
    fill({-2, kFloorY + 1, -2}, {2, kFloorY + 8, 2}, block::kStillWater);
    PlayerEntity& p = player();
    for (int tick = 1; tick <= 320; ++tick) {
        updateLocalPlayer(app);
        if (tick < 320) {
            ASSERT_EQ(p.air, kFullAir - tick) << tick;
            ASSERT_EQ(p.health, kPlayerMaxHealth) << tick;
        }
    }
    EXPECT_EQ(p.air, 0);
    EXPECT_TRUE(p.drownedThisTick);
    EXPECT_EQ(p.health, kPlayerMaxHealth - 2);
    updateLocalPlayer(app);
    EXPECT_EQ(p.air, -1);
    EXPECT_FALSE(p.drownedThisTick);
}

// The forward key walks the player where it looks (yaw 0 is +z), counted as
// walked; with a container screen open the keys do nothing.
TEST_F(LocalPlayerTest, ForwardKeyWalksUnlessAScreenIsOpen) {
    for (const bool screenOpen : {false, true}) {
        SCOPED_TRACE(screenOpen);
        PlayerEntity& p = player();
        p.base.pos = p.base.prevPos = {0.5, kFloorY + 1, 0.5};
        p.base.motion = {0, -0.0784, 0}; // gravity's pull on a player standing on the ground
        app.stats = {};
        app.actions.inventoryOpen = screenOpen;
        app.movementKeys.forward = 1;
        for (int tick = 0; tick < 10; ++tick) {
            const Vec3 before = p.base.pos;
            updateLocalPlayer(app);
            countMovementStats(app, before);
        }
        if (screenOpen) {
            EXPECT_EQ(p.base.pos.z, 0.5);
            EXPECT_EQ(stat(app, GeneralStat::DistanceWalked), 0);
        } else {
            EXPECT_GT(p.base.pos.z, 1.2);
            EXPECT_NEAR(p.base.pos.x, 0.5, 1e-9);
            EXPECT_NEAR(stat(app, GeneralStat::DistanceWalked), (p.base.pos.z - 0.5) * 100, 10);
        }
        EXPECT_EQ(stat(app, GeneralStat::MinutesPlayed), 10);
    }
}

// A ride whose vehicle is gone (a server removed it) counts as none: the
// player walks; on a boat that is there the keys steer it instead.
TEST_F(LocalPlayerTest, AMissingVehicleCountsAsNone) {
    for (const bool boatThere : {false, true}) {
        SCOPED_TRACE(boatThere);
        PlayerEntity& p = player();
        app.world.entities.boats.clear();
        if (boatThere) {
            BoatEntity boat;
            boat.base = newEntityBase({0.5, kFloorY + 1, 0.5}, kBoatWidth, kBoatHeight);
            boat.base.entityId = 77;
            app.world.entities.boats.push_back(boat);
        }
        p.ridingEntityId = 77;
        p.base.pos = p.base.prevPos = {0.5, kFloorY + 1, 0.5};
        p.base.motion = {0, -0.0784, 0};
        app.movementKeys.forward = 1;
        for (int tick = 0; tick < 5; ++tick) updateLocalPlayer(app);
        if (boatThere) {
            EXPECT_EQ(p.base.pos.z, 0.5);
            EXPECT_GT(p.steering.z, 0);
        } else {
            EXPECT_GT(p.base.pos.z, 0.6);
        }
        EXPECT_EQ(p.ridingEntityId, 77u); // the server says when the ride ends
    }
}

} // namespace
} // namespace quarrow::test
