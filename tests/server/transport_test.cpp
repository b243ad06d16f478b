/*
 * Drives the server's connection handling over raw TCP and WebSocket: which input it accepts, what
 * makes it hang up, and how a stream ends. Some tests start a RunningServer and talk to it through
 * TestClient; others call firstRequestComplete, reapClosedConnections or flushConnectionWriter
 * directly on bytes or state built by hand, with no socket open. The malformed input is one table
 * of cases, run once on an empty server and once with players logged in, and a fresh login after
 * each case shows that the server still works. The expect helpers and the case lambdas use ASSERT_
 * macros, which leave only the function they stand in, so a caller goes on after a failure inside
 * one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/net_test_util.h"
#include "net/packet_codec.h"
#include "net/websocket.h"
#include "server/connection.h"
#include "server/server_tick.h"
#include "server_fixture.h"

namespace quarrow {
namespace {

using test::hexBytes;
using test::Millis;
using test::RunningServer;
using test::TestClient;
using test::Transport;
using testclient::Frame;
using testclient::FrameOptions;

// Uses EXPECT_TRUE because an ASSERT_ macro needs a function that returns void. After a failed
// encoding the caller therefore still gets whatever bytes were written.
std::vector<uint8_t> encoded(const PacketRecord& record) {
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    EXPECT_TRUE(encodePacket(out, record));
    return bytes;
}

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Reads the code from the first two payload bytes, high byte first: 03 E9 gives 3 * 256 + 233 =
// 1001. A payload too short to hold a code gives 0.
uint16_t closeCode(const Frame& frame) {
    return frame.payload.size() >= 2 ? static_cast<uint16_t>(frame.payload[0] << 8 | frame.payload[1]) : 0;
}
// The reason is whatever follows the two code bytes, so a payload of exactly two bytes has an
// empty one.
std::string closeReason(const Frame& frame) {
    return frame.payload.size() > 2 ? std::string(frame.payload.begin() + 2, frame.payload.end()) : "";
}

// The server ended the stream without a word: no packet, no frame.
void expectSilentEnd(TestClient& client) {
    // The wait comes first: only once the stream has ended does an empty unread() show that
    // nothing was sent, rather than nothing yet.
    EXPECT_TRUE(client.waitForEnd());
    EXPECT_TRUE(client.unread().empty());
    EXPECT_FALSE(client.closeFrame());
}

// The server ended a WebSocket with a close frame of this code; before it
// came nothing but what a player sees of the world.
void expectClose(TestClient& client, uint16_t code, const std::string& reason = "") {
    EXPECT_TRUE(client.waitForEnd());
    for (const PacketRecord& left : client.takeUnreadPackets()) {
        EXPECT_TRUE(testclient::isWorldPacket(left)) << testclient::describePacket(left);
    }
    // The whole packets were taken out above, so anything found here is bytes that formed no
    // packet.
    EXPECT_TRUE(client.unread().empty());
    // Fatal, because the lines below dereference the frame.
    ASSERT_TRUE(client.closeFrame());
    EXPECT_EQ(closeCode(*client.closeFrame()), code);
    // An empty expected reason means the reason is not compared, not that the server must send
    // none.
    if (!reason.empty()) {
        EXPECT_EQ(closeReason(*client.closeFrame()), reason);
    }
    EXPECT_FALSE(client.wasReset());
}

// Receives exactly one packet, so the reply must be the next packet the client gets. Later packets
// stay for the caller to read.
void expectHandshakeReply(TestClient& client) {
    auto reply = client.receive();
    ASSERT_TRUE(reply) << errorName(reply.error());
    ASSERT_TRUE(std::holds_alternative<HandshakePacket>(*reply));
    EXPECT_EQ(std::get<HandshakePacket>(*reply).text, "-");
}

// Builds an upgrade request of exactly `total` bytes, closing blank line included, by stretching
// one header. `total` must cover the fixed parts plus the 12 bytes of header name and line end:
// the subtraction is unsigned and would wrap to a huge fill.
std::string requestWithFiller(size_t total) {
    const std::string start = testclient::upgradeRequest(testclient::kSampleKey);
    const std::string end = "\r\n";
    const size_t fill = total - start.size() - end.size() - 12; // "X-Filler: " and its CR LF
    return start + "X-Filler: " + std::string(fill, 'a') + "\r\n" + end;
}

// One row of the table. The runner opens a connection of the given transport and hands it to
// `run`, which both sends the input and checks the outcome. `what` labels the failures.
struct MalformedCase {
    const char* what;
    Transport transport;
    std::function<void(TestClient&)> run;
};

// Every input the server must survive. `handshake` outlives the cases.
std::vector<MalformedCase> malformedCases(const std::vector<uint8_t>& handshake) {
    return {
        {"unknown id", Transport::Raw,
         [](TestClient& c) {
             // The id alone settles it: 1A is no known packet, so the server need not wait for
             // more bytes before it hangs up.
             ASSERT_TRUE(c.sendBytes(hexBytes("1A 00 00")));
             expectSilentEnd(c);
         }},
        {"server-only id", Transport::Raw,
         [](TestClient& c) {
             ASSERT_TRUE(c.sendBytes(hexBytes("04 00 00 00 00 00 00 00 01")));
             expectSilentEnd(c);
         }},
        {"truncated packet", Transport::Raw,
         [](TestClient& c) {
             // Announces five UTF-16 units but brings only one, 00 61, and half of the next.
             ASSERT_TRUE(c.sendBytes(hexBytes("02 00 05 00 61 00")));
             // Without the end of sending, the server would have no reason to give up: a packet
             // that is merely incomplete is waited for.
             c.finishSending();
             expectSilentEnd(c);
         }},
        {"negative length", Transport::Raw,
         [](TestClient& c) {
             // As a signed 16-bit number the length FF FF is -1.
             ASSERT_TRUE(c.sendBytes(hexBytes("02 FF FF")));
             expectSilentEnd(c);
         }},
        {"oversized length", Transport::Raw,
         [](TestClient& c) {
             // 0x21 is 33 units, one more than the 32 announced in the flood case below. No text
             // follows, so the length alone must end the stream.
             ASSERT_TRUE(c.sendBytes(hexBytes("02 00 21")));
             expectSilentEnd(c);
         }},
        {"bad UTF-16", Transport::Raw,
         [](TestClient& c) {
             // One unit, D800, which is the first half of a surrogate pair with no second half
             // after it.
             ASSERT_TRUE(c.sendBytes(hexBytes("02 00 01 D8 00")));
             expectSilentEnd(c);
         }},
        {"a partial packet as long as the read buffer", Transport::Raw,
         [](TestClient& c) {
             // A string of 32 units announced, then a flood the packet never ends in.
             std::vector<uint8_t> bytes = hexBytes("02 00 20");
             bytes.resize(kMaxPartialPacketBytes + 16, 0);
             (void)c.sendBytes(bytes);
             // The server may hang up while the flood is still being sent, so the send's result is
             // ignored and the end of the stream is what counts.
             EXPECT_TRUE(c.waitForEnd());
             EXPECT_TRUE(c.unread().empty());
         }},
        {"unmasked frame", Transport::WebSocket,
         [&](TestClient& c) {
             // The options are fin, then masked. The payload is a valid handshake, so the missing
             // mask is all that can be objected to.
             ASSERT_TRUE(c.sendFrame(kOpBinary, handshake, FrameOptions{true, false}));
             expectClose(c, kCloseProtocolError, "UnmaskedFrame");
         }},
        {"oversized frame", Transport::WebSocket,
         [](TestClient& c) {
             // Only the header: a 64-bit length of 4 MiB + 1, and a mask.
             ASSERT_TRUE(c.sendBytes(hexBytes("82 FF 00 00 00 00 00 40 00 01 11 22 33 44")));
             // No payload byte was sent, so the server has to refuse on the announced length
             // instead of waiting for the data.
             expectClose(c, kCloseTooBig, "PayloadTooLong");
         }},
        {"oversized message in small frames", Transport::WebSocket,
         [](TestClient& c) {
             const std::vector<uint8_t> chunk(1u << 20, 0);
             // Each frame carries 1 MiB and none has fin set, so the message grows to 5 MiB, past
             // the 4 MiB + 1 refused in the case above. The limit must therefore hold for the sum
             // of the fragments. A failed send ends the loop, since the server may close before
             // the last chunk.
             for (int i = 0; i < 5; ++i) {
                 if (!c.sendFrame(i == 0 ? kOpBinary : kOpContinuation, chunk, FrameOptions{false, true})) break;
             }
             expectClose(c, kCloseTooBig, "PayloadTooLong");
         }},
        {"8193-byte header block", Transport::Raw,
         [](TestClient& c) {
             // One byte over the largest accepted header block; the next case sends the largest.
             // Together they pin the limit from both sides.
             const std::string request = requestWithFiller(8193);
             ASSERT_EQ(request.size(), 8193u);
             ASSERT_TRUE(c.sendBytes(bytesOf(request)));
             expectSilentEnd(c);
         }},
        {"8192-byte header block", Transport::Raw,
         [&](TestClient& c) {
             const std::string request = requestWithFiller(8192);
             // The connection starts out raw because the test writes the upgrade request itself.
             // After a good reply the same client can send frames.
             auto reply = c.upgrade(request, testclient::kSampleKey);
             ASSERT_TRUE(reply);
             EXPECT_NE(reply->find(testclient::kSampleAccept), std::string::npos);
             ASSERT_TRUE(c.sendFrame(kOpBinary, handshake));
             expectHandshakeReply(c);
         }},
        {"23-byte key", Transport::Raw,
         [](TestClient& c) {
             // The base64 form of a 16-byte key has 24 characters; this one lacks its second
             // padding sign.
             const std::string request = testclient::upgradeRequest("dGhlIHNhbXBsZSBub25jZQ=") + "\r\n";
             ASSERT_TRUE(c.sendBytes(bytesOf(request)));
             expectSilentEnd(c);
         }},
        {"no key", Transport::Raw,
         [](TestClient& c) {
             // A well-formed request otherwise. The server sends no HTTP error either:
             // expectSilentEnd allows no byte at all.
             ASSERT_TRUE(c.sendBytes(bytesOf("GET / HTTP/1.1\r\nHost: x\r\n\r\n")));
             expectSilentEnd(c);
         }},
        {"ping", Transport::WebSocket,
         [&](TestClient& c) {
             ASSERT_TRUE(c.sendFrame(kOpPing, bytesOf("are you there")));
             ASSERT_TRUE(c.sendFrame(kOpBinary, handshake));
             // Waiting for the handshake reply also makes the client read past the pong, which was
             // asked for earlier, so pongs() can be checked straight afterwards.
             expectHandshakeReply(c);
             ASSERT_EQ(c.pongs().size(), 1u);
             EXPECT_EQ(c.pongs()[0], bytesOf("are you there"));
         }},
        {"oversized ping", Transport::WebSocket,
         [](TestClient& c) {
             // Control frames may carry at most 125 bytes, so 126 is the smallest length that is
             // too big.
             ASSERT_TRUE(c.sendFrame(kOpPing, std::vector<uint8_t>(126, 'p')));
             expectClose(c, kCloseTooBig);
         }},
        {"close frame", Transport::WebSocket,
         [](TestClient& c) {
             // 03 E9 is code 1001. The server is expected to answer with the client's own code
             // rather than one of its choosing; the reason is not compared.
             std::vector<uint8_t> payload = hexBytes("03 E9");
             payload.push_back('x');
             ASSERT_TRUE(c.sendFrame(kOpClose, payload));
             expectClose(c, 1001);
         }},
        {"packet split across frames and messages", Transport::WebSocket,
         [&](TestClient& c) {
             // The handshake of "Bo" is 7 bytes: the id, two for the length, and two for each
             // letter. The first message carries the id and then the length; the second carries B,
             // is interrupted by a ping, and ends with o. The reply can only come if the server
             // joins the bytes across both frame and message borders.
             const std::span<const uint8_t> all(handshake);
             ASSERT_TRUE(c.sendFrame(kOpBinary, all.subspan(0, 1), FrameOptions{false, true}));
             ASSERT_TRUE(c.sendFrame(kOpContinuation, all.subspan(1, 2))); // message ends mid-packet
             ASSERT_TRUE(c.sendFrame(kOpBinary, all.subspan(3, 2), FrameOptions{false, true}));
             ASSERT_TRUE(c.sendFrame(kOpPing, {})); // inside the message
             ASSERT_TRUE(c.sendFrame(kOpContinuation, all.subspan(5)));
             expectHandshakeReply(c);
         }},
    };
}

// Each case, then a client logs in as if nothing had happened, then `after`.
void runMalformedTable(
    RunningServer& server, const std::function<void()>& after = [] {}) {
    const std::vector<uint8_t> handshake = encoded(HandshakePacket{"Bo"});
    // The table's lambdas hold references to `handshake`, so it has to be a local that lives as
    // long as this loop.
    for (const MalformedCase& c : malformedCases(handshake)) {
        SCOPED_TRACE(c.what);
        auto client = server.connect(c.transport);
        ASSERT_TRUE(client) << errorName(client.error());
        // A fatal failure inside the case returns only from `run`, so the checks on the next
        // client still take place.
        c.run(*client);
        // The server still serves the next client.
        auto next = server.connect(Transport::WebSocket);
        ASSERT_TRUE(next);
        auto packets = next->logIn("Next");
        ASSERT_TRUE(packets) << errorName(packets.error());
        // A login's packets end with the chat line that announces the player, so a chat packet at
        // the back means the login went all the way through.
        EXPECT_TRUE(std::holds_alternative<ChatPacket>(packets->back()));
        after();
    }
}

// The accept thread hands a connection to its threads once the first
// request is whole, or can never become one: until then a socket costs no thread.
TEST(ServerTransport, FirstRequestIsCompleteWhenWholeOrBeyondRepair) {
    const std::vector<uint8_t> handshake = encoded(HandshakePacket{"Bo"});
    std::vector<uint8_t> handshakeAndMore = handshake;
    handshakeAndMore.push_back(0x01);
    const std::string request = testclient::upgradeRequest(testclient::kSampleKey);
    // Five bytes longer than the limit, so both cuts taken from it below are one unfinished line
    // with no line feed.
    const std::string longLine = "GET /" + std::string(kMaxFirstRequestBytes, 'a');
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // True also for input that is beyond repair, since waiting for more of it would be
        // pointless.
        bool complete;
    };
    // Shows where the waiting stops. A packet is judged as soon as its id is known to be bad, and
    // a header line as soon as its key is malformed, even without the closing blank line. A lone G
    // may still grow into GET, so it has to wait.
    const Case cases[] = {
        {"nothing", {}, false},
        {"the id of a handshake packet", {handshake.begin(), handshake.begin() + 1}, false},
        {"all of it but its last byte", {handshake.begin(), handshake.end() - 1}, false},
        {"a whole handshake packet", handshake, true},
        {"one packet and the start of the next", handshakeAndMore, true},
        {"an unknown id", hexBytes("1A"), true},
        {"a server-only id", hexBytes("04"), true},
        {"a lone G", bytesOf("G"), false},
        {"a request without its blank line", bytesOf(request), false},
        {"a request", bytesOf(request + "\r\n"), true},
        {"a request with bare line feeds",
         bytesOf("GET / HTTP/1.1\nSec-WebSocket-Key: " + std::string(testclient::kSampleKey) + "\n\n"), true},
        {"a request with a malformed key", bytesOf("GET /\r\nSec-WebSocket-Key: short\r\n"), true},
        {"one byte short of the limit in one line", bytesOf(longLine.substr(0, kMaxFirstRequestBytes - 1)), false},
        {"the limit in one line", bytesOf(longLine.substr(0, kMaxFirstRequestBytes)), true},
    };
    for (const Case& c : cases) EXPECT_EQ(firstRequestComplete(c.bytes), c.complete) << c.what;
}

TEST(ServerFaults, MalformedInputTable) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    runMalformedTable(server);
}

// The same table while players are in the world: after every case each of
// them still plays and hears every other's chat, in order.
TEST(ServerFaults, MalformedInputTableWithPlayersInTheWorld) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    std::vector<TestClient> players;
    for (Transport transport : {Transport::Raw, Transport::WebSocket, Transport::Raw}) {
        auto client = server.connect(transport);
        // The vector's size before the push numbers the names: Stays0, Stays1, Stays2.
        ASSERT_TRUE(client && client->logIn("Stays" + std::to_string(players.size())));
        players.push_back(std::move(*client));
    }
    int round = 0;
    runMalformedTable(server, [&] {
        // The number goes into the text, so that lines left over from an earlier round cannot be
        // counted for this one.
        ++round;
        for (size_t i = 0; i < players.size(); ++i) {
            ASSERT_TRUE(players[i].send(ChatPacket{"round " + std::to_string(round)}));
        }
        // All have sent before anyone reads. Each player then reads until it has heard one line
        // per player, its own included, which makes three.
        for (TestClient& player : players) {
            size_t heard = 0;
            while (heard < players.size()) {
                auto packet = player.receiveSkippingWorld();
                ASSERT_TRUE(packet) << errorName(packet.error());
                ASSERT_FALSE(std::holds_alternative<DisconnectPacket>(*packet));
                const auto* chat = std::get_if<ChatPacket>(&*packet);
                // Matches the end of the line because the sender's name stands in front, as in
                // "<Stays0> round 4". Other chat, such as the join line of the client that logs in
                // after each case, is passed over.
                if (chat && chat->message.ends_with("> round " + std::to_string(round))) ++heard;
            }
        }
    });
    // Only the last cases' own connections are still going away.
    EXPECT_TRUE(test::eventually([&] { return connectionCounts(server.state()).open == players.size(); }));
}

TEST(ServerWebSocket, FramesFromTheServerAreUnmaskedBinaryWithTheShortestLength) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    auto client = server.connect(Transport::WebSocket);
    ASSERT_TRUE(client);
    // The login is sent by hand instead of through logIn(), so that the replies can be looked at
    // as frames rather than decoded packets.
    ASSERT_TRUE(client->send(HandshakePacket{"Bo"}));
    ASSERT_TRUE(client->send(LoginPacket{14, "Bo", 0, 0}));
    size_t bytes = 0;
    while (bytes < 100) {
        auto frame = client->receiveFrame();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->fin);
        EXPECT_EQ(frame->opcode, kOpBinary);
        EXPECT_FALSE(frame->masked);
        const size_t n = frame->payload.size();
        // Counts the extra length bytes after the two-byte header: none up to 125, two from 126 to
        // 65535, eight from 65536 on. Using a longer form than needed is an error in the WebSocket
        // protocol.
        EXPECT_EQ(frame->lengthBytes, n <= 125 ? 0u : n <= 65535 ? 2u : 8u) << n;
        bytes += n;
    }
}

TEST(ServerWebSocket, BrowserRequestWithExtensionsGetsNeither) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    auto client = server.connect(Transport::Raw);
    ASSERT_TRUE(client);
    // upgradeRequest() leaves off the closing blank line, so further headers can be appended; the
    // last one here brings it.
    const std::string request = testclient::upgradeRequest(testclient::kSampleKey) +
                                "Origin: http://127.0.0.1\r\nSec-WebSocket-Protocol: game\r\n"
                                "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n\r\n";
    auto reply = client->upgrade(request, testclient::kSampleKey);
    ASSERT_TRUE(reply);
    // An extension or subprotocol that the reply does not name counts as declined. Were
    // compression named, the client could expect compressed frames, but the login below reads
    // plain ones.
    EXPECT_EQ(reply->find("Sec-WebSocket-Extensions"), std::string::npos);
    EXPECT_EQ(reply->find("Sec-WebSocket-Protocol"), std::string::npos);
    auto packets = client->logIn("Browser");
    ASSERT_TRUE(packets);
    EXPECT_TRUE(std::holds_alternative<ChatPacket>(packets->back()));
}

// A text message is decoded on its own: the binary stream around it reads as if it were not there.
TEST(ServerWebSocket, TextFrameNeitherJoinsNorCutsTheBinaryStream) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    auto client = server.connect(Transport::WebSocket);
    ASSERT_TRUE(client && client->logIn("Tex"));
    const std::vector<uint8_t> one = encoded(ChatPacket{"one"});
    const std::vector<uint8_t> two = encoded(ChatPacket{"two"});
    const std::span<const uint8_t> first(one);
    auto expectLine = [&](const char* line) {
        auto packet = client->receiveSkippingWorld();
        ASSERT_TRUE(packet);
        ASSERT_TRUE(std::holds_alternative<ChatPacket>(*packet));
        EXPECT_EQ(std::get<ChatPacket>(*packet).message, line);
    };
    // Each line is relayed before the next is sent: a tick relays one line per player.
    ASSERT_TRUE(client->sendFrame(kOpBinary, first.subspan(0, 4)));
    // A whole packet in a message of its own. Joined to the four bytes before it, it would be read
    // as the rest of "one" and neither line would come out right.
    ASSERT_TRUE(client->sendFrame(kOpText, two));
    expectLine("<Tex> two");
    ASSERT_TRUE(client->sendFrame(kOpBinary, first.subspan(4)));
    expectLine("<Tex> one");
    // A text message that ends inside a packet ends the connection.
    ASSERT_TRUE(client->sendFrame(kOpText, first.subspan(0, 4)));
    expectClose(*client, kCloseProtocolError, "MalformedPacket");
}

// The kick arrives although the client's own packets were never read, and
// the stream ends in order, not with a reset.
TEST(ServerKick, ReachesAClientThatKeepsSending) {
    ServerConfig config;
    // Once its writer is done, a dropped connection's socket stays open for this long before it is
    // shut.
    config.closeLinger = Millis(500);
    RunningServer server({}, config);
    ASSERT_TRUE(server.ok());
    for (Transport transport : {Transport::Raw, Transport::WebSocket}) {
        SCOPED_TRACE(transport == Transport::Raw ? "raw" : "WebSocket");
        auto client = server.connect(transport);
        ASSERT_TRUE(client && client->logIn("Noisy"));
        // The backquote is the character the server objects to. Everything sent after this line
        // belongs to a connection that is already due to be kicked.
        ASSERT_TRUE(client->send(ChatPacket{"back`quote"}));
        // Closing a TCP socket that still holds unread input normally sends a reset, which can
        // destroy data the peer has not read yet, the kick included. This flood creates that
        // situation; a failed send only means that the server has already closed.
        for (int i = 0; i < 2000; ++i) {
            if (!client->send(ChatPacket{std::string(100, 'n')})) break;
        }
        std::optional<std::string> reason;
        // Reads until receive() fails, which takes in everything before the end of the stream. The
        // reason stays unset if no disconnect packet comes, so the comparison below fails in that
        // case too.
        while (auto packet = client->receive()) {
            if (const auto* d = std::get_if<DisconnectPacket>(&*packet)) reason = d->reason;
        }
        EXPECT_EQ(reason, "Illegal characters in chat");
        EXPECT_TRUE(client->waitForEnd());
        EXPECT_FALSE(client->wasReset());
        if (transport == Transport::WebSocket) {
            ASSERT_TRUE(client->closeFrame());
            EXPECT_EQ(closeCode(*client->closeFrame()), kClosePolicy);
            EXPECT_EQ(closeReason(*client->closeFrame()), "Illegal characters in chat");
        }
    }
}

TEST(ServerShutdown, WebSocketClientsGetACloseFrameAndNoDisconnect) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    auto client = server.connect(Transport::WebSocket);
    ASSERT_TRUE(client && client->logIn("Late"));
    ASSERT_TRUE(server.stop());
    // expectClose looks at every packet left unread, and a disconnect packet is not part of the
    // world, so one sent before the frame would show up here.
    expectClose(*client, kCloseGoingAway, "Server stopping");
}

// A quit's close frame follows its last packet even when the tick that
// drops the connection holds the server lock past the linger time and
// reaps meanwhile, as a busy machine's ticks do.
TEST(ServerClose, AQuitEndsWithTheCloseFrameThroughALongTick) {
    // With manual ticking no tick runs behind the test's back, so the quit stays queued until the
    // test serves it itself.
    RunningServer server({}, {}, test::Ticking::Manual);
    ASSERT_TRUE(server.ok());
    ServerState& state = server.state();
    auto al = server.connect(Transport::WebSocket);
    ASSERT_TRUE(al);
    ASSERT_TRUE(al->send(HandshakePacket{"Al"}));
    ASSERT_TRUE(al->send(LoginPacket{14, "Al", 0, 0}));
    // Runs `f` under the server lock and returns its result, for looking at state that the
    // server's threads also use.
    const auto locked = [&](auto f) {
        std::lock_guard guard(state.lock);
        return f();
    };
    ASSERT_TRUE(server.tickUntil([&] {
        // The size is tested first because connections[0] does not exist before the connection has
        // been taken in.
        return locked(
            [&] { return state.connections.size() == 1 && state.connections[0]->loginState == LoginState::Play; });
    }));
    while (true) { // what the login sent, up to the own join line
        auto packet = al->receive();
        ASSERT_TRUE(packet) << errorName(packet.error());
        if (std::holds_alternative<ChatPacket>(*packet)) break;
    }
    ASSERT_TRUE(al->send(DisconnectPacket{"Quitting"}));
    // Waits for the quit to be received, without a tick that would consume it. The intake lock is
    // taken inside the server lock, an order to keep wherever both are needed.
    ASSERT_TRUE(test::eventually([&] {
        return locked([&] {
            std::lock_guard intake(state.connections[0]->intakeLock);
            return !state.connections[0]->received.empty();
        });
    }));
    {
        std::lock_guard guard(state.lock); // the tick, from the quit's turn to its reaping
        bool dropped = false;
        serveConnection(state, 0, dropped);
        ASSERT_TRUE(dropped);
        const Connection& c = *state.closedConnections.back();
        // The time is an argument, so the linger can be made to pass without sleeping. `c` is read
        // before the call, which is what may free closed connections.
        reapClosedConnections(state, c.droppedAt + state.config.closeLinger);
        // Waits while still holding the server lock. The close frame and the end of the stream
        // must therefore come from code that does not need this lock, or the wait would fail.
        EXPECT_TRUE(al->waitForEnd());
    }
    for (const PacketRecord& left : al->takeUnreadPackets()) EXPECT_TRUE(testclient::isWorldPacket(left));
    EXPECT_TRUE(al->unread().empty());
    ASSERT_TRUE(al->closeFrame());
    EXPECT_EQ(closeCode(*al->closeFrame()), kCloseNormal);
    EXPECT_FALSE(al->wasReset());
}

// A dropped connection's socket is shut both ways the linger time after
// its writer is done, or at the send limit while the writer still sends.
TEST(ServerClose, SocketIsShutTheLingerAfterTheWriterOrAtTheSendLimit) {
    ServerState state;
    const Millis linger = state.config.closeLinger, limit = state.config.closeSendLimit;
    const Millis one(1);
    struct Case {
        const char* what;
        std::optional<Millis> writerDoneAt; // from the drop, when the reaping first finds it done
        Millis reapAt;
        bool shut;
    };
    // The rows rely on the linger being shorter than the send limit and longer than one
    // millisecond. A writer done at limit - 1 ms gets its full linger from there, so the socket is
    // still open at the limit and is shut at limit - 1 ms + linger.
    const Case cases[] = {
        {"still sending, the linger after the drop", std::nullopt, linger, false},
        {"still sending, just before the send limit", std::nullopt, limit - one, false},
        {"still sending at the send limit", std::nullopt, limit, true},
        {"done at once, just before the linger", Millis(0), linger - one, false},
        {"done at once, the linger after", Millis(0), linger, true},
        {"done just before the send limit, at the limit", limit - one, limit, false},
        {"done just before the send limit, the linger after", limit - one, limit - one + linger, true},
    };
    // All times are offsets from this one instant, so the table does not depend on how long the
    // test takes.
    const auto dropped = ServerClock::now();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        state.closedConnections.clear();
        state.closedConnections.push_back(std::make_unique<Connection>(-1, "reaped"));
        Connection& c = *state.closedConnections.back();
        c.threadsReady = true; // the reader still reads: never freed here
        c.droppedAt = dropped;
        if (k.writerDoneAt) {
            c.writerDone = true;
            // The linger starts with the first reaping that sees the writer done. Without this
            // call it would start only at `reapAt`, and the rows that expect a shut socket would
            // fail.
            reapClosedConnections(state, dropped + *k.writerDoneAt);
            ASSERT_FALSE(c.forcedShut);
        }
        reapClosedConnections(state, dropped + k.reapAt);
        EXPECT_EQ(c.forcedShut, k.shut);
    }
}

TEST(ServerLimits, ClientFloodingPacketsIsDropped) {
    RunningServer server;
    ASSERT_TRUE(server.ok());
    auto client = server.connect();
    ASSERT_TRUE(client && client->logIn("Flood"));
    (void)client->sendBytes(std::vector<uint8_t>(kMaxReceivedPackets + 1, 0)); // noop packets
    // One zero byte is one whole packet, so a single write brings one packet more than the limit.
    // Only the end of the stream is checked, not how it ends.
    EXPECT_TRUE(client->waitForEnd());
}

TEST(ServerLimits, ClientThatStopsReadingIsDroppedAtTheOutputLimit) {
    // There is no socket and no writer thread, so nothing drains `outgoing` and its size is
    // exactly what the flushes have moved there.
    Connection c(-1, "test");
    c.pendingOutput.assign(kMaxUnsentOutputBytes / 2, 1);
    flushConnectionWriter(c);
    EXPECT_TRUE(c.alive);
    EXPECT_EQ(c.outgoing.size(), kMaxUnsentOutputBytes / 2);
    c.pendingOutput.assign(kMaxUnsentOutputBytes / 2, 2);
    flushConnectionWriter(c);
    EXPECT_TRUE(c.alive); // exactly at the limit
    // A single byte over the limit is enough. It is not queued: `outgoing` keeps its size while
    // the connection is marked dead and given a close frame.
    c.pendingOutput.assign(1, 3);
    flushConnectionWriter(c);
    EXPECT_FALSE(c.alive);
    EXPECT_EQ(c.outgoing.size(), kMaxUnsentOutputBytes);
    ASSERT_TRUE(c.closeFrame);
    EXPECT_EQ(c.closeFrame->code, kClosePolicy);
}

} // namespace
} // namespace quarrow
