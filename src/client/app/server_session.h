// A session on a server: the connection with its two threads, what the
// client knows of the game there, and the link that turns the player's
// actions into packets. Its pending output is every packet the main thread
// encodes during a tick; the tick hands it to the writer at once.
#pragma once

#include <memory>
#include <vector>

#include "client/app/server_packets.h"
#include "core/player/chat.h"
#include "core/records/player_entity.h"
#include "core/world/world.h"
#include "net/client_connection.h"
#include "net/server_link.h"

namespace quarrow {

inline constexpr std::string_view kUserName = "Player";

struct ServerSession {
    std::unique_ptr<ClientConnection> connection;
    RemoteGameState remote;
    PacketServerLink link{0};
    std::vector<PacketRecord> heldBack; // received after a respawn into another dimension, for the next tick

    std::vector<uint8_t>& pendingOutput() { return link.pendingOutput(); }
};

// A session on a started connection, its handshake queued.
Result<std::unique_ptr<ServerSession>> beginServerSession(std::unique_ptr<ClientConnection> connection);

// The received packets in arrival order: the login steps until the play
// state, then the handler. A disconnect ends the session in any state;
// the first reason stays. A respawn into another dimension ends the run:
// the packets after it wait for the next call, once the world is rebuilt.
// How many were taken.
Result<size_t> receiveServerPackets(ServerSession& session, World& world, PlayerEntity* player);

// In the play state, what changed of the player: sneaking, the held slot,
// and the position every tick once the server has placed the player.
Result<void> sendPlayerState(ServerSession& session, const PlayerEntity& player);

// A line of the chat, for the server to say.
Result<void> sendServerChat(ServerSession& session, std::string_view line);

// How far the login has come, as the chat line sees it.
ChatConnection chatConnection(const ServerSession* session);

// The tick's encoded packets to the writer.
void flushToServer(ServerSession& session);

// A thread has stopped or the login state is closed.
bool sessionEnded(const ServerSession& session);

} // namespace quarrow
