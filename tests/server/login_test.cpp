/*
 * Plays clients against a running server and checks what comes back, from the handshake reply to
 * the end of the stream. Most tests start a RunningServer and open clients with connect(); one
 * runs the program as a separate process and reaches it by port. logIn() returns the packets up to
 * and including the client's own join line, so whatever a test reads afterwards belongs to later
 * events. The helpers turn a failed read into text in angle brackets, so one string comparison
 * reports both a wrong line and a broken stream.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "net/packet_codec.h"
#include "server_fixture.h"

namespace quarrow {
namespace {

using test::Millis;
using test::RunningServer;
using test::TestClient;
using test::Transport;

std::string joinLine(const std::string& name) {
    // C2 A7 is the section sign in UTF-8. The literal is split because a hex escape swallows every
    // hex digit after it, and "e" is one: joined, \xA7e would be a single escape too large for a
    // char.
    return "\xC2\xA7"
           "e" +
           name + " joined the game.";
}
std::string leaveLine(const std::string& name) {
    // Split before the "e" for the same reason as in joinLine().
    return "\xC2\xA7"
           "e" +
           name + " left the game.";
}

// Reads a record as the type the test expects. A mismatch is recorded with the id that did arrive,
// and the test goes on with a default-constructed T instead of a null pointer. The result refers
// into the record, so the record must outlive it.
template <typename T> const T& as(const PacketRecord& record) {
    const T* p = std::get_if<T>(&record);
    EXPECT_NE(p, nullptr) << "packet id " << static_cast<int>(packetIdOf(record));
    // Static, because the function returns a reference that has to stay valid after the call.
    static const T empty{};
    return p != nullptr ? *p : empty;
}

// The next chat line, skipping only the world's stream: the test fails if anything else comes first.
std::string nextChat(TestClient& client) {
    auto packet = client.receiveSkippingWorld();
    // The error name takes the place of the line, so the caller's comparison fails and prints the
    // cause.
    if (!packet) return "<" + std::string(errorName(packet.error())) + ">";
    return as<ChatPacket>(*packet).message;
}

// What a kicked client saw: the reason, and whether the stream then ended.
std::string kickReason(TestClient& client) {
    // Packets ahead of the disconnect, such as a handshake reply or world data, are passed over.
    // Only a disconnect or a failed read ends the loop.
    while (true) {
        auto packet = client.receive();
        if (!packet) return "<" + std::string(errorName(packet.error())) + ">";
        if (const auto* d = std::get_if<DisconnectPacket>(&*packet)) {
            // A stream left open changes the returned text, so comparing with the bare reason also
            // checks that the connection ended.
            const bool ended = client.waitForEnd();
            return d->reason + (ended ? "" : " (stream still open)");
        }
    }
}

TEST(ServerLogin, FirstPacketsInOrderThenTheJoinLine) {
    RunningServer server;
    ASSERT_TRUE(server.ok()) << errorName(server.error());
    auto client = server.connect();
    ASSERT_TRUE(client);
    auto packets = client->logIn("Bo");
    ASSERT_TRUE(packets) << errorName(packets.error());
    // An ASSERT, since the lines below index p[0] to p[7].
    ASSERT_EQ(packets->size(), 8u);
    const auto& p = *packets;
    EXPECT_EQ(as<HandshakePacket>(p[0]).text, "-");
    const LoginPacket& login = as<LoginPacket>(p[1]);
    // This field holds the protocol number on the way to the server and the player's entity id on
    // the way back, so here only its sign can be checked.
    EXPECT_GT(login.protocolOrEntityId, 0);
    EXPECT_EQ(login.userName, "");
    EXPECT_EQ(login.seed, 1);
    EXPECT_EQ(login.dimension, 0);
    const World& world = server.state().overworld.world;
    const SpawnPositionPacket& spawn = as<SpawnPositionPacket>(p[2]);
    EXPECT_EQ(spawn.x, world.spawnX);
    EXPECT_EQ(spawn.y, world.spawnY);
    EXPECT_EQ(spawn.z, world.spawnZ);
    const PlayerPositionLookPacket& look = as<PlayerPositionLookPacket>(p[3]);
    // Half a block is added to put the player in the middle of the spawn column: a spawn x of 10
    // gives 10.5.
    EXPECT_EQ(look.x, world.spawnX + 0.5);
    EXPECT_EQ(look.y, world.spawnY + 1.62); // the stance travels second from the server
    EXPECT_EQ(look.stance, world.spawnY);
    EXPECT_EQ(look.z, world.spawnZ + 0.5);
    EXPECT_FALSE(look.onGround);
    // Called only for its type check; the time itself is not fixed.
    as<TimeUpdatePacket>(p[4]);
    const WindowItemsPacket& items = as<WindowItemsPacket>(p[5]);
    EXPECT_EQ(items.windowId, 0);
    EXPECT_EQ(items.items.size(), 45u);
    const SetSlotPacket& cursor = as<SetSlotPacket>(p[6]);
    // 255 is -1 held in an unsigned byte. Together with slot -1 it addresses the stack on the
    // cursor, not a slot of a window.
    EXPECT_EQ(cursor.windowId, 255);
    EXPECT_EQ(cursor.slot, -1);
    EXPECT_FALSE(cursor.item.present);
    EXPECT_EQ(as<ChatPacket>(p[7]).message, joinLine("Bo"));
}

// Entity ids and the time aside, a WebSocket client is told exactly what a raw one is.
TEST(ServerLogin, RawAndWebSocketClientsSeeTheSamePackets) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    std::vector<std::vector<PacketRecord>> seen;
    for (Transport transport : {Transport::Raw, Transport::WebSocket}) {
        auto client = server.connect(transport);
        ASSERT_TRUE(client) << errorName(client.error());
        // Both rounds use one name, so that the join lines can be equal.
        auto packets = client->logIn("Same");
        ASSERT_TRUE(packets) << errorName(packets.error());
        for (PacketRecord& r : *packets) {
            // Zeroed in both lists before they are stored, which leaves every other field to the
            // comparison.
            if (auto* login = std::get_if<LoginPacket>(&r)) login->protocolOrEntityId = 0;
            if (auto* time = std::get_if<TimeUpdatePacket>(&r)) time->time = 0; // it ran while the first played
        }
        seen.push_back(std::move(*packets));
        client->close();
        // The next round logs in under the same name, so the server first gets to finish with this
        // client.
        ASSERT_TRUE(server.settled());
    }
    EXPECT_EQ(seen[0], seen[1]);
}

TEST(ServerLogin, KickTable) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    // Nine two-byte characters: 9 characters would fit a limit of 16, but 18 bytes do not, so this
    // row shows that bytes are counted.
    const std::string eighteenBytes = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    struct Case {
        const char* what;
        std::vector<PacketRecord> packets;
        const char* reason;
    };
    // A named string, because the rows keep pointers from c_str() that must stay valid through the
    // loop.
    const std::string badName = "Invalid name: 1 to 16 bytes, no control characters";
    // Protocols 13 and 15 sit on either side of the accepted 14 and get different reasons. In the
    // rows with handshake "x" only the login packet's name is bad, so it is that name which is
    // judged. C2 85 is U+0085, a control character outside ASCII.
    const Case cases[] = {
        {"login first", {LoginPacket{14, "Bo", 0, 0}}, "Protocol error"},
        {"handshake twice", {HandshakePacket{"Bo"}, HandshakePacket{"Bo"}}, "Protocol error"},
        {"chat before login", {HandshakePacket{"Bo"}, ChatPacket{"hi"}}, "Protocol error"},
        {"protocol 13", {HandshakePacket{"Bo"}, LoginPacket{13, "Bo", 0, 0}}, "Outdated client!"},
        {"protocol 15", {HandshakePacket{"Bo"}, LoginPacket{15, "Bo", 0, 0}}, "Outdated server!"},
        {"empty name", {HandshakePacket{""}, LoginPacket{14, "", 0, 0}}, badName.c_str()},
        {"18-byte name", {HandshakePacket{"x"}, LoginPacket{14, eighteenBytes, 0, 0}}, badName.c_str()},
        {"control character", {HandshakePacket{"x"}, LoginPacket{14, "Bo\x01", 0, 0}}, badName.c_str()},
        {"C1 control", {HandshakePacket{"x"}, LoginPacket{14, "Bo\xC2\x85", 0, 0}}, badName.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto client = server.connect();
        ASSERT_TRUE(client);
        for (const PacketRecord& p : c.packets) ASSERT_TRUE(client->send(p));
        // An EXPECT, so one failing row does not stop the rest.
        EXPECT_EQ(kickReason(*client), c.reason);
    }
    // Whatever came before, the next client logs in.
    auto client = server.connect();
    ASSERT_TRUE(client);
    auto packets = client->logIn("After");
    ASSERT_TRUE(packets);
    // The last login packet is the join line, so a chat packet here means the login ran to its
    // end.
    EXPECT_TRUE(std::holds_alternative<ChatPacket>(packets->back()));
}

TEST(ServerLogin, PacketsAfterAKickInTheSameBatchHaveNoEffect) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    auto client = server.connect();
    ASSERT_TRUE(client);
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    // The chat packet alone is the offence; the two packets after it would be a valid login. All
    // three share one buffer and go out in one send, so the server can have the login in hand when
    // it kicks.
    ASSERT_TRUE(encodePacket(out, ChatPacket{"first"}));
    ASSERT_TRUE(encodePacket(out, HandshakePacket{"Bo"}));
    ASSERT_TRUE(encodePacket(out, LoginPacket{14, "Bo", 0, 0}));
    ASSERT_TRUE(client->sendBytes(bytes));
    auto packet = client->receive();
    ASSERT_TRUE(packet);
    EXPECT_EQ(as<DisconnectPacket>(*packet).reason, "Protocol error");
    // Waiting for the end first makes the check below cover everything the server sent.
    EXPECT_TRUE(client->waitForEnd());
    EXPECT_TRUE(client->unread().empty()); // no handshake reply, no first packets
}

TEST(ServerLogin, JoinAndLeaveLinesReachThePlayers) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    auto bo = server.connect();
    ASSERT_TRUE(bo && bo->logIn("Bo"));
    // Al joins after Bo, so that Bo is there to be told, and uses WebSocket because the test ends
    // by looking at the close frame.
    auto al = server.connect(Transport::WebSocket);
    ASSERT_TRUE(al && al->logIn("Al"));
    EXPECT_EQ(nextChat(*bo), joinLine("Al"));
    ASSERT_TRUE(al->send(DisconnectPacket{"Quitting"}));
    EXPECT_EQ(nextChat(*bo), leaveLine("Al"));
    // A quit is no kick: no reason comes back, and the stream ends.
    EXPECT_TRUE(al->waitForEnd());
    for (const PacketRecord& left : al->takeUnreadPackets()) EXPECT_TRUE(testclient::isWorldPacket(left));
    // Bytes still left once the packets are taken out would belong to no complete packet.
    EXPECT_TRUE(al->unread().empty());
    ASSERT_TRUE(al->closeFrame());
    // The close status is two bytes, high byte first: 3 * 256 + 232 = 1000, normal closure.
    EXPECT_EQ(al->closeFrame()->payload, (std::vector<uint8_t>{0x03, 0xE8})); // 1000
}

TEST(ServerLogin, ConnectionEndedBeforeLoginLeavesNoLine) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    auto bo = server.connect();
    ASSERT_TRUE(bo && bo->logIn("Bo"));
    {
        auto early = server.connect();
        ASSERT_TRUE(early && early->send(HandshakePacket{"Early"}));
        // The reply proves that the server handled the handshake before the client goes out of
        // scope.
        ASSERT_TRUE(early->receive());
    }
    // Only Bo's connection may remain before he speaks; otherwise his line could overtake one
    // caused by the early client.
    ASSERT_TRUE(test::eventually([&] { return connectionCounts(server.state()).open == 1; }));
    ASSERT_TRUE(bo->send(ChatPacket{"next"}));
    // Bo's own message serves as a marker: a join or leave line for the early client would be read
    // before it.
    EXPECT_EQ(nextChat(*bo), "<Bo> next");
}

TEST(ServerChat, RelayedTrimmedToEveryPlayerAndChecked) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    auto bo = server.connect();
    ASSERT_TRUE(bo && bo->logIn("Bo"));
    auto al = server.connect();
    ASSERT_TRUE(al && al->logIn("Al"));
    // Bo was already playing when Al joined, so this line is ahead of any chat in his stream.
    EXPECT_EQ(nextChat(*bo), joinLine("Al"));

    ASSERT_TRUE(bo->send(ChatPacket{"   hi   "}));
    EXPECT_EQ(nextChat(*bo), "<Bo> hi");
    EXPECT_EQ(nextChat(*al), "<Bo> hi");
    // Blanks only and commands are not relayed: the next line is the next real one.
    ASSERT_TRUE(bo->send(ChatPacket{"    "}));
    ASSERT_TRUE(bo->send(ChatPacket{"/weather rain"}));
    // 100 characters is the longest message accepted; the first row of the kick table has one
    // more.
    ASSERT_TRUE(bo->send(ChatPacket{std::string(100, 'x')}));
    EXPECT_EQ(nextChat(*al), "<Bo> " + std::string(100, 'x'));

    struct Case {
        std::string text;
        const char* reason;
    };
    // The last row is 41 characters in 42 bytes, far below the limit, so it is the accented
    // character that gets it refused.
    const Case kicks[] = {
        {std::string(101, 'x'), "Chat message too long"},
        {"tab\there", "Illegal characters in chat"},
        {"back`quote", "Illegal characters in chat"},
        {std::string(40, 'x') + "\xC3\xA9", "Illegal characters in chat"},
    };
    for (const Case& c : kicks) {
        // Every row can reuse the name because kickReason() has already waited for the previous
        // connection to end.
        auto client = server.connect();
        ASSERT_TRUE(client && client->logIn("Kicked"));
        ASSERT_TRUE(client->send(ChatPacket{c.text}));
        EXPECT_EQ(kickReason(*client), c.reason) << c.text;
    }
}

// The program itself: what it relays it logs at level info, and the others see joins and leaves.
TEST(ServerChat, RelayedLinesAreLoggedAndEveryoneSeesJoinsAndLeaves) {
    test::TempFolder folder;
    // Port 0 lets the system pick a free port, which is then asked of the process.
    test::ServerProcess server(folder.path(), {"--port", "0", "--seed", "3"});
    const uint16_t port = server.port();
    ASSERT_NE(port, 0) << server.log();
    auto bo = TestClient::connect(port, Transport::Raw);
    ASSERT_TRUE(bo && bo->logIn("Bo"));
    auto al = TestClient::connect(port, Transport::WebSocket);
    ASSERT_TRUE(al && al->logIn("Al"));
    EXPECT_EQ(nextChat(*bo), joinLine("Al"));
    ASSERT_TRUE(al->send(ChatPacket{"  over here  "}));
    EXPECT_EQ(nextChat(*al), "<Al> over here");
    EXPECT_EQ(nextChat(*bo), "<Al> over here");
    // Waited for, since the log comes from another process and may trail the relayed packet.
    EXPECT_TRUE(server.waitForLog("info: <Al> over here\n")) << server.log();
    // The test sends no DisconnectPacket here, unlike a quit, and Bo must still get the leave
    // line.
    al->close();
    EXPECT_EQ(nextChat(*bo), leaveLine("Al"));
    server.signal(SIGTERM);
    // Exit code 0 means the program handled SIGTERM and returned normally; the signal's default
    // action would have killed it.
    EXPECT_EQ(server.wait(), 0) << server.log();
}

TEST(ServerLimits, LoginMustCompleteInTime) {
    ServerConfig config;
    // Shortened so the test need not sit through the default, and set before the server is built
    // from the config.
    config.loginTimeout = Millis(300);
    RunningServer server({}, config);
    ASSERT_TRUE(server.ok());
    auto silent = server.connect();
    ASSERT_TRUE(silent);
    auto halfway = server.connect();
    ASSERT_TRUE(halfway && halfway->send(HandshakePacket{"Slow"}));
    ASSERT_TRUE(halfway->receive());
    EXPECT_EQ(kickReason(*halfway), "Took too long to log in");
    // A client that never sent a handshake gets no reason, only the end of the stream; the one
    // halfway through is told why.
    EXPECT_TRUE(silent->waitForEnd());
    EXPECT_TRUE(silent->unread().empty());
}

} // namespace
} // namespace quarrow
