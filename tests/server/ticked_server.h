// A server that the test ticks itself, and clients logged in to it. After
// each tick the test reads exactly what the tick sent: a marker packet goes
// out behind it, and a client reads up to the marker.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/packet_codec.h"
#include "server/connection.h"
#include "server_fixture.h"

namespace quarrow::test {

inline constexpr std::string_view kTickMarker = "-- end of what was sent --";

// Without a chunk-work budget, each tick makes and sends what its streaming
// asks for, whatever the machine's speed: what the tests read of one tick.
inline ServerConfig wholeTickConfig(ServerConfig config = {}) {
    config.chunkWorkBudget.reset();
    return config;
}

class TickedServer {
public:
    explicit TickedServer(ServerOptions options = {}, ServerConfig config = wholeTickConfig())
        : server_(std::move(options), std::move(config), Ticking::Manual) {}

    bool ok() const { return server_.ok(); }
    RunningServer& server() { return server_; }
    ServerState& state() { return server_.state(); }
    World& world() { return state().overworld.world; }
    Result<void> tick() { return server_.tick(); }

    template <typename F> auto locked(F&& f) {
        std::lock_guard guard(state().lock);
        return f();
    }

    // The playing connection of that name, or nullptr; call under the lock.
    Connection* connection(const std::string& name) {
        for (auto& c : state().connections) {
            if (c->name == name && c->loginState == LoginState::Play) return c.get();
        }
        return nullptr;
    }

    // Handshake, login and the extra packets in one write, then one tick:
    // the login's tick, which also streams the first chunks.
    TestClient join(const std::string& name, const std::vector<PacketRecord>& extra = {}) {
        auto client = server_.connect();
        EXPECT_TRUE(client);
        if (!client) return {};
        std::vector<PacketRecord> packets{HandshakePacket{name}, LoginPacket{14, name, 0, 0}};
        packets.insert(packets.end(), extra.begin(), extra.end());
        sendAllThenTick(*client, packets, [&] { return newest(); });
        EXPECT_TRUE(locked([&] { return connection(name) != nullptr; })) << name << " is not playing";
        return std::move(*client);
    }

    // The packets in one write; one tick once the server holds them all.
    void sendAndTick(TestClient& client, const std::string& name, const std::vector<PacketRecord>& packets) {
        sendAllThenTick(client, packets, [&] { return connection(name); });
    }

    // Everything sent to the player since the last call.
    std::vector<PacketRecord> sentSoFar(TestClient& client, const std::string& name) {
        locked([&] {
            Connection* c = connection(name);
            EXPECT_NE(c, nullptr) << name;
            if (c == nullptr) return;
            EXPECT_TRUE(sendPacket(*c, ChatPacket{std::string(kTickMarker)}));
            flushConnectionWriter(*c);
        });
        wakeFlushedWriters();
        std::vector<PacketRecord> packets;
        while (true) {
            auto packet = client.receive(kPatience);
            EXPECT_TRUE(packet) << name << ": " << errorName(packet.error());
            if (!packet) return packets;
            const auto* chat = std::get_if<ChatPacket>(&*packet);
            if (chat != nullptr && chat->message == kTickMarker) return packets;
            packets.push_back(std::move(*packet));
        }
    }

private:
    // What a tick does with the wakes its flushes made due.
    void wakeFlushedWriters() {
        std::vector<std::shared_ptr<WriterSignal>> wakes;
        locked([&] { collectWriterWakes(state(), wakes); });
        state().writerWakes.post(wakes);
    }

    Connection* newest() { return state().connections.empty() ? nullptr : state().connections.back().get(); }

    template <typename Find>
    void sendAllThenTick(TestClient& client, const std::vector<PacketRecord>& packets, Find find) {
        std::vector<uint8_t> bytes;
        ByteWriter out(bytes);
        for (const PacketRecord& p : packets) ASSERT_TRUE(encodePacket(out, p));
        ASSERT_TRUE(client.sendBytes(bytes));
        ASSERT_TRUE(eventually([&] {
            return locked([&] {
                Connection* c = find();
                if (c == nullptr) return false;
                std::lock_guard intake(c->intakeLock);
                return c->received.size() == packets.size();
            });
        })) << "the server did not read the packets";
        ASSERT_TRUE(tick());
    }

    RunningServer server_;
};

template <typename T> std::vector<T> packetsOf(const std::vector<PacketRecord>& packets) {
    std::vector<T> found;
    for (const PacketRecord& p : packets) {
        if (const T* t = std::get_if<T>(&p)) found.push_back(*t);
    }
    return found;
}

} // namespace quarrow::test
