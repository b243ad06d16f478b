#include "server/server_loop.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <thread>

#include "core/log.h"
#include "server/connection.h"
#include "server/server_startup.h"
#include "server/server_tick.h"
#include "server/window_clicks.h"

namespace quarrow {

namespace {

using Seconds = std::chrono::duration<double>;

void autosave(ServerState& state, const LoopObserver* observer) {
    state.ticksSinceSave = 0;
    const auto start = ServerClock::now();
    const Result<void> saved = saveServerWorld(state);
    if (!saved) logError("autosave failed: " + std::string(errorName(saved.error())));
    if (observer && observer->saveDone) observer->saveDone(ServerClock::now() - start, saved);
}

Result<void> timedTick(ServerState& state, const LoopObserver* observer) {
    if (!observer || !observer->tickDone) return serverTick(state);
    const auto start = ServerClock::now();
    Result<void> ticked = serverTick(state);
    observer->tickDone(ServerClock::now() - start);
    return ticked;
}

void stopAccepting(ServerState& state) {
    const uint64_t one = 1;
    if (state.acceptWake.valid()) (void)!::write(state.acceptWake.get(), &one, sizeof one);
    if (state.acceptThread.joinable()) state.acceptThread.join();
    state.listener.reset();
}

// Every connection still open ends without a leave message; its writer
// sends what is already queued and, on a WebSocket, a close frame.
void endAllConnections(ServerState& state) {
    std::lock_guard guard(state.lock);
    const auto now = ServerClock::now();
    for (auto& c : state.connections) {
        if (c->player) {
            throwWindowStacks(*c, connectionWorld(state, *c).world); // saved with the world below
            unregisterPlayer(connectionWorld(state, *c).world, *c->player);
            c->player.reset();
        }
        c->loginState = LoginState::Closed;
        endConnection(*c, stoppingFrame());
        c->droppedAt = now;
        state.closedConnections.push_back(std::move(c));
    }
    state.connections.clear();
}

// Waits for every connection's threads, shutting the sockets of those that
// linger; at most the send limit and the linger time.
void reapAll(ServerState& state) {
    while (true) {
        {
            std::lock_guard guard(state.lock);
            reapClosedConnections(state, ServerClock::now());
            if (state.closedConnections.empty()) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::atomic<ServerState*> gSignalTarget{nullptr};

void onStopSignal(int) {
    if (ServerState* state = gSignalTarget.load()) state->running = false; // a lock-free store
}

void installStopSignals(ServerState& state) {
    gSignalTarget = &state;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN); // a peer that vanished shows as a failed send
}

} // namespace

void requestServerStop(ServerState& state) { state.running = false; }

Result<void> runServerLoop(ServerState& state, const LoopObserver* observer) {
    auto previous = ServerClock::now();
    float accumulator = 0;
    if (!state.running) return kOk;
    do {
        const auto now = ServerClock::now();
        const double elapsed = std::clamp(Seconds(now - previous).count(), 0.0, 1.0);
        previous = now;
        accumulator = static_cast<float>(accumulator + kTicksPerSecond * elapsed);
        const auto due = static_cast<int>(accumulator);
        for (int i = 0; i < std::min(due, kMaxTicksPerPass); ++i) {
            if (auto r = timedTick(state, observer); !r) return r;
        }
        if (state.ticksSinceSave >= kAutosaveTicks) autosave(state, observer);
        if (state.options.tickLimit && state.tickCount >= *state.options.tickLimit) state.running = false;
        accumulator -= std::floor(accumulator); // ticks beyond a pass's ten are not made up later
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (state.running);
    return kOk;
}

Result<void> shutdownServer(ServerState& state) {
    state.running = false;
    stopAccepting(state);
    endAllConnections(state);
    // The save overlaps with the writers' last sends; it touches only the worlds.
    const Result<void> saved = saveServerWorld(state);
    if (!saved) logError("could not save the world: " + std::string(errorName(saved.error())));
    reapAll(state);
    logInfo("quarrow-server stopped after " + std::to_string(state.tickCount) + " ticks");
    closeRegionFiles(*state.overworld.dir);
    closeRegionFiles(*state.nether.dir);
    return saved;
}

int serverMain(std::span<const std::string_view> args) {
    auto options = parseServerOptions(args);
    if (!options) {
        logError(errorName(options.error()));
        return 1;
    }
    auto state = startServer(*options, ServerConfig{});
    if (!state) {
        logError(errorName(state.error()));
        return 1;
    }
    installStopSignals(**state);
    const Result<void> ran = runServerLoop(**state);
    if (!ran) logError(errorName(ran.error()));
    // A failed tick still tries to save what the world holds.
    const Result<void> saved = shutdownServer(**state);
    gSignalTarget = nullptr;
    return ran && saved ? 0 : 1;
}

} // namespace quarrow
