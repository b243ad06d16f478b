// The gamepad: one pad drives the whole client without the game logic ever
// reading it. Its buttons become key states, key taps and mouse presses, its
// sticks movement keys, view turning, pointer motion and wheel steps, its
// triggers the two mouse buttons; all but the key states go through the one
// event handler as synthetic AppEvents, so the pad obeys the same screen
// rules and bindings as keyboard and mouse. The event callback hands it the
// pad's button, added and removed events; pollGamepad reads sticks and
// triggers once a frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "client/app/app_event.h"
#include "client/app/input_events.h"
#include "core/error.h"
#include "core/gui_scale.h"

namespace quarrow {

struct AppState;

// The platform's buttons and axes, by their numbers.
enum class GamepadButton : uint8_t {
    South = 0, // A
    East = 1,  // B
    West = 2,  // X
    North = 3, // Y
    Back = 4,
    Guide = 5,
    Start = 6,
    LeftStick = 7,
    RightStick = 8,
    LeftShoulder = 9,
    RightShoulder = 10,
    DpadUp = 11,
    DpadDown = 12,
    DpadLeft = 13,
    DpadRight = 14,
};
enum class GamepadAxis : uint8_t { LeftX = 0, LeftY = 1, RightX = 2, RightY = 3, LeftTrigger = 4, RightTrigger = 5 };

// An open pad as the platform knows it.
struct GamepadHandle;

// The platform calls of the mapping, behind one interface so that it runs
// without a window and a pad in tests. Each failure is logged by the call.
class GamepadPlatform {
public:
    virtual ~GamepadPlatform() = default;
    // The pad with that instance id; null (logged) when it cannot be opened.
    virtual GamepadHandle* open(uint32_t id) = 0;
    virtual void close(GamepadHandle* pad) = 0;
    // Its instance id; none (logged) when the platform cannot tell.
    virtual std::optional<uint32_t> id(GamepadHandle* pad) = 0;
    // -32768..32767, y positive downward; triggers 0..32767.
    virtual int16_t axis(GamepadHandle* pad, GamepadAxis axis) = 0;
    // The instance ids of the attached pads, in the platform's order; none (logged) on failure.
    virtual std::optional<std::vector<uint32_t>> attached() = 0;
    // The system cursor; false (logged) when the platform refuses.
    virtual bool showCursor(bool shown) = 0;
    // The window's size; none (logged) when it cannot be had.
    virtual std::optional<WindowSize> windowSize(SDL_Window* window) = 0;
};
GamepadPlatform& systemGamepadPlatform();

// The pad's part of the application record.
struct GamepadState {
    GamepadHandle* pad = nullptr; // the one open pad, none while null
    uint64_t lastNs = 0;          // the clock at the previous frame step
    float stickScroll = 0;        // wheel steps gathered from the right stick on a screen
    bool pointer = false;         // the pad drives the pointer; the system cursor is hidden
    bool stickForward = false, stickBack = false, stickLeft = false, stickRight = false;
    bool rightTriggerDown = false;     // holds a synthetic left press
    bool leftTriggerDown = false;      // holds a synthetic right press
    std::optional<uint8_t> heldButton; // kMouseLeft (A) or kMouseRight (X), held on a screen
};

inline constexpr float kStickDeadZone = 0.25f; // per axis: worn sticks rest off centre
inline constexpr float kTriggerPress = 0.5f;   // the triggers' hysteresis
inline constexpr float kTriggerRelease = 0.3f;
inline constexpr double kMaxGamepadStep = 0.1; // seconds; a stall does not fling the view
inline constexpr float kStickTurnRate = 1000;  // motion units a second at full deflection
inline constexpr float kPointerSpeed = 1.2f;   // window heights a second
inline constexpr float kStickScrollRate = 8;   // wheel steps a second
inline constexpr float kUnknownPointerHeight = 480;

// raw / 32767 within -1..1, 0 inside the dead zone, then the square of
// what is left of the travel, signed.
float shapeStick(int16_t raw);
// raw / 32767 within -1..1, no dead zone.
float triggerValue(int16_t raw);
// The step's seconds from two clock readings, at most kMaxGamepadStep.
double gamepadStepSeconds(uint64_t dtNs);

// The event callback's part: the pad's button, added and removed events.
// An event of another pad goes on to handleAppEvent, which ignores it.
Result<EventResult> handleGamepadEvent(AppState& app, const AppEvent& event);
// A motion of the real mouse or a touch gives the pointer back to the mouse.
void noticePointerInput(AppState& app, const AppEvent& event);

// The frame's step: sticks and triggers into key states and synthetic events.
Result<EventResult> pollGamepad(AppState& app);

// A trigger's value into a press or release of the mouse button it stands for.
Result<EventResult> applyTriggerButton(AppState& app, bool& down, uint8_t button, float value);

// Shutdown: the open pad closed.
void closeGamepad(AppState& app);

// Whether the frame draws the pad's pointer marker: the pad drives the
// pointer and something that takes the pointer is shown.
bool gamepadPointerShown(AppState& app);

} // namespace quarrow
