// Servers for tests: one running inside the test process on a free
// loopback port, or the real program started as a child process in a
// folder of its own.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "core/world/storage_test_util.h"
#include "server/server_loop.h"
#include "server/server_startup.h"
#include "server/server_state.h"
#include "server/server_tick.h"
#include "test_client.h"

namespace quarrow::test {

using testclient::TestClient;
using testclient::Transport;

// Automatic: the server's own loop at 20 ticks a second. Manual: no loop;
// the test runs each tick, so it knows exactly what every tick did.
enum class Ticking : uint8_t { Automatic, Manual };

class RunningServer {
public:
    // `prepare`, when given, fills the saves folder before the server starts.
    explicit RunningServer(ServerOptions options = {}, ServerConfig config = {}, Ticking ticking = Ticking::Automatic,
                           const std::function<void(const std::filesystem::path&)>& prepare = {}) {
        options.port = 0;
        if (!options.seed) options.seed = 1;
        config.savesFolder = folder_.path() / "saves";
        config.listenAddress = "127.0.0.1";
        if (prepare) prepare(config.savesFolder);
        auto started = startServer(options, config);
        if (!started) {
            error_ = started.error();
            return;
        }
        state_ = std::move(*started);
        if (ticking == Ticking::Manual) return;
        loop_ = std::thread([this] {
            ran_ = runServerLoop(*state_);
            saved_ = shutdownServer(*state_);
        });
    }
    ~RunningServer() { stop(); }

    bool ok() const { return state_ != nullptr; }
    Error error() const { return error_; }
    uint16_t port() const { return state_->boundPort; }
    ServerState& state() { return *state_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    std::filesystem::path worldFolder() const { return folder_.path() / "saves" / "world"; }

    // Stops the loop and runs the shutdown; the final save's result.
    Result<void> stop() {
        if (loop_.joinable()) {
            requestServerStop(*state_);
            loop_.join();
        } else if (state_ && !shutDown_) {
            saved_ = shutdownServer(*state_);
        }
        shutDown_ = true;
        return saved_;
    }

    // Manual ticking: one tick on the calling thread.
    Result<void> tick() { return serverTick(*state_); }
    // Manual ticking: ticks until the condition holds after a tick.
    bool tickUntil(const std::function<bool()>& condition, Millis wait = kPatience) {
        return eventually([&] { return tick() && condition(); }, wait);
    }

    Result<TestClient> connect(Transport transport = Transport::Raw) { return TestClient::connect(port(), transport); }

    // Waits until no connection is open or waiting to be reaped.
    bool settled(Millis wait = kPatience) {
        return eventually(
            [&] {
                ConnectionCounts n = connectionCounts(*state_);
                return n.open == 0 && n.closed == 0;
            },
            wait);
    }

private:
    TempFolder folder_;
    std::unique_ptr<ServerState> state_;
    Error error_ = Error::Unexpected;
    std::thread loop_;
    bool shutDown_ = false;
    Result<void> ran_;
    Result<void> saved_;
};

// The program as a child process; its standard error goes to a file.
class ServerProcess : public ChildProcess {
public:
    ServerProcess(const std::filesystem::path& folder, const std::vector<std::string>& args)
        : ChildProcess(QUARROW_SERVER_BINARY, folder, args) {}

    // The port of the listening line, once it is there; 0 when it never came.
    uint16_t port() const {
        if (!waitForLog(" listening on port ")) return 0;
        const std::string text = log();
        const size_t at = text.find(" listening on port ") + 19;
        return static_cast<uint16_t>(std::stoi(text.substr(at)));
    }
};

} // namespace quarrow::test
