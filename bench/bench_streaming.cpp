// What a new player waits for: the time from its login until it holds all
// 289 chunks around the spawn, through the real server loop and a socket,
// in a world made fresh, in one stored on disk, and with the chunks already
// loaded for another player; and the compressed bytes of a chunk on the wire.
// The server sends at most 8 new chunks a tick at 20 ticks a second, so 1.85
// seconds is the floor when making the chunks keeps up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "bench_server_start.h"
#include "server/server_limits.h"
#include "server/server_loop.h"
#include "server/server_startup.h"
#include "server/server_state.h"
#include "test_client.h"

namespace quarrow {
namespace {

using Clock = std::chrono::steady_clock;
using testclient::TestClient;

constexpr size_t kSquare = (2 * kStreamRadius + 1) * (2 * kStreamRadius + 1);

class BenchServer {
public:
    explicit BenchServer(const std::filesystem::path& saves) {
        auto started = bench::startBenchServer(saves);
        if (!started) return;
        state_ = std::move(*started);
        loop_ = std::thread([this] {
            (void)runServerLoop(*state_);
            (void)shutdownServer(*state_);
        });
    }
    ~BenchServer() {
        if (!state_) return;
        requestServerStop(*state_);
        loop_.join();
    }
    bool ok() const { return state_ != nullptr; }
    uint16_t port() const { return state_->boundPort; }

private:
    std::unique_ptr<ServerState> state_;
    std::thread loop_;
};

struct Received {
    double seconds = 0;
    size_t chunks = 0;
    size_t compressedBytes = 0;
};

// From the login until every chunk of the square has come.
Received receiveSquare(const BenchServer& server, const std::string& name) {
    Received r;
    auto client = TestClient::connect(server.port(), testclient::Transport::Raw);
    if (!client) return r;
    const auto start = Clock::now();
    if (!client->logIn(name, 14, std::chrono::seconds(60))) return r;
    std::set<std::pair<int32_t, int32_t>> chunks;
    while (chunks.size() < kSquare) {
        auto packet = client->receive(std::chrono::seconds(60));
        if (!packet) return r;
        const auto* map = std::get_if<MapChunkPacket>(&*packet);
        if (map == nullptr || map->y != 0 || map->sizeY != kWorldHeight) continue;
        if (chunks.emplace(map->x >> 4, map->z >> 4).second) r.compressedBytes += map->data.size();
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.chunks = chunks.size();
    return r;
}

std::filesystem::path benchFolder(const char* what) {
    auto folder = std::filesystem::temp_directory_path() / ("quarrow-bench-stream-" + std::to_string(getpid()) + what);
    std::filesystem::remove_all(folder);
    return folder;
}

void report(benchmark::State& state, const Received& r, size_t& bytes, size_t& chunks) {
    if (r.chunks != kSquare) state.SkipWithError("the client did not receive every chunk");
    state.SetIterationTime(r.seconds);
    bytes += r.compressedBytes;
    chunks += r.chunks;
}

void setCounters(benchmark::State& state, size_t bytes, size_t chunks) {
    state.counters["bytes/chunk"] = chunks ? double(bytes) / double(chunks) : 0;
    state.counters["chunks/s"] = benchmark::Counter(double(chunks), benchmark::Counter::kIsRate);
}

void BM_NewClientInFreshWorld(benchmark::State& state) {
    size_t bytes = 0, chunks = 0;
    for (auto _ : state) {
        const auto folder = benchFolder("-fresh");
        {
            BenchServer server(folder);
            report(state, receiveSquare(server, "Fresh"), bytes, chunks);
        }
        std::filesystem::remove_all(folder);
    }
    setCounters(state, bytes, chunks);
}

void BM_NewClientInStoredWorld(benchmark::State& state) {
    const auto folder = benchFolder("-stored");
    {
        BenchServer server(folder); // makes the world and saves it as it stops
        (void)receiveSquare(server, "Maker");
    }
    size_t bytes = 0, chunks = 0;
    for (auto _ : state) {
        BenchServer server(folder);
        report(state, receiveSquare(server, "Returner"), bytes, chunks);
    }
    setCounters(state, bytes, chunks);
    std::filesystem::remove_all(folder);
}

void BM_NewClientBesideAnother(benchmark::State& state) {
    const auto folder = benchFolder("-loaded");
    BenchServer server(folder);
    (void)receiveSquare(server, "First");
    size_t bytes = 0, chunks = 0;
    int n = 0;
    for (auto _ : state) report(state, receiveSquare(server, "Next" + std::to_string(n++)), bytes, chunks);
    setCounters(state, bytes, chunks);
}

BENCHMARK(BM_NewClientInFreshWorld)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewClientInStoredWorld)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewClientBesideAnother)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quarrow
