// The harness of the client's window tests: the real program, in the test
// process, driven the way the platform drives it.
//
// Every test program of this folder (client_gl_tests) runs under an X server
// of its own on Mesa's software renderer (tests/client_gl/with_display.sh,
// which ctest puts in front of each run), with OpenAL's null output. A test
// makes a ClientHarness, which gives it:
//   - a temporary XDG_DATA_HOME, so the base folder is baseFolder() and is
//     removed with the harness;
//   - an injected clock (clock()): it starts at kStartNs and moves only when
//     the test moves it or the program sleeps, so the randoms seeded from it
//     are the same on every run and no frame waits for real time;
//   - "options.txt" with the frame limit off (unless Setup says otherwise);
//   - start(), step() and finish(): the start callback, one pass of the loop
//     (the pending events, then one frame) and the quit callback with the
//     program's exit status. The window is the program's own, 854 x 480.
//     Frames show the start-up logo until passLogo() moves the clock on.
// Input is pushed as SDL events (push(), pushQuit()) and reaches the program
// at the next step(). Tests read pixels back (readPixel(), from the window
// or from an OffscreenTarget), files under baseFolder() and the record
// (app()); no golden images, no timings: a test that waits steps until the
// state it needs appears, with a bound on the steps. CaptureLog collects
// standard error around any of it. Headless logic is tested in tests/client
// (client_tests) without any of this.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include <gtest/gtest.h>

#include "client/app/app_state.h"
#include "client/app/platform.h"
#include "client/render/gl_procs.h"

namespace quarrow::test {

// Time that passes only when told to; sleeping advances it, and so does
// each reading once a step per reading is set (work that takes time). Its
// calendar reading starts at kEpochStart and moves with it.
class ManualClock final : public Clock {
public:
    static constexpr int64_t kEpochStart = 1'714'568'862; // 2024-05-01 13:07:42 UTC

    explicit ManualClock(uint64_t startNs) : start_(startNs), now_(startNs) {}
    uint64_t nowNs() override {
        const uint64_t t = now_;
        now_ += stepPerReading_;
        return t;
    }
    void sleepNs(uint64_t ns) override { now_ += ns; }
    std::optional<int64_t> epochSeconds() override { return kEpochStart + int64_t((now_ - start_) / 1'000'000'000); }
    void advance(uint64_t ns) { now_ += ns; }
    void setStepPerReading(uint64_t ns) { stepPerReading_ = ns; }

private:
    uint64_t start_;
    uint64_t now_;
    uint64_t stepPerReading_ = 0;
};

class ClientHarness {
public:
    static constexpr uint64_t kStartNs = 1'000'000'000'000; // a fixed reading, so the seeds are fixed

    struct Setup {
        bool frameLimitOff = true;    // writes "fpsLimit:0" into options.txt before the start
        bool baseFolderExists = true; // false: XDG_DATA_HOME names a folder not yet made
    };

    ClientHarness() : ClientHarness(Setup{}) {}
    explicit ClientHarness(Setup setup) : clock_(kStartNs) {
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("quarrow-client-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        dataHome_ = setup.baseFolderExists ? root_ : root_ / "data";
        std::filesystem::create_directories(setup.baseFolderExists ? baseFolder() : root_);
        ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        if (setup.frameLimitOff) writeFile("options.txt", "fpsLimit:0\n");
        setPlatformOverrides({.clock = &clock_, .glLookup = {}});
    }
    ~ClientHarness() {
        if (started_) loop_.finish(AppResult::Success);
        setPlatformOverrides({});
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ClientHarness(const ClientHarness&) = delete;
    ClientHarness& operator=(const ClientHarness&) = delete;

    std::filesystem::path baseFolder() const { return dataHome_ / "quarrow"; }
    ManualClock& clock() { return clock_; }
    // After start(): moves the clock past the start-up logo's second, so the
    // next step() runs a whole frame (the timer then sees a second pass).
    void passLogo() { clock_.advance(1'000'000'000); }

    // Before start(): replaces the GL lookup.
    void setGlLookup(GlProcLookup lookup) { setPlatformOverrides({.clock = &clock_, .glLookup = std::move(lookup)}); }

    AppResult start() {
        AppResult r = loop_.start();
        started_ = true;
        if (r == AppResult::Continue) publishGlProcs(&app().glProcs);
        return r;
    }
    AppResult step() {
        AppResult r = loop_.step();
        if (r == AppResult::Continue) publishGlProcs(&app().glProcs);
        return r;
    }
    // Steps until the loop ends, at most maxSteps times; Continue if it did not.
    AppResult runToEnd(int maxSteps = 1000) {
        AppResult r = AppResult::Continue;
        for (int i = 0; i < maxSteps && r == AppResult::Continue; ++i) r = step();
        return r;
    }
    int finish(AppResult last) {
        started_ = false;
        return loop_.finish(last);
    }

    AppHandle* handle() { return loop_.handle(); }
    AppState& app() { return *loop_.handle()->state; }

    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    void pushQuit() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        push(event);
    }

    void writeFile(const std::filesystem::path& relative, const std::string& bytes) {
        std::filesystem::create_directories((baseFolder() / relative).parent_path());
        std::ofstream out(baseFolder() / relative, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

private:
    std::filesystem::path root_;
    std::filesystem::path dataHome_;
    ManualClock clock_;
    AppLoop loop_;
    bool started_ = false;
};

// Platform events as the window would send them; x and y in window pixels.
inline SDL_Event motionTo(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
inline SDL_Event leftPress(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}
inline SDL_Event leftRelease(int x, int y) {
    SDL_Event e = leftPress(x, y);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    return e;
}
inline SDL_Event keyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    return e;
}
// Typed text, at most the event's 31 bytes.
inline SDL_Event typedText(std::string_view text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    text.copy(e.text.text, std::min(text.size(), sizeof e.text.text - 1));
    return e;
}

// Standard error of the code in between, as text.
class CaptureLog {
public:
    CaptureLog() { ::testing::internal::CaptureStderr(); }
    std::string text() { return done_ ? text_ : (done_ = true, text_ = ::testing::internal::GetCapturedStderr()); }
    ~CaptureLog() { text(); }

private:
    bool done_ = false;
    std::string text_;
};

// RGBA of one pixel of the bound framebuffer, x from the left, y from the bottom.
inline std::array<uint8_t, 4> readPixel(int x, int y) {
    std::array<uint8_t, 4> rgba{};
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// A colour target of its own, bound while it lives, so a test reads exactly
// what it drew, alpha included.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height) : width_(width), height_(height) {
        const GlProcs& g = gl();
        g.GenTextures(1, &texture_);
        g.BindTexture(GL_TEXTURE_2D, texture_);
        g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        g.GenFramebuffers(1, &framebuffer_);
        g.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        EXPECT_EQ(g.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        g.Viewport(0, 0, width, height);
        g.ClearColor(0, 0, 0, 0);
        g.Clear(GL_COLOR_BUFFER_BIT);
    }
    ~OffscreenTarget() {
        const GlProcs& g = gl();
        g.BindFramebuffer(GL_FRAMEBUFFER, 0);
        g.DeleteFramebuffers(1, &framebuffer_);
        g.DeleteTextures(1, &texture_);
    }
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    uint32_t texture_ = 0;
    uint32_t framebuffer_ = 0;
};

} // namespace quarrow::test
