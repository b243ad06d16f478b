// The client's login and per-tick exchange against a fake server on the
// codec: the order of the login, protocol violations, the first reason
// winning, the player's state going out, the server's entities moving in
// the ticks after their packets, and a connection that ends sending the
// player to the title with its reason in the chat.
#include "client/app/server_session.h"

#include <gtest/gtest.h>

#include "client/app/connected_step.h"
#include "client/input_fixture.h"
#include "core/player/player.h"
#include "fake_server_peer.h"
#include "net/protocol_limits.h"

namespace quarrow::test {
namespace {

// Ties a real client session to a fake server, with a bare world and player in place of the app.
// Tests move it by hand: tick sends the client's side, and serverSends delivers the server's.
class ServerSessionTest : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT returns from the function, which a constructor does not allow.
    // The player already exists here, as its default initializer runs before this body.
    ServerSessionTest() {
        auto connection = ClientConnection::start(peer.takeClientEnd());
        EXPECT_TRUE(connection.has_value());
        auto s = beginServerSession(std::move(*connection));
        EXPECT_TRUE(s.has_value());
        session = std::move(*s);
        addPlayer(world, player);
    }

    // The server's packets, received until all of them were handled.
    void serverSends(const std::vector<PacketRecord>& packets) {
        ASSERT_TRUE(peer.send(packets));
        // Packets may arrive over several reads, so the count is summed across polls. A failed
        // read adds nothing, and the wait then ends as a failed test.
        size_t handled = 0;
        ASSERT_TRUE(eventually([&] {
            auto n = receiveServerPackets(*session, world, player.get());
            handled += n.value_or(0);
            return handled >= packets.size();
        }));
    }
    // Sending the state only queues packets; the flush hands them to the connection. Without it
    // the fake server would wait for nothing.
    void tick() {
        ASSERT_TRUE(sendPlayerState(*session, *player));
        flushToServer(*session);
    }
    // The client speaks first: its handshake goes out with the first tick, and its login only
    // after the server's handshake was handled. The server's login then gives the entity id 7 and
    // the seed 42, and play begins.
    void logIn() {
        tick();
        ASSERT_EQ(peer.receive(), (std::optional<PacketRecord>(HandshakePacket{"Player"})));
        serverSends({HandshakePacket{"-"}});
        tick();
        ASSERT_EQ(peer.receive(), (std::optional<PacketRecord>(LoginPacket{kProtocolVersion, "Player", 0, 0})));
        serverSends({LoginPacket{7, "", 42, 0}});
        ASSERT_EQ(session->remote.loginState, LoginState::Playing);
    }

