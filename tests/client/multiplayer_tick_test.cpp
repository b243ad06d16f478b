// The entities' step of a connected tick: other players, boats and mobs
// sliding toward the server's positions, the arm swing, and falling blocks
// that land or run out of time.
#include "client/app/multiplayer_tick.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/app/net_entities.h"
#include "core/living_world.h"
#include "core/records/entity_store.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

class MultiplayerTickTest : public ::testing::Test {
protected:
    MultiplayerTickTest() { remote.loginState = LoginState::Playing; }

    void handle(const PacketRecord& p) {
        auto r = handleServerPacket(remote, w.world, nullptr, p);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
    }
    void tick() {
        auto r = tickMultiplayerEntities(w.world, remote.remotePlayers);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
    }
    PlayerEntity& other() { return remote.remotePlayers.at(0).player; }

    LivingWorld w;
    RemoteGameState remote;
};

TEST_F(MultiplayerTickTest, AnotherPlayerSlidesToATeleportOneBlockATick) {
    handle(SpawnPlayerPacket{9, "Alice", 0, 32 * (kFloorY + 1), 0, 0, 0, 0});
    handle(EntityTeleportPacket{9, 96, 32 * (kFloorY + 1), 0, 0, 0});
    for (int t = 1; t <= 4; ++t) {
        tick();
        const double x = std::min(t, 3);
        EXPECT_DOUBLE_EQ(other().base.pos.x, x) << t;
        EXPECT_DOUBLE_EQ(other().base.prevPos.x, std::min(t - 1, 3)) << t;
        // A block a tick swings the limbs fully: 0.4 of the way each tick, then back.
        const float limbs[] = {0.4f, 0.64f, 0.784f, 0.4704f};
        EXPECT_FLOAT_EQ(other().limbSwingAmount, limbs[t - 1]) << t;
    }
}

TEST_F(MultiplayerTickTest, TurnsTheShortWayRound) {
    handle(SpawnPlayerPacket{9, "Alice", 0, 0, 0, 0, 0, 0});
    other().yaw = -170;
    handle(EntityLookPacket{9, 0, 0});
    other().base.serverTargetYaw = 170;
    tick();
    EXPECT_FLOAT_EQ(other().yaw, -170.0f - 20.0f / 3);
    tick();
    tick();
    EXPECT_FLOAT_EQ(other().yaw, -190.0f);
    EXPECT_EQ(other().base.interpolationSteps, 0);
}

TEST_F(MultiplayerTickTest, ABoatCoversItsRemainingDistanceOverSevenTicks) {
    handle(SpawnObjectPacket{4, ObjectKind::Boat, 0, 32 * 70, 0, 0, 0, 0, 0});
    handle(EntityMoveLookPacket{4, 112, 0, 0, 0, 0}); // 3.5 blocks
    BoatEntity& boat = w.world.entities.boats.at(0);
    for (int t = 1; t <= 7; ++t) {
        const double left = 3.5 - boat.base.pos.x;
        tick();
        EXPECT_DOUBLE_EQ(3.5 - boat.base.pos.x, left - left / (8 - t)) << t;
    }
    EXPECT_EQ(boat.base.pos.x, 3.5);
    EXPECT_EQ(boat.base.pos.y, 70 + 0.0); // a relative move is not lifted
}

TEST_F(MultiplayerTickTest, MobsFollowTheServerInTheirOwnTick) {
    handle(SpawnMobPacket{1, 90, 0, 32 * (kFloorY + 1), 0, 0, 0, {}});
    handle(EntityMovePacket{1, 96, 0, 0});
    tick();
    EXPECT_DOUBLE_EQ(w.world.entities.mobs.at(0).mob->base.pos.x, 1.0);
}

TEST_F(MultiplayerTickTest, ASwingRunsEightTicksAndEndsOnTheNinth) {
    handle(SpawnPlayerPacket{9, "Alice", 0, 0, 0, 0, 0, 0});
    handle(AnimationPacket{9, AnimationKind::Swing});
    std::vector<float> seen;
    for (int t = 0; t < 9; ++t) {
        tick();
        seen.push_back(other().swingFraction);
    }
    EXPECT_EQ(seen, (std::vector<float>{0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 0}));
    EXPECT_FALSE(other().swinging);
}

TEST_F(MultiplayerTickTest, FallingBlocksGoWhenTheyLandOrAfterAHundredTicks) {
    // One just above the floor lands in its first tick; one over a hole falls on.
    handle(SpawnObjectPacket{1, ObjectKind::FallingSand, 16, 32 * (kFloorY + 1) + 1, 16, 0, 0, 0, 0});
    handle(SpawnObjectPacket{2, ObjectKind::FallingSand, 656, 32 * (kFloorY + 2), 656, 0, 0, 0, 0});
    w.put({20, kFloorY, 20}, block::kAir);
    tick();
    ASSERT_EQ(w.world.entities.fallingBlocks.size(), 1u);
    EXPECT_EQ(w.world.entities.fallingBlocks[0].base.entityId, 2u);
    EXPECT_EQ(blockIdAt(w.world, {0, kFloorY + 1, 0}), block::kAir); // the server places the block
    for (int t = 2; t <= 100; ++t) tick();
    ASSERT_EQ(w.world.entities.fallingBlocks.size(), 1u);
    tick();
    EXPECT_TRUE(w.world.entities.fallingBlocks.empty());
}

} // namespace
} // namespace quarrow
