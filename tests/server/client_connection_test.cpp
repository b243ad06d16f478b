// The client's connection and its two threads against a fake server on a
// socket pair: bytes both ways in order, the reader's end on a packet the
// client may not get, back-pressure on a flooding server, and a close that
// joins both threads whatever the peer does. Also run thread-sanitised.
#include "net/client_connection.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <thread>

#include "fake_server_peer.h"
#include "net/protocol_limits.h"

namespace quarrow::test {
namespace {

std::unique_ptr<ClientConnection> startOn(FakeServerPeer& peer) {
    auto c = ClientConnection::start(peer.takeClientEnd());
    EXPECT_TRUE(c.has_value());
    return c ? std::move(*c) : nullptr;
}

// Takes until `count` packets have come, within the patience.
std::vector<PacketRecord> takeAtLeast(ClientConnection& c, size_t count) {
    std::vector<PacketRecord> all;
    eventually([&] {
        for (PacketRecord& p : c.takeReceived()) all.push_back(std::move(p));
        return all.size() >= count;
    });
    return all;
}

TEST(ClientConnection, CarriesPacketsBothWaysInOrder) {
    FakeServerPeer peer;
    auto c = startOn(peer);
    ASSERT_TRUE(c);
    const std::vector<PacketRecord> fromServer = {HandshakePacket{"-"}, LoginPacket{7, "", 42, 0}, ChatPacket{"hello"},
                                                  TimeUpdatePacket{100}};
    ASSERT_TRUE(peer.send(fromServer));
    EXPECT_EQ(takeAtLeast(*c, fromServer.size()), fromServer);

    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    ASSERT_TRUE(encodePacket(out, HandshakePacket{"Player"}));
    ASSERT_TRUE(encodePacket(out, ChatPacket{"hi"}));
    c->queueOutgoing(bytes);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(peer.receive(), (std::optional<PacketRecord>(HandshakePacket{"Player"})));
    EXPECT_EQ(peer.receive(), (std::optional<PacketRecord>(ChatPacket{"hi"})));
    EXPECT_TRUE(c->alive());
}

TEST(ClientConnection, EndsOnWhatTheServerMayNotSendOrOnItsClose) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool closePeer;
    };
    const std::vector<Case> cases = {
        {"a client's packet", {uint8_t(PacketId::Digging), 0, 0, 0, 0, 0, 64, 0, 0, 0, 0, 1}, false},
        {"no packet id", {0xEE}, false},
        {"the peer's close", {}, true},
    };
    for (const Case& k : cases) {
        FakeServerPeer peer;
        auto c = startOn(peer);
        ASSERT_TRUE(c);
        ASSERT_TRUE(peer.send({ChatPacket{"before"}}));
        if (!k.bytes.empty()) {
            ASSERT_TRUE(peer.sendRaw(k.bytes));
        }
        if (k.closePeer) peer.closePeer();
        EXPECT_TRUE(eventually([&] { return !c->alive(); })) << k.name;
        // What came before the fault still reaches the tick.
        EXPECT_EQ(c->takeReceived().size(), 1u) << k.name;
        c->close();
    }
}

TEST(ClientConnection, AFloodingServerMeetsBackPressure) {
    FakeServerPeer peer;
    auto c = startOn(peer);
    ASSERT_TRUE(c);
    constexpr int kPackets = 40; // 1 MiB each: well past the cap
    const PacketRecord big = MapChunkPacket{0, 0, 0, 16, 128, 16, std::vector<uint8_t>(kMaxChunkDataBytes, 7)};
    std::thread flood([&] {
        for (int i = 0; i < kPackets; ++i) {
            if (!peer.send({big})) return;
        }
    });
    ASSERT_TRUE(eventually([&] { return c->waitingBytes() > kMaxWaitingPacketBytes; }));
    // The reader waits now: at most one read's packets beyond the cap.
    EXPECT_LE(c->waitingBytes(), kMaxWaitingPacketBytes + kMaxPartialServerPacketBytes + (64u << 10));
    // Taking them lets the rest come.
    EXPECT_EQ(takeAtLeast(*c, kPackets).size(), size_t(kPackets));
    flood.join();
    EXPECT_TRUE(c->alive());
}

TEST(ClientConnection, CloseJoinsBothThreadsWhateverThePeerDoes) {
    for (bool peerSpeaks : {false, true}) {
        FakeServerPeer peer;
        auto c = startOn(peer);
        ASSERT_TRUE(c);
        if (peerSpeaks) {
            ASSERT_TRUE(peer.send({ChatPacket{"unread"}, ChatPacket{"unread too"}}));
        }
        std::vector<uint8_t> bytes(1000, 0); // noops, maybe never sent
        c->queueOutgoing(bytes);
        c->close();
        EXPECT_FALSE(c->alive());
        EXPECT_TRUE(c->takeReceived().empty());
        c->close(); // twice is harmless
    }
}

TEST(ClientConnection, ConnectToANumericAddress) {
    // A port nobody listens on: bound, then let go.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    socklen_t size = sizeof local;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &size);
    const uint16_t freePort = ntohs(local.sin_port);
    ::close(probe);
    auto refused = resolveNumericHost("127.0.0.1", freePort);
    ASSERT_TRUE(refused.has_value());
    auto none = connectTcp(*refused, kConnectLimit);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), Error::ConnectionRefused);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    local.sin_port = 0;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &size);
    auto address = resolveNumericHost("127.0.0.1", ntohs(local.sin_port));
    auto fd = connectTcp(*address, kConnectLimit);
    ASSERT_TRUE(fd.has_value()) << errorName(fd.error());
    ::close(*fd);
    ::close(listener);
}

} // namespace
} // namespace quarrow::test
