// The main thread after start-up: the 20 Hz tick loop with its autosave,
// the stop (tick limit, SIGINT or SIGTERM) and the shutdown with the final
// save.
#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string_view>

#include "core/error.h"
#include "server/server_state.h"

namespace quarrow {

// What a measuring tool learns of each tick and autosave; the program
// itself watches nothing.
struct LoopObserver {
    std::function<void(std::chrono::nanoseconds)> tickDone;
    std::function<void(std::chrono::nanoseconds, const Result<void>&)> saveDone;
};

// Ticks until `running` is cleared. Fails at once with a tick's error.
Result<void> runServerLoop(ServerState& state, const LoopObserver* observer = nullptr);

// Stops the accept thread, ends every connection (a WebSocket peer gets a
// close frame), saves the world, reaps every connection and logs the stop
// line. Returns the final save's result.
Result<void> shutdownServer(ServerState& state);

// The level file, then map data and chunks of both dimensions, every file
// synced to disk before it returns.
Result<void> saveServerWorld(ServerState& state);

// Clears `running`; safe from any thread.
void requestServerStop(ServerState& state);

// The whole program: command line, start-up, loop, shutdown. The exit status.
int serverMain(std::span<const std::string_view> args);

} // namespace quarrow
