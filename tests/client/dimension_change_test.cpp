// Portals: the portal time filling and falling, a full one (the 80th tick
// in a portal) carrying the player to the nether and back with x and z scaled, the
// dimension left saved and the other's region folder used, and on a server
// the timer only animating while the server's respawn rebuilds the world.
#include "client/app/dimension_change.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/app/client_tick.h"
#include "client/app/connected_step.h"
#include "client/app/world_session.h"
#include "client/play_fixture.h"
#include "client/world_fixture.h"
#include "core/player/player.h"
#include "core/stream/level_file.h"
#include "fake_server_peer.h"

namespace quarrow::test {
namespace {

class PortalTest : public PlayTest {
protected:
    void standInPortal() {
        put({0, kFloorY + 1, 0}, block::kPortal);
        put({0, kFloorY + 2, 0}, block::kPortal);
        player().portalCooldown = 0;
    }
    void tick() {
        auto r = clientTick(app);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
    }
};

TEST_F(PortalTest, TheTimerTriggersFillsAndFallsBack) {
    PlayerEntity& p = player();
    p.portalCooldown = 0;
    const auto inPortal = [&](PortalMode mode) {
        p.inPortal = true;
        return updatePortalTimer(app, mode);
    };
    EXPECT_EQ(inPortal(PortalMode::SinglePlayer), PortalEvent::Trigger);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(inPortal(PortalMode::SinglePlayer), PortalEvent::None);
    // Out of the portal the time falls by 0.05 a tick and stops at 0; stepping in again triggers again.
    EXPECT_EQ(updatePortalTimer(app, PortalMode::SinglePlayer), PortalEvent::None);
    EXPECT_NEAR(p.portalTime, 0.0f, 1e-6f);
    EXPECT_EQ(updatePortalTimer(app, PortalMode::SinglePlayer), PortalEvent::None);
    EXPECT_EQ(p.portalTime, 0.0f);
    EXPECT_EQ(inPortal(PortalMode::SinglePlayer), PortalEvent::Trigger);
    for (int tick = 2; tick <= 79; ++tick) ASSERT_EQ(inPortal(PortalMode::SinglePlayer), PortalEvent::None) << tick;
    EXPECT_EQ(inPortal(PortalMode::SinglePlayer), PortalEvent::Travel);
    EXPECT_EQ(p.portalTime, 1.0f);
    EXPECT_EQ(p.portalCooldown, 9);

    // Connected, a full timer carries no one: the server does.
    p.portalTime = 0.9999f;
    p.portalCooldown = 0;
    EXPECT_EQ(inPortal(PortalMode::Connected), PortalEvent::None);
    EXPECT_EQ(p.portalTime, 1.0f);
}

TEST_F(PortalTest, AFullPortalTimeEntersTheNether) {
    standInPortal();
    for (int i = 1; i <= 79; ++i) {
        tick();
        ASSERT_EQ(app.menuState, MenuState::InGame) << i;
    }
    tick();
    EXPECT_EQ(app.menuState, MenuState::Loading);
    EXPECT_EQ(app.loading.text, kEnteringNetherText);
    EXPECT_EQ(app.currentDimension, Dimension::Nether);
    EXPECT_EQ(app.world.dimension, Dimension::Nether);
    EXPECT_EQ(app.world.generator->dimension, Dimension::Nether);
    EXPECT_EQ(app.world.brightness, brightnessTable(Dimension::Nether));
    EXPECT_TRUE(app.portalPending);
    EXPECT_EQ(player().portalCooldown, 9);
    ASSERT_EQ(app.world.players.size(), 1u);
    EXPECT_EQ(app.world.playerEntities[0], app.player.get());
}

TEST_F(PortalTest, ThePlayerTravelsWithItsHorizontalPlaceScaled) {
    struct Case {
        Dimension from;
        Vec3 at, arrives;
        std::array<int32_t, 2> centre;
        std::string_view text;
    };
    const Case cases[] = {
        {Dimension::Overworld, {800, 64, -1600}, {100, 64, -200}, {100, -200}, kEnteringNetherText},
        {Dimension::Nether, {100.5, 70, -200.5}, {804, 70, -1604}, {804, -1604}, kLeavingNetherText},
    };
    for (const Case& k : cases) {
        app.currentDimension = k.from;
        app.world.time = 1234;
        app.world.spawnX = 9;
        player().base.pos = k.at;
        player().base.motion = {1, 2, 3};
        player().base.onGround = true;
        app.menuState = MenuState::InGame;
        ASSERT_TRUE(changeDimensionLocal(app).has_value());
        EXPECT_EQ(player().base.pos, k.arrives);
        EXPECT_EQ(player().base.prevPos, k.arrives);
        EXPECT_EQ(player().base.motion, (Vec3{}));
        EXPECT_FALSE(player().base.onGround);
        EXPECT_EQ((std::array{app.loading.centreX, app.loading.centreZ}), k.centre);
        EXPECT_EQ(app.loading.text, k.text);
        EXPECT_EQ(app.loading.total, 49u);
        EXPECT_EQ(app.menuState, MenuState::Loading);
        EXPECT_NE(app.currentDimension, k.from);
        EXPECT_TRUE(app.world.chunks.empty());
        // What the level file holds stays: only the dimension's contents go.
        EXPECT_EQ(app.world.time, 1234);
        EXPECT_EQ(app.world.spawnX, 9);
        EXPECT_TRUE(app.world.soundHook.present());
        EXPECT_FALSE(app.world.fileBacked); // no folder: nothing is written
    }
}

class PortalFolderTest : public WorldFolderTest {};

TEST_F(PortalFolderTest, TheDimensionLeftIsSavedAndTheNethersChunksGoToItsOwnFolder) {
    LevelInfo info;
    info.levelName = "Portal";
    info.worldSeed = 7;
    info.worldTime = 500;
    writeLevel("P", info);
    ASSERT_TRUE(startWorldSession(app, "P", "P", 0, UseSeed::No).has_value());
    app.menuState = MenuState::InGame;
    Chunk& chunk = getOrCreateChunk(app.world, 50, -100);
    chunk.modified = true;
    app.player->base.pos = {800, 64, -1600};
    ASSERT_TRUE(changeDimensionLocal(app).has_value());
    EXPECT_FALSE(std::filesystem::is_empty(world("P") / "region"));
    auto saved = loadLevelDat(*app.worldDir, "level.dat");
    ASSERT_TRUE(saved.has_value());
    ASSERT_TRUE(saved->player.has_value());
    EXPECT_EQ(saved->player->position, (Vec3{800, 64, -1600}));
    EXPECT_EQ(app.worldDir->dimension, Dimension::Nether);
    EXPECT_TRUE(app.world.fileBacked);
    EXPECT_EQ(app.world.worldDir, &*app.worldDir);

    getOrCreateChunk(app.world, 6, -13).modified = true;
    ASSERT_TRUE(saveAndQuitToTitle(app).has_value());
    ASSERT_TRUE(std::filesystem::is_directory(world("P") / "DIM-1" / "region"));
    EXPECT_FALSE(std::filesystem::is_empty(world("P") / "DIM-1" / "region"));
    WorldDir dir = *openWorldDir(world("P"));
    auto level = loadLevelDat(dir, "level.dat");
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(level->worldTime, 500);
    ASSERT_TRUE(level->player.has_value());
    EXPECT_EQ(level->player->dimension, Dimension::Nether);
}

// On a server: the timer fills but carries no one; the server's respawn rebuilds the world.
class ServerPortalTest : public PortalTest {
protected:
    ServerPortalTest() {
        auto connection = ClientConnection::start(peer.takeClientEnd());
        EXPECT_TRUE(connection.has_value());
        app.server = std::move(*beginServerSession(std::move(*connection)));
        app.world.remote = true;
        EXPECT_TRUE(peer.send({HandshakePacket{"-"}, LoginPacket{3, "", 1, 0}}));
        EXPECT_TRUE(eventually([&] {
            EXPECT_TRUE(connectedWorldStep(app));
            return app.server->remote.loginState == LoginState::Playing;
        }));
    }
    FakeServerPeer peer;
};

TEST_F(ServerPortalTest, TheTimerOnlyAnimatesAndTheServersRespawnRebuildsTheWorld) {
    standInPortal();
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(connectedWorldStep(app));
    EXPECT_EQ(player().portalTime, 1.0f);
    EXPECT_EQ(app.currentDimension, Dimension::Overworld);
    EXPECT_EQ(app.menuState, MenuState::InGame);
    // Just after a crossing the cool-down is held up while the player touches portal blocks.
    player().portalCooldown = 9;
    ASSERT_TRUE(connectedWorldStep(app));
    EXPECT_EQ(player().portalCooldown, 9); // set back to 10, then counted down

    app.actions.containers.cursor = ItemStack::of(1, 1);
    app.actions.inventoryOpen = true;
    const Vec3 at = player().base.pos;
    // The column sent after the respawn is the nether's: it outlives the rebuild.
    ASSERT_TRUE(peer.send({RespawnPacket{-1}, PreChunkPacket{3, 3, true}}));
    ASSERT_TRUE(eventually([&] {
        EXPECT_TRUE(connectedWorldStep(app));
        return app.currentDimension == Dimension::Nether;
    }));
    EXPECT_FALSE(app.server->remote.respawnPending);
    EXPECT_EQ(app.world.dimension, Dimension::Nether);
    EXPECT_EQ(app.world.brightness, brightnessTable(Dimension::Nether));
    EXPECT_TRUE(app.world.remote);
    EXPECT_TRUE(app.world.chunks.empty());
    EXPECT_EQ(app.world.worldDir, nullptr);
    EXPECT_EQ(app.terrainPool, nullptr); // a server's world is never generated here
    ASSERT_EQ(app.world.players.size(), 1u);
    EXPECT_EQ(app.world.playerEntities[0], app.player.get());
    EXPECT_EQ(player().base.pos, at);
    EXPECT_EQ(app.actions.containers.cursor, kEmptyStack);
    EXPECT_FALSE(app.actions.inventoryOpen);
    EXPECT_EQ(app.menuState, MenuState::InGame);
    EXPECT_TRUE(eventually([&] {
        EXPECT_TRUE(connectedWorldStep(app));
        return getChunk(app.world, 3, 3) != nullptr;
    }));
}

} // namespace
} // namespace quarrow::test
