// The server tick with 1, 10 and 50 players spread out over the world and
// walking: the time of one tick (median, 99th percentile and the slowest)
// once every player holds its chunks, and the bytes each client receives a
// second meanwhile. The bench ticks the server itself; each client reads
// everything on a thread of its own, as a real client would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench_server_start.h"
#include "net/packet_codec.h"
#include "server/server_loop.h"
#include "server/server_startup.h"
#include "server/server_state.h"
#include "server/server_tick.h"
#include "test_client.h"

namespace quarrow {
namespace {

using Clock = std::chrono::steady_clock;
using testclient::TestClient;

constexpr int kWarmUpTicks = 300;   // every player's 289 chunks are in by then
constexpr int kMeasuredTicks = 400; // 20 seconds of play
constexpr double kSpacing = 48;     // blocks between neighbouring players
constexpr double kStep = 0.2;       // a walk, in blocks per tick

struct Reader {
    TestClient client;
    std::atomic<uint64_t> bytes{0};
    std::thread thread;
};

size_t encodedSize(const PacketRecord& record) {
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    (void)encodePacket(out, record);
    return bytes.size();
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Each player walks back and forth along its own line.
void walk(ServerState& state, int tick) {
    std::lock_guard guard(state.lock);
    const double dir = (tick / 100) % 2 == 0 ? 1 : -1;
    for (auto& c : state.connections) {
        if (c->loginState != LoginState::Play || !c->player) continue;
        const Vec3 at = c->player->base.pos;
        std::lock_guard intake(c->intakeLock);
        c->received.push_back(PlayerPositionPacket{at.x + dir * kStep, at.y, at.y + 1.62, at.z, true});
    }
}

void BM_ServerTick(benchmark::State& bench) {
    const int players = static_cast<int>(bench.range(0));
    const auto saves = std::filesystem::temp_directory_path() / ("quarrow-bench-tick-" + std::to_string(::getpid()));
    std::filesystem::remove_all(saves);
    auto started = bench::startBenchServer(saves);
    if (!started) {
        bench.SkipWithError("the server did not start");
        return;
    }
    ServerState& state = **started;
    std::vector<std::unique_ptr<Reader>> readers;
    for (int i = 0; i < players; ++i) {
        auto r = std::make_unique<Reader>();
        auto client = TestClient::connect(state.boundPort, testclient::Transport::Raw);
        if (!client) {
            bench.SkipWithError("a client could not connect");
            return;
        }
        r->client = std::move(*client);
        Reader* raw = r.get();
        r->thread = std::thread([raw, i] {
            if (!raw->client.logIn("Walker" + std::to_string(i), 14, std::chrono::milliseconds(60'000))) return;
            while (auto p = raw->client.receive(std::chrono::milliseconds(60'000))) raw->bytes += encodedSize(*p);
        });
        readers.push_back(std::move(r));
    }
    const auto playing = [&] {
        std::lock_guard guard(state.lock);
        return std::count_if(state.connections.begin(), state.connections.end(),
                             [](const auto& c) { return c->loginState == LoginState::Play; });
    };
    while (playing() < players) {
        (void)serverTick(state);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
        // A square of players, kSpacing apart, around the spawn.
        std::lock_guard guard(state.lock);
        const int side = static_cast<int>(std::ceil(std::sqrt(players)));
        int i = 0;
        for (auto& c : state.connections) {
            const Vec3 at{state.overworld.world.spawnX + 0.5 + (i % side) * kSpacing, 100,
                          state.overworld.world.spawnZ + 0.5 + (i / side) * kSpacing};
            c->player->base.pos = c->player->base.prevPos = at;
            c->lastPlayerY = at.y;
            ++i;
        }
    }
    for (int t = 0; t < kWarmUpTicks; ++t) {
        walk(state, t);
        (void)serverTick(state);
    }
    std::vector<double> millis;
    uint64_t bytesBefore = 0;
    for (auto& r : readers) bytesBefore += r->bytes;
    const auto start = Clock::now();
    for (auto _ : bench) {
        for (int t = 0; t < kMeasuredTicks; ++t) {
            walk(state, kWarmUpTicks + t);
            const auto t0 = Clock::now();
            (void)serverTick(state);
            millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            std::this_thread::sleep_until(start + std::chrono::milliseconds(50) * (t + 1)); // 20 ticks a second
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    uint64_t bytesAfter = 0;
    for (auto& r : readers) bytesAfter += r->bytes;
    bench.counters["tick_p50_ms"] = percentile(millis, 0.5);
    bench.counters["tick_p99_ms"] = percentile(millis, 0.99);
    bench.counters["tick_max_ms"] = *std::max_element(millis.begin(), millis.end());
    bench.counters["bytes_per_s_per_client"] = static_cast<double>(bytesAfter - bytesBefore) / seconds / players;
    (void)shutdownServer(state);
    for (auto& r : readers) {
        r->client.close();
        if (r->thread.joinable()) r->thread.join();
    }
    started->reset();
    std::filesystem::remove_all(saves);
}

BENCHMARK(BM_ServerTick)->Arg(1)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quarrow