    FakeServerPeer peer;
    std::unique_ptr<ServerSession> session;
    World world;
    std::shared_ptr<PlayerEntity> player = newClientPlayer();
};

TEST_F(ServerSessionTest, LogsInInOrder) {
    // Beginning a session queues nothing; the handshake waits for the first tick.
    EXPECT_FALSE(session->connection->waitingBytes());
    logIn();
    EXPECT_EQ(session->remote.ownEntityId, 7);
    EXPECT_EQ(session->remote.seed, 42);
    EXPECT_TRUE(session->link.playing());
    EXPECT_FALSE(sessionEnded(*session));
}

TEST_F(ServerSessionTest, ViolationsAndDisconnectsCloseWithTheFirstReason) {
    struct Case {
        const char* name;
        std::vector<PacketRecord> packets;
        std::string reason;
    };
    // Each case begins before the server's handshake. A disconnect is accepted even then, while
    // chat, login and time packets are violations.
    const std::vector<Case> cases = {
        {"chat first", {ChatPacket{"hi"}}, std::string(kSpokeOutOfTurn)},
        {"login before the handshake", {LoginPacket{7, "", 0, 0}}, std::string(kSpokeOutOfTurn)},
        {"two disconnects", {DisconnectPacket{"first"}, DisconnectPacket{"second"}}, "first"},
        {"a violation, then a disconnect",
         {TimeUpdatePacket{5}, DisconnectPacket{"late"}},
         std::string(kSpokeOutOfTurn)},
        {"an empty reason", {DisconnectPacket{""}}, ""},
    };
    for (const Case& c : cases) {
        // Only the game state starts over; the connection and the peer are the same for all cases.
        session->remote = RemoteGameState{};
        // The packets behind the closing one are still read and counted, or this wait would not
        // end. They just no longer change the reason.
        serverSends(c.packets);
        EXPECT_EQ(session->remote.loginState, LoginState::Closed) << c.name;
        // An empty reason is still a reason: the optional must hold an empty string and not be
        // unset.
        EXPECT_EQ(session->remote.disconnectReason, std::optional<std::string>(c.reason)) << c.name;
        EXPECT_TRUE(sessionEnded(*session)) << c.name;
    }
}

TEST_F(ServerSessionTest, ThePlayerGoesOutOncePlaying) {
    logIn();
    tick(); // no position before the server placed the player
    // Sneaking and the slot are sent as changes, so the tick after this sends both, and the tick
    // after standing up sends only the stop.
    player->base.sneaking = true;
    player->selectedSlot = 3;
    tick();
    player->base.sneaking = false;
    tick();
    serverSends({PlayerPositionLookPacket{1, 65.62, 64, 2, 0, 0, false}});
    tick();
    tick();
    std::vector<PacketRecord> sent;
    // A packet that does not come is replaced by a Noop, so the comparison below shows which one
    // is missing.
    for (int i = 0; i < 5; ++i) sent.push_back(peer.receive().value_or(NoopPacket{}));
    // The list begins with the sneaking, which proves that the tick right after the login sent
    // nothing. The actions carry entity id 7 from the login. The position goes out on both ticks
    // although the player did not move, with y before the eye height, the reverse of the order in
    // which the server sent them.
    const std::vector<PacketRecord> expected = {
        EntityActionPacket{7, EntityAction::StartSneaking},
        HeldSlotPacket{3},
        EntityActionPacket{7, EntityAction::StopSneaking},
        PlayerPositionLookPacket{1, 64, 64 + 1.62, 2, 0, 0, false},
        PlayerPositionLookPacket{1, 64, 64 + 1.62, 2, 0, 0, false},
    };
    EXPECT_EQ(sent, expected);
}

// Runs the whole app's connected step, so each test builds its own session into app.server.
class ConnectedStepTest : public InputTest {};

TEST_F(ConnectedStepTest, AnEndedConnectionSendsThePlayerToTheTitleWithItsReason) {
    FakeServerPeer peer;
    auto connection = ClientConnection::start(peer.takeClientEnd());
    ASSERT_TRUE(connection.has_value());
    app.server = std::move(*beginServerSession(std::move(*connection)));
    app.world.remote = true;
    app.player = newClientPlayer();
    addPlayer(app.world, app.player);
    enterGame();
    // A block change needs a chunk to land in, and the server in this test sends none.
    getOrCreateChunk(app.world, 0, 0);
    // Login and play packets go out together, without waiting for the client's answers. The block
    // change comes last, so once it shows, the chat line before it was handled too.
    ASSERT_TRUE(peer.send(
        {HandshakePacket{"-"}, LoginPacket{3, "", 1, 0}, ChatPacket{"welcome"}, BlockChangePacket{1, 64, 1, 1, 0}}));
    ASSERT_TRUE(eventually([&] {
        EXPECT_TRUE(connectedWorldStep(app));
        return blockIdAt(app.world, {1, 64, 1}) == 1;
    }));
    EXPECT_TRUE(app.world.changedPositions.empty()); // relit in the same step
    ASSERT_TRUE(peer.send({StateChangePacket{StateChangeReason::RainStarts}, DisconnectPacket{"Server closed"}}));
    // Ends when a step fails or the session is gone, so a failing step does not use up the whole
    // wait; the checks below then tell the two apart.
    ASSERT_TRUE(eventually([&] { return !connectedWorldStep(app) || !app.server; }));
    EXPECT_EQ(app.server, nullptr);
    EXPECT_EQ(app.menuState, MenuState::Title);
    EXPECT_FALSE(app.world.remote);
    ASSERT_GE(app.chat.count, 2u);
    // The newest line comes first, so the reason stands above the chat received earlier.
    EXPECT_EQ(app.chat.lines[0].view(), "Server closed");
    EXPECT_EQ(app.chat.lines[1].view(), "welcome");
}

TEST_F(ConnectedStepTest, TheServersEntitiesMoveInTheTicksAfterTheirPackets) {
    FakeServerPeer peer;
    auto connection = ClientConnection::start(peer.takeClientEnd());
    ASSERT_TRUE(connection.has_value());
    app.server = std::move(*beginServerSession(std::move(*connection)));
    app.world.remote = true;
    app.player = newClientPlayer();
    addPlayer(app.world, app.player);
    enterGame();
    // Positions come in 1/32 of a block: 2048 is height 64, and the move by 96 is 3 blocks. Angles
    // come in 1/256 of a turn, so 64 is the 90 degrees checked below.
    ASSERT_TRUE(peer.send({HandshakePacket{"-"}, LoginPacket{3, "", 1, 0}, SpawnMobPacket{5, 90, 0, 2048, 0, 0, 0, {}},
                           SpawnPlayerPacket{6, "Other", 0, 2048, 0}, EntityMovePacket{5, 96, 0, 0},
                           EntityMoveLookPacket{6, 96, 0, 0, 64, 0}}));
    // The lists are looked up on every call and tested for being empty before the first entry is
    // read, as the entities appear only after some steps.
    const auto at = [&](double x) {
        const auto& others = app.server->remote.remotePlayers;
        const auto& mobs = app.world.entities.mobs;
        return !others.empty() && others[0].player.base.pos.x == x && !mobs.empty() && mobs[0].mob->base.pos.x == x;
    };
    // The move is spread over the ticks after the packet, so the steps repeat until both stand at
    // exactly x 3.
    ASSERT_TRUE(eventually([&] {
        EXPECT_TRUE(connectedWorldStep(app));
        return at(3);
    }));
    EXPECT_EQ(app.server->remote.remotePlayers[0].player.yaw, 90.0f);
    // The same packet removes either kind: id 5 is the mob and id 6 the other player.
    ASSERT_TRUE(peer.send({DestroyEntityPacket{5}, DestroyEntityPacket{6}}));
    ASSERT_TRUE(eventually([&] {
        EXPECT_TRUE(connectedWorldStep(app));
        return app.world.entities.mobs.empty() && app.server->remote.remotePlayers.empty();
    }));
}

TEST_F(ConnectedStepTest, ATypedChatLineGoesToTheServerNotIntoTheHistory) {
    FakeServerPeer peer;
    auto connection = ClientConnection::start(peer.takeClientEnd());
    ASSERT_TRUE(connection.has_value());
    app.server = std::move(*beginServerSession(std::move(*connection)));
    // Skips the login exchange, so the typed line is taken as chat during play at once.
    app.server->remote.loginState = LoginState::Playing;
    enterGame();
    press(app.options.keys[size_t(KeyBinding::Chat)]);
    type("hello server");
    press(kKeyEnter);
    EXPECT_EQ(app.chat.count, 0u); // the server echoes it, not the client
    ASSERT_TRUE(connectedWorldStep(app));
    // The handshake still goes out first although the state was set by hand; the chat line follows
    // it in the same step.
    EXPECT_EQ(peer.receive(), (std::optional<PacketRecord>(HandshakePacket{"Player"})));
    EXPECT_EQ(peer.receive(), (std::optional<PacketRecord>(ChatPacket{"hello server"})));
}

TEST_F(ConnectedStepTest, WeatherStrengthsFollowTheFlags) {
    FakeServerPeer peer;
    auto connection = ClientConnection::start(peer.takeClientEnd());
    ASSERT_TRUE(connection.has_value());
    app.server = std::move(*beginServerSession(std::move(*connection)));
    app.world.raining = true;
    // Both strengths start so close to their ends that one step would pass them, so the results
    // must be held to exactly 1 and 0. Only raining is set, so the rain grows while the thunder
    // fades.
    app.world.rainStrength = 0.995f;
    app.world.thunderStrength = 0.005f;
    app.world.lightningFlash = 1;
    const uint64_t ticks = app.world.tickCount;
    ASSERT_TRUE(connectedWorldStep(app));
    // The value from before the step is kept, so drawing can blend between the two ticks.
    EXPECT_FLOAT_EQ(app.world.previousRainStrength, 0.995f);
    EXPECT_EQ(app.world.rainStrength, 1.0f);
    EXPECT_EQ(app.world.thunderStrength, 0.0f);
    EXPECT_EQ(app.world.lightningFlash, 0u);
    // No packet has arrived, and the step still counts as one world tick.
    EXPECT_EQ(app.world.tickCount, ticks + 1);
    EXPECT_EQ(app.world.difficulty, kConnectedDifficulty);
}

} // namespace
} // namespace quarrow::test
