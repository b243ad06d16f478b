/*
 * Runs the client's side of a server session. Packets taken from the connection drive a login
 * state machine and, once it reaches Playing, go to handleServerPacket. Outgoing packets are all
 * encoded by one helper into the link's output buffer, so nothing leaves until flushToServer hands
 * that buffer to the connection. Both directions share the remote state: the login stores the
 * entity id that the sneaking packets carry, and the login state decides whether the player's
 * state is sent at all.
 */
#include "client/app/server_session.h"

#include <iterator>
#include <utility>
#include <variant>

#include "net/packet_codec.h"
#include "net/protocol_limits.h"
#include "net/wire.h"

namespace quarrow {

namespace {

// Added to the player's y for the second height in the position packet: a y of 64.0 goes out with
// 65.62.
constexpr double kStanceHeight = 1.62;

Result<void> send(ServerSession& s, const PacketRecord& record) {
    ByteWriter out(s.pendingOutput());
    return encodePacket(out, record);
}

void setReason(RemoteGameState& remote, std::string_view reason) {
    if (!remote.disconnectReason) remote.disconnectReason = std::string(reason);
}

// The callers return kOk after this: a packet out of order is no error of theirs, and the end
// shows through sessionEnded.
void closeForViolation(RemoteGameState& remote) {
    setReason(remote, kSpokeOutOfTurn);
    remote.loginState = LoginState::Closed;
}

Result<void> receiveOne(ServerSession& s, World& world, PlayerEntity* player, const PacketRecord& packet) {
    RemoteGameState& remote = s.remote;
    if (const auto* d = std::get_if<DisconnectPacket>(&packet)) {
        setReason(remote, d->reason);
        remote.loginState = LoginState::Closed;
        return kOk;
    }
    switch (remote.loginState) {
    case LoginState::AwaitingHandshake:
        if (!std::holds_alternative<HandshakePacket>(packet)) {
            closeForViolation(remote);
            return kOk;
        }
        remote.loginState = LoginState::AwaitingLogin;
        return send(s, LoginPacket{kProtocolVersion, std::string(kUserName), 0, 0});
    case LoginState::AwaitingLogin: {
        const auto* login = std::get_if<LoginPacket>(&packet);
        if (login == nullptr) {
            closeForViolation(remote);
            return kOk;
        }
        remote.ownEntityId = login->protocolOrEntityId;
        remote.seed = login->seed;
        remote.dimension = login->dimension;
        remote.loginState = LoginState::Playing;
        // The link takes the entity id when it is built, so the login replaces it. The swap
        // carries over what this tick has already encoded; without it the assignment would drop
        // those bytes.
        PacketServerLink link(login->protocolOrEntityId);
        link.pendingOutput().swap(s.pendingOutput());
        link.setPlaying(true);
        s.link = std::move(link);
        return kOk;
    }
    case LoginState::Playing: return handleServerPacket(remote, world, player, packet);
    case LoginState::Closed: return kOk;
    }
    return kOk;
}

} // namespace

Result<std::unique_ptr<ServerSession>> beginServerSession(std::unique_ptr<ClientConnection> connection) {
    auto session = std::make_unique<ServerSession>();
    session->connection = std::move(connection);
    TRY(send(*session, HandshakePacket{std::string(kUserName)}));
    return session;
}

Result<size_t> receiveServerPackets(ServerSession& s, World& world, PlayerEntity* player) {
    // Packets held back by the last call go first, which keeps the arrival order; the exchange
    // empties the list so none is applied twice.
    std::vector<PacketRecord> taken = std::exchange(s.heldBack, {});
    std::vector<PacketRecord> arrived = s.connection->takeReceived();
    taken.insert(taken.end(), std::make_move_iterator(arrived.begin()), std::make_move_iterator(arrived.end()));
    for (size_t i = 0; i < taken.size(); ++i) {
        TRY(receiveOne(s, world, player, taken[i]));
        // What follows a respawn into another dimension belongs to the world rebuilt for it.
        if (s.remote.respawnPending) {
            // With five packets and the respawn at index 1, those at 2 to 4 are held and 2 is
            // returned. The flag must be cleared before the next call, or that call stops after a
            // single packet.
            s.heldBack.assign(std::make_move_iterator(taken.begin() + std::ptrdiff_t(i) + 1),
                              std::make_move_iterator(taken.end()));
            return i + 1;
        }
    }
    return taken.size();
}

Result<void> sendPlayerState(ServerSession& s, const PlayerEntity& player) {
    RemoteGameState& remote = s.remote;
    if (remote.loginState != LoginState::Playing) return kOk;
    if (player.base.sneaking != remote.lastSneak) {
        remote.lastSneak = player.base.sneaking;
        const EntityAction action = remote.lastSneak ? EntityAction::StartSneaking : EntityAction::StopSneaking;
        TRY(send(s, EntityActionPacket{remote.ownEntityId, action}));
    }
    if (player.selectedSlot != remote.lastHeldSlot) {
        remote.lastHeldSlot = player.selectedSlot & 15;
        TRY(send(s, HeldSlotPacket{int16_t(remote.lastHeldSlot)}));
    }
    if (remote.sendPosition) {
        const EntityBase& b = player.base;
        TRY(send(s, PlayerPositionLookPacket{b.pos.x, b.pos.y, b.pos.y + kStanceHeight, b.pos.z, player.yaw,
                                             player.pitch, b.onGround}));
    }
    return kOk;
}

Result<void> sendServerChat(ServerSession& s, std::string_view line) { return send(s, ChatPacket{std::string(line)}); }

// A closed session also reads as Connecting; only Playing is told apart.
ChatConnection chatConnection(const ServerSession* s) {
    if (s == nullptr) return ChatConnection::None;
    return s->remote.loginState == LoginState::Playing ? ChatConnection::Playing : ChatConnection::Connecting;
}

void flushToServer(ServerSession& s) { s.connection->queueOutgoing(s.pendingOutput()); }

bool sessionEnded(const ServerSession& s) {
    return s.remote.loginState == LoginState::Closed || !s.connection->alive();
}

} // namespace quarrow
