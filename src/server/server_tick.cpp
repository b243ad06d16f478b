#include "server/server_tick.h"

#include <sys/socket.h>

#include <new>

#include "core/blocks/tile_entity.h"
#include "core/tick/world_tick.h"
#include "core/world/world.h"
#include "server/chunk_ahead.h"
#include "server/chunk_packets.h"
#include "server/chunk_streaming.h"
#include "server/connection.h"
#include "server/entity_tracking.h"
#include "server/player_update.h"
#include "server/window_clicks.h"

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

// The sign written this tick, to everyone who has its chunk, the writer too.
void relayPendingSign(ServerState& state, Connection& c) {
    const BlockPos pos = *c.pendingSign;
    c.pendingSign.reset();
    const SignTile* sign = findSignAt(connectionWorld(state, c).world, pos);
    if (sign == nullptr) return;
    const UpdateSignPacket packet = signPacket(pos, *sign);
    const ChunkKey key = chunkKey(pos.x >> 4, pos.z >> 4);
    for (auto& other : state.connections) {
        if (other->dimension != c.dimension || other->loginState != LoginState::Play) continue;
        if (other->loadedChunks.contains(key)) (void)sendPacket(*other, packet);
    }
}

// The block broken this tick, to the other players near it; the breaker shows its own.
void relayBreakEffect(ServerState& state, Connection& c) {
    const BlockBreakEffect effect = *c.pendingBreakEffect;
    c.pendingBreakEffect.reset();
    const WorldEffectPacket packet{kEventBlockBroken, effect.pos.x, static_cast<uint8_t>(effect.pos.y), effect.pos.z,
                                   effect.data};
    for (auto& other : state.connections) {
        if (other.get() == &c || other->dimension != c.dimension || !other->player) continue;
        if (squaredDistance(other->player->base.pos, blockCentre(effect.pos)) < kEventRangeSquared) {
            (void)sendPacket(*other, packet);
        }
    }
}

} // namespace

void registerPlayer(World& world, const std::shared_ptr<PlayerEntity>& player) { addPlayer(world, player); }

void unregisterPlayer(World& world, const PlayerEntity& player) { removePlayer(world, player.base.entityId); }

// The shared world tick; a dimension without players stands still. The
// server draws nothing, so the particles and pickup effects the tick made
// go at once instead of piling up.
// After a night skip every player of the dimension is told the new time.
Result<void> tickDimension(ServerWorld& world) {
    const int64_t before = world.world.time;
    auto ticked = tickWorld(world.world);
    world.world.entities.particles.clear();
    world.world.entities.pickupEffects.clear();
    if (world.world.time > before + 1 && world.server != nullptr) {
        for (auto& c : world.server->connections) {
            if (c->loginState == LoginState::Play && c->player && c->dimension == world.dimension) {
                (void)sendPacket(*c, TimeUpdatePacket{world.world.time});
            }
        }
    }
    return ticked;
}

void dropConnection(ServerState& state, size_t index) {
    Connection& c = *state.connections[index];
    if (c.player) broadcastJoinLeave(state, c.name, false, &c); // the leaver is past hearing it
    flushConnectionWriter(c);
    endConnection(c, {kCloseNormal, ""});
    if (c.player) {
        throwWindowStacks(c, connectionWorld(state, c).world);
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
    {
        std::lock_guard intake(c.intakeLock);
        records.swap(c.received);
    }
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
    c.swingPending = false; // shown to the others once players see each other
    if (c.pendingSign) relayPendingSign(state, c);
    if (c.pendingBreakEffect) relayBreakEffect(state, c);
    streamChunks(state, c);
    checkLoginDeadline(state, c, ServerClock::now());
    dropped = !c.alive || c.loginState == LoginState::Closed;
    if (dropped) dropConnection(state, index);
}

namespace {

Result<void> tickLocked(ServerState& state) {
    ++state.tickCount;
    keepFinishedChunkPackets(state);
    try {
        for (size_t i = 0; i < state.connections.size();) {
            bool dropped = false;
            serveConnection(state, i, dropped);
            if (!dropped) ++i;
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(Error::OutOfMemory); // no room to move a dropped connection
    }
    makeChunksAhead(state);
    if (auto r = tickDimension(state.overworld); !r) return r;
    if (auto r = tickDimension(state.nether); !r) return r;
    if (auto r = broadcastBlockChanges(state); !r) return r;
    unloadIdleChunks(state);
    sweepTerrainRequests(state);
    updateServerPlayers(state);
    if (auto r = trackEntities(state, state.overworld); !r) return r;
    if (auto r = trackEntities(state, state.nether); !r) return r;
    updatePlayerStates(state);
    ++state.ticksSinceSave;
    reapClosedConnections(state, ServerClock::now());
    return kOk;
}

} // namespace

Result<void> serverTick(ServerState& state) {
    std::vector<std::shared_ptr<WriterSignal>> wakes;
    Result<void> ticked = kOk;
    {
        std::lock_guard guard(state.lock);
        ticked = tickLocked(state);
        collectWriterWakes(state, wakes);
    }
    // Once the lock is free, so a woken writer does not wait for it either.
    state.writerWakes.post(wakes);
    return ticked;
}

} // namespace quarrow
