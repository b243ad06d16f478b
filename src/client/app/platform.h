// The thin platform layer. SDL2 is the platform library; the rest of the
// client is written against the shape of the newer callback model: four
// application callbacks (start, iterate, event, quit) that a loop of our own
// drives, and platform calls that report failure as a bool after logging
// the platform's error text. SDL2 names appear in this file and the
// platform*.cpp files only, apart from the SDL_Event, SDL_Window and
// SDL_GLContext types.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "client/app/app_event.h"
#include "core/error.h"
#include "core/gui_scale.h"

namespace quarrow {

// What a callback tells the loop: keep running, or end well or badly.
enum class AppResult : uint8_t { Continue = 0, Success = 1, Failure = 2 };

// The process exit status of the result that ended the loop.
inline int exitStatus(AppResult r) { return r == AppResult::Success ? 0 : 1; }

struct AppHandle;

// The four callbacks (app_callbacks.cpp). The loop calls appInit once; while
// every callback continues it hands each pending event to appEvent and then
// calls appIterate; the first result that is not Continue ends it, and
// appQuit runs once with whatever handle appInit left (null after a failed
// start).
AppResult appInit(AppHandle** handle, int argc, char** argv);
AppResult appIterate(AppHandle* handle);
AppResult appEvent(AppHandle* handle, const SDL_Event& event);
void appQuit(AppHandle* handle, AppResult result);

// The loop, in steps, so that tests drive it the way the program does.
class AppLoop {
public:
    AppResult start();
    // The pending events, then one iteration; stops at the first result
    // that is not Continue.
    AppResult step();
    // appQuit; the exit status of `last`.
    int finish(AppResult last);
    AppHandle* handle() const { return handle_; }

private:
    AppHandle* handle_ = nullptr;
};

// The program: start, steps until the end, quit. Without a display it says
// so in one line and returns 1 before touching the platform.
int runApp();

// Nanosecond time and sleeping. Tests put in a clock of their own so that
// nothing depends on how fast the machine is.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t nowNs() = 0; // monotonic
    virtual void sleepNs(uint64_t ns) = 0;
    // Seconds since 1970 in UTC, for what is named by the date (screenshots);
    // none when the system cannot tell. The real calendar unless a clock says otherwise.
    virtual std::optional<int64_t> epochSeconds();
};
Clock& systemClock();

using GlProcLookup = std::function<void*(const char* name)>;

// What a test may replace before appInit: the clock and the GL lookup.
// Empty members mean the platform's own.
struct PlatformOverrides {
    Clock* clock = nullptr;
    GlProcLookup glLookup;
};
void setPlatformOverrides(PlatformOverrides overrides);
const PlatformOverrides& platformOverrides();

// Logs the platform's last error text ("Unknown" when it has none).
void logPlatformError();
// "error: " and the name: the line with which a callback ends the program.
void logErrorName(Error error);

// True when an X11 or Wayland display is named in the environment.
bool displayAvailable();

// Platform calls. Each logs the platform's error text when it fails.
bool initPlatform();
void quitPlatform(); // the subsystems of initPlatform, then the platform itself
void quitPlatformSubsystems();
bool setGlAttributes(); // depth 24, 3.3 core
SDL_Window* createWindow(const char* title, int width, int height);
void destroyWindow(SDL_Window* window);
SDL_GLContext createGlContext(SDL_Window* window);
void destroyGlContext(SDL_GLContext context);
bool setRelativeMouseMode(SDL_Window* window, bool on);
bool setWindowFullscreen(SDL_Window* window, bool on);
void swapWindow(SDL_Window* window);
void* glProcAddress(const char* name);
bool windowIsFullscreen(SDL_Window* window);
// RGBA pixels, `width` * 4 bytes a row.
bool setWindowIcon(SDL_Window* window, std::span<const uint8_t> rgba, uint32_t width, uint32_t height);
// The drawable size in pixels; none when the platform cannot tell.
std::optional<WindowSize> windowSizeInPixels(SDL_Window* window);
// The refresh rate of the display that holds the window as the display
// reports it (0 when it does not know); none when the query fails (logged).
std::optional<float> displayRefreshRate(SDL_Window* window);

// The event record of a platform event (platform_events.cpp).
AppEvent toAppEvent(const SDL_Event& event);

// The platform calls of the event handler, behind one interface so that the
// handler runs without a window in tests and under the fuzzer. The
// application record holds the one it uses.
class InputPlatform {
public:
    virtual ~InputPlatform() = default;
    // Relative mouse mode: the pointer hidden and held, motion reported as
    // deltas. False (logged) when the platform refuses.
    virtual bool setRelativeMouseMode(SDL_Window* window, bool on) = 0;
    virtual void startTextInput(SDL_Window* window) = 0;
    virtual void stopTextInput(SDL_Window* window) = 0;
    // At most maxBytes of the clipboard's text, cut before it is copied (a
    // clipboard may hold megabytes); empty, with the platform's error text
    // logged, when it has none.
    virtual std::string clipboardText(size_t maxBytes) = 0;
    // False (logged) when the platform refuses.
    virtual bool setClipboardText(std::string_view text) = 0;
};
InputPlatform& systemInputPlatform();

// The platform's name of a key code ("E", "Left Shift"); empty when it has none.
std::string keyName(uint32_t code);

// Today's month (1..12) and day (1..31) in local time; none, logged, when
// the clock or the time zone cannot tell.
struct MonthDay {
    int month = 0;
    int day = 0;
};
std::optional<MonthDay> localMonthDay();
// Local time's offset from UTC at that moment (seconds since 1970), in
// seconds; none, logged, when the time zone cannot tell.
std::optional<int64_t> localUtcOffset(int64_t unixSeconds);

} // namespace quarrow
