#include "client/app/platform.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "core/log.h"

namespace quarrow {

namespace {

// Video and the game controllers. The platform's own audio is left out:
// sound plays through OpenAL, and an audio subsystem that finds no device
// must not stop the game from starting.
constexpr uint32_t kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;

class SystemClock final : public Clock {
public:
    uint64_t nowNs() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void sleepNs(uint64_t ns) override { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }
};

PlatformOverrides& overridesSlot() {
    static PlatformOverrides overrides;
    return overrides;
}

bool nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

} // namespace

std::optional<int64_t> Clock::epochSeconds() {
    const std::time_t now = std::time(nullptr);
    if (now == std::time_t(-1)) return std::nullopt;
    return int64_t(now);
}

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

void setPlatformOverrides(PlatformOverrides overrides) { overridesSlot() = std::move(overrides); }
const PlatformOverrides& platformOverrides() { return overridesSlot(); }

void logPlatformError() {
    const char* text = SDL_GetError();
    logError(text != nullptr && text[0] != '\0' ? std::string_view(text) : std::string_view("Unknown"));
}

void logErrorName(Error error) { logError(errorName(error)); }

bool displayAvailable() { return nonEmptyEnv("DISPLAY") || nonEmptyEnv("WAYLAND_DISPLAY"); }

AppResult AppLoop::start() { return appInit(&handle_, 0, nullptr); }

AppResult AppLoop::step() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (AppResult r = appEvent(handle_, event); r != AppResult::Continue) return r;
    }
    return appIterate(handle_);
}

int AppLoop::finish(AppResult last) {
    appQuit(handle_, last);
    handle_ = nullptr;
    return exitStatus(last);
}

int runApp() {
    if (!displayAvailable()) {
        logError("no display to open the window on (DISPLAY is not set); start it under xvfb-run, as in "
                 "xvfb-run -a make run");
        return 1;
    }
    AppLoop loop;
    AppResult r = loop.start();
    while (r == AppResult::Continue) r = loop.step();
    return loop.finish(r);
}

bool initPlatform() {
    if (SDL_Init(kSubsystems) != 0) {
        logPlatformError();
        return false;
    }
    return true;
}

void quitPlatformSubsystems() { SDL_QuitSubSystem(kSubsystems); }

void quitPlatform() {
    quitPlatformSubsystems();
    SDL_Quit();
}

bool setGlAttributes() {
    if (SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24) != 0 || SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3) != 0 ||
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3) != 0 ||
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE) != 0) {
        logPlatformError();
        return false;
    }
    return true;
}

SDL_Window* createWindow(const char* title, int width, int height) {
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) logPlatformError();
    return window;
}

void destroyWindow(SDL_Window* window) { SDL_DestroyWindow(window); }

SDL_GLContext createGlContext(SDL_Window* window) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) logPlatformError();
    return context;
}

// SDL2 reports no failure here; the newer call does, and is logged by its callers.
void destroyGlContext(SDL_GLContext context) { SDL_GL_DeleteContext(context); }

// SDL2 keeps one relative mode for the whole program, not one per window.
bool setRelativeMouseMode(SDL_Window*, bool on) {
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0) {
        logPlatformError();
        return false;
    }
    return true;
}

// The newer call's fullscreen is the desktop-sized borderless kind.
bool setWindowFullscreen(SDL_Window* window, bool on) {
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        logPlatformError();
        return false;
    }
    return true;
}

bool windowIsFullscreen(SDL_Window* window) { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

void swapWindow(SDL_Window* window) { SDL_GL_SwapWindow(window); }

void* glProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

bool setWindowIcon(SDL_Window* window, std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
    // The surface borrows the pixels; SDL copies them into the window's icon.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(rgba.data()), int(width), int(height), 32, int(width * 4), SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) {
        logPlatformError();
        return false;
    }
    SDL_SetWindowIcon(window, surface); // SDL2 reports no failure here
    SDL_FreeSurface(surface);
    return true;
}

// SDL2's query cannot fail; the newer one can, and its callers keep the fallback.
// Without a window (the handler under test) there is no size to tell.
std::optional<WindowSize> windowSizeInPixels(SDL_Window* window) {
    if (window == nullptr) return std::nullopt;
    WindowSize size;
    SDL_GetWindowSizeInPixels(window, &size.width, &size.height);
    return size;
}

std::optional<float> displayRefreshRate(SDL_Window* window) {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        logPlatformError();
        return std::nullopt;
    }
    return float(mode.refresh_rate);
}

} // namespace quarrow
