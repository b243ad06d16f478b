// Start-up: the world folder opened twice (overworld and nether), the level
// file read or a new world made, the spawn found, the listener opened and
// the accept thread started.
#pragma once

#include <memory>

#include "core/error.h"
#include "server/server_options.h"
#include "server/server_state.h"

namespace quarrow {

// Everything up to the listener: folders, level, generators, spawn.
Result<std::unique_ptr<ServerState>> openServerWorlds(const ServerOptions& options, const ServerConfig& config);

// The listening socket on the configured address and port (backlog 128,
// address reuse) and the accept thread.
Result<void> startListening(ServerState& state);
Result<void> startAcceptThread(ServerState& state);

// "quarrow-server listening on port ..." with the port actually bound.
std::string listeningLine(const ServerState& state);

// All of start-up, in order; logs the listening line.
Result<std::unique_ptr<ServerState>> startServer(const ServerOptions& options, const ServerConfig& config);

// The spawn of a new world: above the first block from the top of column
// (8, 8) whose material is solid ground, else (8, 64, 8).
BlockPos findNewWorldSpawn(World& world);

} // namespace quarrow
