// Single-player play figures of the client, in the running program on Mesa's
// software renderer: a new world of seed 1 opened from the title to its 27 by
// 27 chunks of the far view loaded and meshed (the frames' own ticks load it,
// 4 ms a frame); the client tick in the spawn area (p50 and p99 of 1200
// ticks, each with a frame's fresh budget); then a flight of 2,000 blocks
// east, the view loaded at every chunk passed, after which the process's
// memory, the chunks held and the time of one autosave and of saving every
// chunk. Single player never lets go of a chunk: the figures show what that
// costs. Needs a display (make bench gives it an X server).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory_resource>
#include <string>
#include <vector>

#include "client/app/app_state.h"
#include "client/app/autosave.h"
#include "client/app/chunk_loading.h"
#include "client/app/client_tick.h"
#include "client/app/frame.h"
#include "client/app/platform.h"
#include "client/app/world_session.h"
#include "client/render/gl_procs.h"

namespace {

using namespace quarrow;

constexpr int kMaxFrames = 200000;
constexpr int kTicks = 1200;
constexpr int kWalkBlocks = 2000;
constexpr int kMaxCatchUpTicks = 100000;
constexpr uint64_t kFrameBudgetNs = 4'000'000;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool viewLoaded(AppState& app) {
    std::pmr::monotonic_buffer_resource scratch;
    return walkViewSquare(app, &scratch).empty();
}

// A tick as a frame of its own runs it: with the whole 4 ms for its chunk loading.
bool tickAsFrame(AppState& app) {
    app.chunkStepDone = false;
    app.chunkStepDeadlineNs = app.clock->nowNs() + kFrameBudgetNs;
    return clientTick(app).has_value();
}

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double percentile(std::vector<double> v, size_t numerator) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * numerator / 100)];
}

bool openToView(AppLoop& loop) {
    AppState& app = *loop.handle()->state;
    const auto start = std::chrono::steady_clock::now();
    if (!startWorldSession(app, "bench", "Bench", 1, UseSeed::Yes)) return false;
    int frames = 0;
    for (; frames < kMaxFrames && app.menuState == MenuState::Loading; ++frames) {
        if (loop.step() != AppResult::Continue) return false;
    }
    const double inGame = msSince(start);
    for (; frames < kMaxFrames && !(viewLoaded(app) && app.chunkRender.dirtyChunks.empty()); ++frames) {
        if (loop.step() != AppResult::Continue) return false;
    }
    gl().Finish();
    std::printf("new world, seed 1, far view: in game after %.0f ms; the 27 x 27 view loaded and its %zu columns "
                "meshed after %.0f ms (%d frames)\n",
                inGame, app.chunkRender.chunkMeshes.size(), msSince(start), frames);
    return app.menuState == MenuState::InGame && viewLoaded(app);
}

// The ticks that end in an autosave are counted apart as well: one in 40.
bool tickFigures(AppState& app) {
    std::vector<double> all, plain, saving;
    for (int i = 0; i < kTicks; ++i) {
        const bool saves = app.autosaveCounter == kAutosaveTicks - 1;
        const auto start = std::chrono::steady_clock::now();
        if (!tickAsFrame(app)) return false;
        const double ms = msSince(start);
        all.push_back(ms);
        (saves ? saving : plain).push_back(ms);
    }
    std::printf("client tick in the spawn area (%d ticks): p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal: p99 under "
                "10 ms); without the %zu autosaves p99 %.3f ms, max %.3f ms; the autosaves p50 %.1f ms\n",
                kTicks, percentile(all, 50), percentile(all, 99), percentile(all, 100), saving.size(),
                percentile(plain, 99), percentile(plain, 100), percentile(saving, 50));
    return true;
}

bool walkFigures(AppState& app) {
    PlayerEntity& p = *app.player;
    p.flying = true;
    const auto start = std::chrono::steady_clock::now();
    int ticks = 0;
    for (int block = 1; block <= kWalkBlocks; ++block) {
        p.base.pos = {p.base.pos.x + 1, 100, p.base.pos.z};
        p.base.prevPos = p.base.pos;
        p.base.motion = {};
        if (!tickAsFrame(app)) return false;
        ++ticks;
        if (block % 16 != 0) continue;
        for (int i = 0; i < kMaxCatchUpTicks && !viewLoaded(app); ++i, ++ticks) {
            if (!tickAsFrame(app)) return false;
        }
    }
    std::printf("a flight of %d blocks east, the view loaded at every chunk: %.1f s over %d ticks; %zu chunks held, "
                "resident memory %.0f MiB\n",
                kWalkBlocks, msSince(start) / 1000, ticks, app.world.chunks.size(), residentMiB());
    app.world.saveQueue.clear();
    app.autosaveCounter = kAutosaveTicks - 1;
    auto t = std::chrono::steady_clock::now();
    if (!autosaveTick(app)) return false;
    const double autosave = msSince(t);
    const size_t queued = app.world.saveQueue.size();
    t = std::chrono::steady_clock::now();
    if (!saveOpenWorldNow(app)) return false;
    std::printf("then one autosave (level file, map data, 24 chunks; %zu chunks left queued): %.1f ms; saving every "
                "chunk: %.0f ms\n",
                queued, autosave, msSince(t));
    return true;
}

} // namespace

int main() {
    if (!displayAvailable()) {
        std::fprintf(stderr, "client_play: no display; run it under xvfb-run\n");
        return 1;
    }
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("quarrow-bench-play-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data / "quarrow");
    std::ofstream(data / "quarrow" / "options.txt") << "fpsLimit:0\nviewDistance:0\n";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    bool ok = false;
    {
        AppLoop loop;
        if (loop.start() == AppResult::Continue) {
            AppState& app = *loop.handle()->state;
            publishGlProcs(&app.glProcs);
            for (int i = 0; i < kMaxFrames && clockMs(app) < app.logoEndMs; ++i) {
                if (loop.step() != AppResult::Continue) break;
            }
            ok = openToView(loop) && tickFigures(app) && walkFigures(app);
            loop.finish(ok ? AppResult::Success : AppResult::Failure);
        }
    }
    std::filesystem::remove_all(data);
    if (!ok) std::fprintf(stderr, "client_play: a step failed\n");
    return ok ? 0 : 1;
}
