// The connected client among a server's crowd, on Mesa's software renderer
// at 854 x 480: a fake server in the process (the tests' socket-pair peer)
// shows 500 mobs around the player and another player, and moves every one
// of them each tick, as a server tracking them does. Figures: the client
// tick (the packets handled and the entities advanced) and the frame time,
// median and 99th percentile, beside the frames of the same view before. Needs a display (make bench gives it an X
// server).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "client/app/app_state.h"
#include "client/app/connected_step.h"
#include "client/app/frame.h"
#include "client/app/platform.h"
#include "client/app/server_session.h"
#include "client/render/gl_procs.h"
#include "core/random.h"
#include "fake_server_peer.h"
#include "window_bench_main.h"

namespace quarrow {
namespace {

constexpr uint64_t kSeed = 1;
constexpr int32_t kLoadedRadius = 4;
constexpr int kMobs = 500;
constexpr int32_t kOtherPlayerId = 10'000;
constexpr int kWarmTicks = 20, kTicks = 200;
// The overworld kinds' type ids the server sends.
constexpr uint8_t kTypes[] = {90, 91, 92, 93, 95, 50, 51, 52, 54};

using SteadyClock = std::chrono::steady_clock;

double msBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Processor time of this thread alone: the tick, our filling and the
// driver's vertex and triangle work, without the renderer's threads.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

int32_t fixed(double blocks) { return int32_t(blocks * 32); }

int run() {
    AppLoop loop;
    if (loop.start() != AppResult::Continue) return 1;
    AppState& app = *loop.handle()->state;
    publishGlProcs(&app.glProcs);
    if (!bench::enterGeneratedWorldAtNoon("connected_mobs", app, kSeed, kLoadedRadius)) return 1;
    for (int32_t cx = -kLoadedRadius; cx <= kLoadedRadius; ++cx)
        for (int32_t cz = -kLoadedRadius; cz <= kLoadedRadius; ++cz)
            app.chunkRender.dirtyChunks.insert(chunkKey(cx, cz));
    test::FakeServerPeer peer;
    auto connection = ClientConnection::start(peer.takeClientEnd());
    if (!connection) return 1;
    auto session = beginServerSession(std::move(*connection));
    if (!session) return 1;
    app.server = std::move(*session);
    app.server->remote.loginState = LoginState::Playing;
    app.server->remote.ownEntityId = 1;
    app.world.remote = true;
    PlayerEntity& player = *app.player;
    const double groundY = 100;
    player.base.pos = player.base.prevPos = {8.5, groundY, 0.5};
    player.pitch = player.prevPitch = 20;

    GameRandom random(7);
    std::vector<PacketRecord> spawns;
    for (int i = 0; i < kMobs; ++i) {
        const Vec3 at{-16 + random.nextDouble() * 48, groundY, -16 + random.nextDouble() * 48};
        spawns.push_back(SpawnMobPacket{2 + i,
                                        kTypes[i % std::size(kTypes)],
                                        fixed(at.x),
                                        fixed(at.y),
                                        fixed(at.z),
                                        int8_t(random.nextInt(256) - 128),
                                        0,
                                        {}});
    }
    spawns.push_back(SpawnPlayerPacket{kOtherPlayerId, "Other", fixed(10), fixed(groundY), fixed(6), 0, 0, 0});

    // The world holds still for the frames: no tick is due in them.
    const auto frame = [&] {
        app.timer.lastNs = app.clock->nowNs();
        loop.step();
    };
    while (!app.chunkRender.dirtyChunks.empty()) frame();
    std::vector<double> emptyMs;
    for (int i = 0; i < kWarmTicks + kTicks; ++i) {
        const auto start = SteadyClock::now();
        frame();
        gl().Finish();
        if (i >= kWarmTicks) emptyMs.push_back(msBetween(start, SteadyClock::now()));
    }
    std::printf("the same view before the server's entities: frame p50 %.1f ms  p99 %.1f ms\n",
                percentile(emptyMs, 0.5), percentile(emptyMs, 0.99));
    if (!peer.send(spawns)) return 1;
    std::vector<double> tickMs, frameMs, frameMain;
    for (int t = 0; t < kWarmTicks + kTicks; ++t) {
        std::vector<PacketRecord> moves;
        const auto d = int8_t(t % 20 < 10 ? 3 : -3);
        for (int i = 0; i < kMobs; ++i) moves.push_back(EntityMoveLookPacket{2 + i, d, 0, d, int8_t(t * 3), 0});
        moves.push_back(EntityMoveLookPacket{kOtherPlayerId, d, 0, 0, int8_t(t * 5), 0});
        moves.push_back(AnimationPacket{kOtherPlayerId, AnimationKind::Swing});
        if (!peer.send(moves)) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the reader takes them in
        const auto tickStart = SteadyClock::now();
        if (!connectedWorldStep(app) || !app.server) return 1;
        const auto tickEnd = SteadyClock::now();
        const double mainStart = threadCpuMs();
        frame();
        gl().Finish();
        const auto frameEnd = SteadyClock::now();
        if (t < kWarmTicks) continue;
        tickMs.push_back(msBetween(tickStart, tickEnd));
        frameMs.push_back(msBetween(tickEnd, frameEnd));
        frameMain.push_back(threadCpuMs() - mainStart);
    }
    std::printf("connected among %zu server mobs and %zu other player, every one moved each tick\n",
                app.world.entities.mobs.size(), app.server->remote.remotePlayers.size());
    std::printf("  client tick p50 %.2f ms  p99 %.2f ms (goal: under 5 ms)\n", percentile(tickMs, 0.5),
                percentile(tickMs, 0.99));
    std::printf("  frame p50 %.1f ms  p99 %.1f ms (goal: p99 under 33 ms)  |  main thread p50 %.1f ms\n",
                percentile(frameMs, 0.5), percentile(frameMs, 0.99), percentile(frameMain, 0.5));
    resetClientWorld(app);
    loop.finish(AppResult::Success);
    return 0;
}

} // namespace
} // namespace quarrow

int main() { return quarrow::bench::runInOwnDataFolder("connected_mobs", quarrow::run); }
