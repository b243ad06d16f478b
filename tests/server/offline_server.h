// A server's worlds without a listener, and connections without sockets,
// for the steps whose timing or state a client cannot set up.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/world/storage_test_util.h"
#include "net/packet_codec.h"
#include "server/server_startup.h"
#include "server/server_state.h"
#include "server/server_tick.h"

namespace quarrow::test {

// Without a chunk-work budget: each streaming call makes what it sends.
inline ServerConfig wholeCallConfig() {
    ServerConfig config;
    config.chunkWorkBudget.reset();
    return config;
}

struct OfflineServer {
    TempFolder folder;
    std::unique_ptr<ServerState> state;

    OfflineServer() : OfflineServer(wholeCallConfig()) {}
    explicit OfflineServer(ServerConfig config) {
        ServerOptions options;
        options.seed = 1;
        config.savesFolder = folder.path() / "saves";
        auto opened = openServerWorlds(options, config);
        EXPECT_TRUE(opened);
        if (opened) state = std::move(*opened);
    }
    ~OfflineServer() {
        if (!state) return;
        for (auto& c : state->connections) {
            if (c->player) unregisterPlayer(connectionWorld(*state, *c).world, *c->player);
        }
    }

    // A playing connection in the dimension with its player at pos.
    Connection& playerAt(Vec3 pos, Dimension dimension = Dimension::Overworld) {
        auto c = std::make_unique<Connection>(-1, "offline");
        c->name = "Offline";
        c->dimension = dimension;
        c->player = std::make_shared<PlayerEntity>();
        c->player->base.pos = c->player->base.prevPos = pos;
        registerPlayer(connectionWorld(*state, *c).world, c->player);
        c->loginState = LoginState::Play;
        state->connections.push_back(std::move(c));
        return *state->connections.back();
    }
};

// The packets queued for a connection and not yet flushed.
inline std::vector<PacketRecord> pendingPackets(const Connection& c) {
    std::vector<PacketRecord> packets;
    std::span<const uint8_t> rest(c.pendingOutput);
    while (!rest.empty()) {
        auto packet = decodeReceivedPacket(rest, PacketReceiver::Client);
        EXPECT_TRUE(packet);
        if (!packet) break;
        rest = rest.subspan(packet->byteCount);
        packets.push_back(std::move(packet->record));
    }
    return packets;
}

} // namespace quarrow::test
