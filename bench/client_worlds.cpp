// Single-player world figures of the client: the world list's scan of a
// "saves" folder with 100 worlds (each level file read, each region folder
// summed), and, in the running program on Mesa's software renderer, the
// wall time from the click on "Create New World" of the create form to the
// first frame in game, and on to the spawn area's columns meshed, seed text
// "1", three fresh worlds. The program's clock is the real one here: the
// loading step spends its 8 ms a frame as in play. Needs a display for the
// second part (make bench gives it an X server).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/app/app_state.h"
#include "client/app/client_files.h"
#include "client/app/frame.h"
#include "client/app/platform.h"
#include "client/gui/world_list_screen.h"
#include "client/render/gl_procs.h"
#include "core/stream/level_file.h"
#include "core/world/world_dir.h"

namespace {

using namespace quarrow;

constexpr int kWorlds = 100;
constexpr int kScans = 50;
constexpr int kCreates = 3;
constexpr size_t kRegionFileBytes = 64 * 1024;
constexpr int kMaxFrames = 100000;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// 100 worlds as the game leaves them: a level file with a player, two region files.
bool makeSaves(const std::filesystem::path& saves) {
    for (int i = 0; i < kWorlds; ++i) {
        auto dir = openWorldDir(saves, "World " + std::to_string(i));
        if (!dir) return false;
        LevelInfo info;
        info.levelName = "World " + std::to_string(i);
        info.worldSeed = i;
        info.lastPlayed = 1'700'000'000'000 + int64_t(i) * 60'000;
        info.player = LevelPlayer{};
        if (!saveLevelDat(*dir, info)) return false;
        for (const char* name : {"r.0.0.shr", "r.-1.0.shr"}) {
            std::ofstream(dir->path / "region" / name, std::ios::binary) << std::string(kRegionFileBytes, '\1');
        }
        closeRegionFiles(*dir);
    }
    return true;
}

bool scanFigures(const std::filesystem::path& data) {
    const std::filesystem::path saves = data / "scan" / "saves";
    std::filesystem::create_directories(saves);
    if (!makeSaves(saves)) return false;
    auto fd = openFolderIn(AT_FDCWD, saves.c_str());
    if (!fd) return false;
    std::vector<double> ms;
    size_t listed = 0;
    for (int i = 0; i < kScans; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto list = scanWorldFolders(fd->get(), saves);
        ms.push_back(msSince(start));
        if (!list) return false;
        listed = list->size();
    }
    std::sort(ms.begin(), ms.end());
    const double p50 = ms[ms.size() / 2], p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::printf("world list scan, %zu worlds (%d scans): p50 %.2f ms, p99 %.2f ms; %.1f us a world\n", listed, kScans,
                p50, p99, p50 * 1000 / double(listed));
    return listed == size_t(kWorlds);
}

struct Client {
    AppLoop loop;
    AppState& app() { return *loop.handle()->state; }
    bool step() { return loop.step() == AppResult::Continue; }
    bool push(SDL_Event e) { return SDL_PushEvent(&e) == 1; }
    // A click at GUI unit (x, y) of the 854 x 480 window (scale 2).
    bool click(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 2 * x;
        e.motion.y = 2 * y;
        if (!push(e)) return false;
        e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = 2 * x;
        e.button.y = 2 * y;
        if (!push(e)) return false;
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        return push(e);
    }
};

struct CreateTimes {
    double toInGame = 0, toMeshed = 0;
    size_t columns = 0;
    int loadingFrames = 0;
};

// From the title: "Singleplayer", "Create New World", the seed field, "1",
// then the form's "Create New World", timed.
bool createOnce(CreateTimes& out) {
    Client c;
    if (c.loop.start() != AppResult::Continue) return false;
    publishGlProcs(&c.app().glProcs);
    for (int i = 0; i < kMaxFrames && c.app().menuState == MenuState::Title && clockMs(c.app()) < c.app().logoEndMs;
         ++i) {
        if (!c.step()) return false;
    }
    bool ok = c.click(118, 113) && c.step() && c.click(222, 193) && c.step() && c.click(118, 121) && c.step();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = '1';
    ok = ok && c.app().menuState == MenuState::CreateWorld && c.push(text) && c.step() && c.click(118, 173);
    const auto start = std::chrono::steady_clock::now();
    ok = ok && c.step();
    for (int i = 0; ok && i < kMaxFrames && c.app().menuState == MenuState::Loading; ++i) {
        ++out.loadingFrames;
        ok = c.step();
    }
    out.toInGame = msSince(start);
    ok = ok && c.app().menuState == MenuState::InGame;
    for (int i = 0; ok && i < kMaxFrames && !c.app().chunkRender.dirtyChunks.empty(); ++i) ok = c.step();
    gl().Finish();
    out.toMeshed = msSince(start);
    out.columns = c.app().chunkRender.chunkMeshes.size();
    c.loop.finish(ok ? AppResult::Success : AppResult::Failure);
    return ok;
}

} // namespace

int main() {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("quarrow-bench-worlds-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    bool ok = scanFigures(data);
    if (!displayAvailable()) {
        std::fprintf(stderr, "client_worlds: no display for the create figures; run it under xvfb-run\n");
        std::filesystem::remove_all(data);
        return 1;
    }
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    for (int run = 0; ok && run < kCreates; ++run) {
        std::filesystem::remove_all(data / "quarrow");
        std::filesystem::create_directories(data / "quarrow");
        std::ofstream(data / "quarrow" / "options.txt") << "fpsLimit:0\n";
        CreateTimes t;
        ok = createOnce(t);
        if (ok) {
            std::printf("\"Create\" to in game, seed text 1, run %d: %.0f ms over %d loading frames (goal: under "
                        "2 s); to the spawn area's %zu columns meshed: %.0f ms\n",
                        run + 1, t.toInGame, t.loadingFrames, t.columns, t.toMeshed);
        }
    }
    std::filesystem::remove_all(data);
    if (!ok) std::fprintf(stderr, "client_worlds: a step failed\n");
    return ok ? 0 : 1;
}
