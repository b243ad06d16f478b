#include "server/server_tick.h"

#include <sys/socket.h>

#include <new>

#include "core/tick/world_tick.h"
#include "server/connection.h"

namespace quarrow {

namespace {

constexpr std::string_view kLoginTooSlow = "Took too long to log in";

// A connection that has not reached play in time is ended: one that never
// chose a transport silently, the others with a kick they can read.
void checkLoginDeadline(ServerState& state, Connection& c, ServerClock::time_point now) {
    if (c.loginState != LoginState::Handshake && c.loginState != LoginState::Login) return;
    if (now - c.acceptedAt < state.config.loginTimeout) return;
    if (c.transportKnown) {
        (void)kickConnection(c, kLoginTooSlow);
    } else {
        endConnection(c, {kClosePolicy, std::string(kLoginTooSlow)});
    }
}

// The closing per-connection step: everything the tick encoded goes to the
// writer threads. The per-player sends of entity tracking join it here.
void updatePlayerStates(ServerState& state) {
    for (auto& c : state.connections) flushConnectionWriter(*c);
}

} // namespace

void registerPlayer(World& world, const std::shared_ptr<PlayerEntity>& player) { addPlayer(world, player); }

void unregisterPlayer(World& world, const PlayerEntity& player) { removePlayer(world, player.base.entityId); }

// The shared world tick; a dimension without players stands still.
Result<void> tickDimension(ServerWorld& world) { return tickWorld(world.world); }

void dropConnection(ServerState& state, size_t index) {
    Connection& c = *state.connections[index];
    if (c.player) broadcastJoinLeave(state, c.name, false);
    flushConnectionWriter(c);
    endConnection(c, {kCloseNormal, ""});
    if (c.player) {
        unregisterPlayer(connectionWorld(state, c).world, *c.player);
        c.player.reset();
        c.loginState = LoginState::Closed;
    }
    c.droppedAt = ServerClock::now();
    if (!c.transportKnown) {
        // Nothing can be said to a client that never chose a transport: no linger.
        ::shutdown(c.socket.get(), SHUT_RDWR);
        c.forcedShut = true;
    }
    state.closedConnections.push_back(std::move(state.connections[index]));
    state.connections.erase(state.connections.begin() + static_cast<std::ptrdiff_t>(index));
}

void serveConnection(ServerState& state, size_t index, bool& dropped) {
    Connection& c = *state.connections[index];
    const LoginState before = c.loginState;
    std::vector<PacketRecord> records;
    records.swap(c.received);
    for (const PacketRecord& record : records) {
        Result<void> handled = kOk;
        switch (c.loginState) {
        case LoginState::Handshake:
        case LoginState::Login: handled = handleLoginPacket(state, c, connectionWorld(state, c), record); break;
        case LoginState::Play: handled = handlePlayPacket(state, c, connectionWorld(state, c), record); break;
        case LoginState::Closed: break;
        }
        if (!handled) break; // the rest of this batch is released unhandled
    }
    if (before != LoginState::Play && c.loginState == LoginState::Play) broadcastJoinLeave(state, c.name, true);
    if (c.pendingChat) relayPendingChat(state, c);
    checkLoginDeadline(state, c, ServerClock::now());
    dropped = !c.alive || c.loginState == LoginState::Closed;
    if (dropped) dropConnection(state, index);
}

Result<void> serverTick(ServerState& state) {
    std::lock_guard guard(state.lock);
    ++state.tickCount;
    try {
        for (size_t i = 0; i < state.connections.size();) {
            bool dropped = false;
            serveConnection(state, i, dropped);
            if (!dropped) ++i;
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(Error::OutOfMemory); // no room to move a dropped connection
    }
    if (auto r = tickDimension(state.overworld); !r) return r;
    if (auto r = tickDimension(state.nether); !r) return r;
    updatePlayerStates(state);
    ++state.ticksSinceSave;
    reapClosedConnections(state, ServerClock::now());
    return kOk;
}

} // namespace quarrow
