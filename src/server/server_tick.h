// The server tick, 20 times a second, all of it under the server lock: the
// chunk packets the pool finished are kept, every connection in list order
// (its packets, relays, chunk streaming, drop), the chunk work ahead of the
// streaming, the world ticks of the overworld and the nether, the
// block-change broadcast, the unloading of idle chunks and the sweep of
// terrain requests, the closing per-connection step with the flush to the
// writer threads, then the reaping of connections whose threads have ended. The writers that were handed output
// sleeping are woken once the lock is let go.
#pragma once

#include <memory>
#include <string_view>

#include "core/error.h"
#include "net/packets.h"
#include "server/server_state.h"

namespace quarrow {

// Takes the lock itself. Fails only with the error of a world tick or of the block-change broadcast.
Result<void> serverTick(ServerState& state);

void serveConnection(ServerState& state, size_t index, bool& dropped);
Result<void> handleLoginPacket(ServerState& state, Connection& c, ServerWorld& world, const PacketRecord& record);
Result<void> handlePlayPacket(ServerState& state, Connection& c, ServerWorld& world, const PacketRecord& record);

// Queues a disconnect with the reason; the connection is dropped at the end
// of its turn in this tick.
Result<void> kickConnection(Connection& c, std::string_view reason);
void dropConnection(ServerState& state, size_t index);

// The world tick of one dimension.
Result<void> tickDimension(ServerWorld& world);

// Players in a world's lists: entered at login, taken out at the drop.
void registerPlayer(World& world, const std::shared_ptr<PlayerEntity>& player);
void unregisterPlayer(World& world, const PlayerEntity& player);

// A login name: 1 to 16 bytes of UTF-8 without control characters.
bool acceptableName(std::string_view name);

// Chat and the join and leave lines.
Result<void> acceptChat(Connection& c, ServerWorld& world, std::string_view text);
// The text after the slash; only the weather command answers, to its sender alone.
Result<void> runServerCommand(Connection& c, ServerWorld& world, std::string_view afterSlash);
void relayPendingChat(ServerState& state, Connection& c);
void broadcastJoinLeave(ServerState& state, std::string_view name, bool joined, const Connection* skip = nullptr);
std::string joinLeaveText(std::string_view name, bool joined);

// The whole open window and the cursor.
Result<void> sendWindowItems(Connection& c, World& world);

} // namespace quarrow
