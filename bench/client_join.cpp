// Joining the real server from the address screen, in the running client on
// Mesa's software renderer at 854 x 480: the wall time from Enter to the
// 289th column received (the 17 x 17 a server sends), and the frame times
// while they stream in. A fresh server world (seed 1) each run, the server
// started from this build. Needs a display (make bench gives it an X server).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "client/app/app_state.h"
#include "client/app/frame.h"
#include "client/app/platform.h"
#include "client/render/gl_procs.h"
#include "core/world/storage_test_util.h"

namespace {

using namespace quarrow;

constexpr int kRuns = 3;
// Bounds the logo wait and the column wait separately, so a client that stalls while still drawing
// frames ends the run as a failure instead of looping forever.
constexpr int kMaxFrames = 200000;
constexpr uint64_t kColumns = 17 * 17;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// SDL returns 1 only for an event it queued; one dropped by a filter (0) or refused (negative)
// counts as failure.
bool push(SDL_Event e) { return SDL_PushEvent(&e) == 1; }

struct JoinTimes {
    double toLastColumn = 0;
    std::vector<double> frames;
};

// Drives the client through synthetic input, with a frame after each click, text or key so it is
// handled before the next. Once a step fails, `ok` short-circuits the rest, but finish still runs.
// On false, `out` may be partly filled.
bool joinOnce(uint16_t port, JoinTimes& out) {
    AppLoop loop;
    if (loop.start() != AppResult::Continue) return false;
    AppState& app = *loop.handle()->state;
    publishGlProcs(&app.glProcs);
    const auto step = [&] { return loop.step() == AppResult::Continue; };
    bool ok = true;
    for (int i = 0; ok && i < kMaxFrames && clockMs(app) < app.logoEndMs; ++i) ok = step();
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // Window pixels are twice the GUI units: (213, 142) becomes (426, 284).
    e.motion.x = 2 * 213;
    e.motion.y = 2 * 142;
    ok = ok && push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 2 * 213;
    e.button.y = 2 * 142;
    // Checking the screen here stops the address from being typed into some other menu.
    ok = ok && push(e) && step() && app.menuState == MenuState::Multiplayer;
    e = {};
    e.type = SDL_TEXTINPUT;
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // copy adds no terminator; the zeroed event and the byte held back supply it.
    address.copy(e.text.text, sizeof e.text.text - 1);
    ok = ok && push(e) && step();
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_RETURN;
    ok = ok && push(e);
    // Starts once Enter is queued, so the frame that handles it counts towards the join but not in
    // `frames`.
    const auto start = std::chrono::steady_clock::now();
    ok = ok && step() && app.server != nullptr;
    // The server pointer is tested again before each read, as a step may have dropped the
    // connection.
    for (int i = 0; ok && i < kMaxFrames && app.server && app.server->remote.loadedChunkCount < kColumns; ++i) {
        const auto frameStart = std::chrono::steady_clock::now();
        ok = step();
        // Waits for the drawing to complete, so the frame time includes rendering and not just
        // issuing the commands.
        gl().Finish();
        out.frames.push_back(msSince(frameStart));
    }
    out.toLastColumn = msSince(start);
    // The loop also ends on the frame cap or a lost server, so the count decides success.
    ok = ok && app.server && app.server->remote.loadedChunkCount >= kColumns;
    loop.finish(ok ? AppResult::Success : AppResult::Failure);
    return ok;
}

} // namespace

int main() {
    if (!displayAvailable()) {
        std::fprintf(stderr, "client_join: no display; run it under xvfb-run\n");
        return 1;
    }
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    std::vector<double> joins, frames;
    for (int run = 0; run < kRuns; ++run) {
        // A base folder of its own: no address remembered from the run before.
        test::TempFolder data;
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        test::TempFolder folder;
        // Port 0 lets the system pick a free port, which is then read from the log.
        test::ChildProcess server(QUARROW_SERVER_BINARY, folder.path(), {"--port", "0", "--seed", "1"});
        if (!server.waitForLog(" listening on port ")) return 1;
        const std::string log = server.log();
        // 19 is the length of the searched text; stoi stops at the first character after the
        // digits.
        const auto port = uint16_t(std::stoi(log.substr(log.find(" listening on port ") + 19)));
        JoinTimes t;
        if (!joinOnce(port, t)) {
            std::fprintf(stderr, "client_join: run %d did not get %llu columns\n", run, (unsigned long long)kColumns);
            return 1;
        }
        joins.push_back(t.toLastColumn);
        frames.insert(frames.end(), t.frames.begin(), t.frames.end());
        server.signal(SIGINT);
        server.wait();
    }
    std::sort(joins.begin(), joins.end());
    std::sort(frames.begin(), frames.end());
    // With 1000 sorted frames, 0.99 picks index 990; the min keeps a q of 1 in range.
    const auto at = [&](double q) { return frames[std::min(frames.size() - 1, size_t(double(frames.size()) * q))]; };
    std::printf("Enter to the column %llu (%d joins): median %.0f ms, worst %.0f ms\n", (unsigned long long)kColumns,
                kRuns, joins[joins.size() / 2], joins.back());
    std::printf("frames while they stream (%zu): p50 %.1f ms, p99 %.1f ms (goal under 50 ms)\n", frames.size(), at(0.5),
                at(0.99));
    return 0;
}
