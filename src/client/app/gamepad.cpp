/*
 * Pad input takes two routes. Button, added and removed events come in through handleGamepadEvent,
 * while pollGamepad samples the axes once a frame and compares them with flags kept in
 * app.gamepad, so that a press or release goes out only when something changes. On both routes
 * mayPlay chooses between the mapping for play and the one for screens at the moment of the press
 * or poll. Walking, jumping, sneaking and the hotbar slot are written straight into the app's
 * state; the rest is built as a synthetic event and passed to handleAppEvent. Since the mode can
 * change while a button is held, releases go by what was recorded at the press and not by the
 * current mode.
 */
#include "client/app/gamepad.h"

#include <algorithm>
#include <cmath>

#include "client/app/app_state.h"
#include "client/app/mouse_input.h"
#include "core/log.h"

namespace quarrow {

namespace {

constexpr Result<EventResult> kContinue{EventResult::Continue};
constexpr float kAxisMax = 32767;

// The synthetic events carry the app's clock and no window, keyboard or mouse id.
AppEvent syntheticEvent(AppState& app, EventTag tag, auto data) {
    return {.tag = tag, .timestampNs = app.clock->nowNs(), .data = data};
}

// Sends press and release in one call, so holding the pad button neither holds the key nor repeats
// it. The release follows even when the press asks to quit; a failed press returns at once without
// it. The caller gets the press's result unless the release fails.
Result<EventResult> keyTap(AppState& app, uint32_t key) {
    KeyboardEvent k{.windowId = {},
                    .keyboardId = {},
                    .scancode = {},
                    .key = key,
                    .raw = 0,
                    .modifiers = {},
                    .down = true,
                    .repeat = false};
    auto pressed = handleAppEvent(app, syntheticEvent(app, EventTag::KeyDown, k));
    if (!pressed) return pressed;
    k.down = false;
    if (auto released = handleAppEvent(app, syntheticEvent(app, EventTag::KeyUp, k)); !released) return released;
    return pressed;
}

// The click lands at app.mousePosition, the same point movePointer starts from, so pointer and
// clicks agree.
Result<EventResult> mouseButton(AppState& app, uint8_t button, bool down) {
    const MouseButtonEvent b{.windowId = {},
                             .mouseId = {},
                             .x = app.mousePosition[0],
                             .y = app.mousePosition[1],
                             .button = button,
                             .down = down,
                             .clicks = 1};
    return handleAppEvent(app, syntheticEvent(app, down ? EventTag::MouseButtonDown : EventTag::MouseButtonUp, b));
}

uint32_t bound(const AppState& app, KeyBinding b) { return app.options.keys[size_t(b)]; }

// The early return lets pollGamepad call this on each frame with a deflected stick while the
// platform is asked to hide the cursor only on the change.
void takePointer(AppState& app) {
    if (app.gamepad.pointer) return;
    app.gamepad.pointer = true;
    (void)app.gamepadPlatform->showCursor(false); // a refusal is logged and changes nothing else
}

void releasePointer(AppState& app) {
    if (!app.gamepad.pointer) return;
    app.gamepad.pointer = false;
    (void)app.gamepadPlatform->showCursor(true);
}

// The first pad keeps its place: another one added while it is open is ignored here, and gets its
// turn only when removed looks for a successor.
void openGamepad(AppState& app, uint32_t id) {
    if (app.gamepad.pad != nullptr) return;
    app.gamepad.pad = app.gamepadPlatform->open(id);
    if (app.gamepad.pad == nullptr)
        logWarning("could not open the gamepad: " + std::string(errorName(Error::SdlError)));
}

// The id is asked of the platform and not stored. Without an open pad or a readable id nothing
// matches, and the event goes to the ordinary handler.
bool matches(AppState& app, uint32_t id) {
    if (app.gamepad.pad == nullptr) return false;
    const std::optional<uint32_t> open = app.gamepadPlatform->id(app.gamepad.pad);
    return open && *open == id;
}

Result<EventResult> playButton(AppState& app, GamepadButton button) {
    // A reference, so the shoulder and d-pad cases below change the player's slot directly, with
    // no event.
    uint8_t& slot = app.player->selectedSlot;
    switch (button) {
    // Jump and sneak are held states, unlike the taps below: they stay 1 until buttonUp or removed
    // clears them.
    case GamepadButton::South: app.movementKeys.jump = 1; return kContinue;
    case GamepadButton::East: app.movementKeys.sneak = 1; return kContinue;
    case GamepadButton::West: return keyTap(app, bound(app, KeyBinding::Drop));
    case GamepadButton::North: return keyTap(app, bound(app, KeyBinding::Inventory));
    case GamepadButton::Back: return keyTap(app, kKeyF5);
    case GamepadButton::Start: return keyTap(app, kKeyEscape);
    case GamepadButton::LeftShoulder:
    // Wraps within the slots 0..8: left from 0 gives 8, right from 8 gives 0. The >= on the way
    // right also brings a slot above 8 back to 0.
    case GamepadButton::DpadLeft: slot = slot == 0 ? 8 : uint8_t(slot - 1); return kContinue;
    case GamepadButton::RightShoulder:
    case GamepadButton::DpadRight: slot = slot >= 8 ? 0 : uint8_t(slot + 1); return kContinue;
    case GamepadButton::DpadUp: return keyTap(app, bound(app, KeyBinding::Chat));
    case GamepadButton::Guide:
    case GamepadButton::LeftStick:
    case GamepadButton::RightStick:
    case GamepadButton::DpadDown: return kContinue;
    }
    return kContinue;
}

Result<EventResult> holdScreenButton(AppState& app, uint8_t button) {
    // One button at a time, since heldButton has room for one. With A down, X does nothing until A
    // is let go.
    if (app.gamepad.heldButton) return kContinue;
    app.gamepad.heldButton = button;
    return mouseButton(app, button, true);
}

Result<EventResult> screenButton(AppState& app, GamepadButton button) {
    switch (button) {
    case GamepadButton::South: return holdScreenButton(app, kMouseLeft);
    case GamepadButton::West: return holdScreenButton(app, kMouseRight);
    case GamepadButton::East:
    case GamepadButton::Start:
        // B backs out of a key capture rather than binding Escape.
        if (app.overlays.keyCaptureActive) {
            app.keyCaptureIndex = 0;
            app.overlays.keyCaptureActive = false;
            return kContinue;
        }
        return keyTap(app, kKeyEscape);
    case GamepadButton::North: return keyTap(app, bound(app, KeyBinding::Inventory));
    case GamepadButton::Back:
    case GamepadButton::Guide:
    case GamepadButton::LeftStick:
    case GamepadButton::RightStick:
    case GamepadButton::LeftShoulder:
    case GamepadButton::RightShoulder:
    case GamepadButton::DpadUp:
    case GamepadButton::DpadDown:
    case GamepadButton::DpadLeft:
    case GamepadButton::DpadRight: return kContinue;
    }
    return kContinue;
}

Result<EventResult> buttonDown(AppState& app, uint8_t number) {
    // Comes before the range check, so even a button without a mapping hands the pointer to the
    // pad.
    takePointer(app);
    // Must precede the cast: only 0..14 name a GamepadButton, so 15 and above end here.
    if (number > uint8_t(GamepadButton::DpadRight)) return kContinue; // paddles and the like
    const auto button = GamepadButton(number);
    return mayPlay(app) ? playButton(app, button) : screenButton(app, button);
}

// Sends a release only for the button that holdScreenButton recorded. A press made in play records
// nothing, so letting go of that button later, even on a screen, produces no stray mouse release.
// The record is cleared before the event goes out, so the handler already sees nothing held.
Result<EventResult> releaseHeld(AppState& app, uint8_t button) {
    if (app.gamepad.heldButton != button) return kContinue;
    app.gamepad.heldButton.reset();
    return mouseButton(app, button, false);
}

// Does not ask mayPlay, because the mode may have changed since the press. South therefore does
// both jobs: it clears the jump from play and releases a left press made on a screen.
Result<EventResult> buttonUp(AppState& app, uint8_t number) {
    switch (number) {
    case uint8_t(GamepadButton::South): app.movementKeys.jump = 0; return releaseHeld(app, kMouseLeft);
    case uint8_t(GamepadButton::West): return releaseHeld(app, kMouseRight);
    case uint8_t(GamepadButton::East): app.movementKeys.sneak = 0; return kContinue;
    default: return kContinue;
    }
}

// Clears only the directions flagged as set by the stick, so a movement key held on the keyboard
// alone stays down.
void releaseStickKeys(AppState& app) {
    GamepadState& g = app.gamepad;
    HeldMovementKeys& k = app.movementKeys;
    if (g.stickForward) k.forward = 0;
    if (g.stickBack) k.back = 0;
    if (g.stickLeft) k.left = 0;
    if (g.stickRight) k.right = 0;
    g.stickForward = g.stickBack = g.stickLeft = g.stickRight = false;
}

// Whatever the pad held is let go, so that no key or button stays down;
// then the next attached pad takes over.
Result<EventResult> removed(AppState& app, uint32_t id) {
    GamepadState& g = app.gamepad;
    releaseStickKeys(app);
    app.movementKeys.jump = app.movementKeys.sneak = 0;
    if (g.rightTriggerDown) TRY(mouseButton(app, kMouseLeft, false));
    if (g.heldButton) TRY(mouseButton(app, *g.heldButton, false));
    g.rightTriggerDown = g.leftTriggerDown = false;
    g.heldButton.reset();
    app.gamepadPlatform->close(g.pad);
    // Has to be null before the search below, as openGamepad does nothing while a pad is set.
    g.pad = nullptr;
    releasePointer(app);
    if (const auto ids = app.gamepadPlatform->attached()) {
        for (const uint32_t other : *ids) {
            // The departing id is skipped even if the platform still lists it. The others are
            // tried in order, and one that cannot be opened does not end the search.
            if (other == id) continue;
            openGamepad(app, other);
            if (g.pad != nullptr) break;
        }
    }
    return kContinue;
}

// Shaped deflections. Comparing with exactly 0 is sound because shapeStick returns 0 for the whole
// dead zone.
struct Sticks {
    float lx = 0, ly = 0, rx = 0, ry = 0;
    bool any() const { return lx != 0 || ly != 0 || rx != 0 || ry != 0; }
};

// Walking is on or off: any deflection beyond the dead zone counts as a full key press, and a
// diagonal sets two keys.
void walkWithStick(AppState& app, const Sticks& s) {
    GamepadState& g = app.gamepad;
    HeldMovementKeys& k = app.movementKeys;
    // A key state is written only when the stick's own direction changes,
    // so a key held at the same time keeps working while the stick rests.
    const auto follow = [](bool now, bool& flag, uint8_t& key) {
        if (now != flag) key = now ? 1 : 0;
        flag = now;
    };
    follow(s.ly < 0, g.stickForward, k.forward);
    follow(s.ly > 0, g.stickBack, k.back);
    follow(s.lx < 0, g.stickLeft, k.left);
    follow(s.lx > 0, g.stickRight, k.right);
}

// A window height of 0 counts as 1, so the pointer speed never becomes zero.
float windowHeightOr480(AppState& app) {
    const auto size = app.gamepadPlatform->windowSize(app.window);
    return size ? float(std::max(size->height, 1)) : kUnknownPointerHeight;
}

// The window's height sets the speed on both axes, so the pointer moves equally fast across and
// down. At full deflection in a window 720 high that is 1.2 * 720 = 864 units a second, or 14.4 in
// a step of 1/60 s.
Result<EventResult> movePointer(AppState& app, const Sticks& s, double dts) {
    const float speed = windowHeightOr480(app) * kPointerSpeed * float(dts);
    const auto size = app.gamepadPlatform->windowSize(app.window);
    const float maxX = size ? float(std::max(size->width, 1) - 1) : float(kUnknownWindowSize.width - 1);
    const float maxY = size ? float(std::max(size->height, 1) - 1) : float(kUnknownWindowSize.height - 1);
    const float oldX = app.mousePosition[0], oldY = app.mousePosition[1];
    // Clamped to the last position inside the window. The relative motion below is taken after the
    // clamp, so pushing against an edge reports 0 on that axis.
    const float x = std::clamp(oldX + s.lx * speed, 0.0f, maxX), y = std::clamp(oldY + s.ly * speed, 0.0f, maxY);
    // The motion carries the held button as a real mouse's would, which lets A or X drag on a
    // screen.
    const std::optional<uint8_t> held = app.gamepad.heldButton;
    const MouseMotionEvent m{.windowId = {},
                             .mouseId = {},
                             .x = x,
                             .y = y,
                             .xrel = x - oldX,
                             .yrel = y - oldY,
                             .left = held == kMouseLeft,
                             .middle = false,
                             .right = held == kMouseRight,
                             .x1 = false,
                             .x2 = false};
    return handleAppEvent(app, syntheticEvent(app, EventTag::MouseMotion, m));
}

Result<EventResult> scrollWithStick(AppState& app, float ry, double dts) {
    GamepadState& g = app.gamepad;
    if (ry == 0) {
        // A resting stick drops the gathered fraction, so the next push starts from zero.
        g.stickScroll = 0;
        return kContinue;
    }
    // Gathers fractions of a wheel step until a whole one is due. Fully down at 60 frames a second
    // adds about -0.133 a frame; the eighth frame reaches -1.067, sends one step of -1 and keeps
    // -0.067.
    g.stickScroll += ry * -kStickScrollRate * float(dts);
    const float n = std::trunc(g.stickScroll);
    if (n == 0) return kContinue;
    g.stickScroll -= n;
    const MouseWheelEvent w{.windowId = {},
                            .mouseId = {},
                            .x = 0,
                            .y = n,
                            .direction = 0,
                            .mouseX = app.mousePosition[0],
                            .mouseY = app.mousePosition[1]};
    return handleAppEvent(app, syntheticEvent(app, EventTag::MouseWheel, w));
}

Result<EventResult> screenSticks(AppState& app, const Sticks& s, double dts) {
    // walkWithStick does not run while a screen is open, so a direction held as it opened would
    // otherwise stay pressed.
    releaseStickKeys(app);
    if (s.lx != 0 || s.ly != 0) {
        auto r = movePointer(app, s, dts);
        if (!r || *r == EventResult::Quit) return r;
    }
    return scrollWithStick(app, s.ry, dts);
}

} // namespace

// Subtracting the dead zone before squaring makes the output start from 0 at its edge, without a
// jump. A raw 16384 is about 0.5, leaves a third of the travel and gives about 0.11. The clamp
// matters for -32768, which would otherwise fall just below -1.
float shapeStick(int16_t raw) {
    const float v = std::clamp(float(raw) / kAxisMax, -1.0f, 1.0f);
    const float a = std::fabs(v);
    if (a < kStickDeadZone) return 0;
    const float t = (a - kStickDeadZone) / (1 - kStickDeadZone);
    return std::copysign(t * t, v);
}

float triggerValue(int16_t raw) { return std::clamp(float(raw) / kAxisMax, -1.0f, 1.0f); }

// The cap also covers the first poll, where lastNs is still 0 and the difference is the whole
// clock reading.
double gamepadStepSeconds(uint64_t dtNs) { return std::min(double(dtNs) / 1e9, kMaxGamepadStep); }

Result<EventResult> handleGamepadEvent(AppState& app, const AppEvent& event) {
    const auto* e = std::get_if<GamepadEvent>(&event.data);
    if (e == nullptr) return handleAppEvent(app, event);
    // Handled before the id check, which cannot succeed while no pad is open.
    if (event.tag == EventTag::GamepadAdded) {
        openGamepad(app, e->gamepadId);
        return kContinue;
    }
    if (!matches(app, e->gamepadId)) return handleAppEvent(app, event);
    switch (event.tag) {
    case EventTag::GamepadButtonDown: return buttonDown(app, e->button);
    case EventTag::GamepadButtonUp: return buttonUp(app, e->button);
    case EventTag::GamepadRemoved: return removed(app, e->gamepadId);
    default: return handleAppEvent(app, event);
    }
}

// For real input only: movePointer's synthetic motions carry a non-zero xrel or yrel too, and
// would take the pointer away from the pad that moves it.
void noticePointerInput(AppState& app, const AppEvent& event) {
    if (event.tag == EventTag::FingerDown) releasePointer(app);
    if (const auto* m = std::get_if<MouseMotionEvent>(&event.data); m != nullptr && (m->xrel != 0 || m->yrel != 0))
        releasePointer(app);
}

// Between the two thresholds nothing changes: a value of 0.4 keeps a pressed trigger pressed and a
// released one released. The release does not ask mayPlay, so a press begun in play still ends if
// a screen opens meanwhile. Off the game the flag stays false, so a trigger still held when play
// resumes presses then.
Result<EventResult> applyTriggerButton(AppState& app, bool& down, uint8_t button, float value) {
    if (!down && value >= kTriggerPress) {
        // Off the game, a trigger does nothing: A and X click on screens.
        if (!mayPlay(app)) return kContinue;
        down = true;
        takePointer(app);
        return mouseButton(app, button, true);
    }
    if (down && value <= kTriggerRelease) {
        down = false;
        return mouseButton(app, button, false);
    }
    return kContinue;
}

Result<EventResult> pollGamepad(AppState& app) {
    GamepadState& g = app.gamepad;
    const uint64_t now = app.clock->nowNs();
    const uint64_t dt = now - g.lastNs;
    // Updated even without a pad, so that a newly attached one starts with a step of one frame and
    // not the time it was away.
    g.lastNs = now;
    if (g.pad == nullptr) return kContinue;
    GamepadPlatform& p = *app.gamepadPlatform;
    const Sticks s{.lx = shapeStick(p.axis(g.pad, GamepadAxis::LeftX)),
                   .ly = shapeStick(p.axis(g.pad, GamepadAxis::LeftY)),
                   .rx = shapeStick(p.axis(g.pad, GamepadAxis::RightX)),
                   .ry = shapeStick(p.axis(g.pad, GamepadAxis::RightY))};
    if (s.any()) takePointer(app);
    // Runs before the split by mode because a trigger pressed in play must be able to release on a
    // screen.
    for (const auto& [flag, button, axis] : {std::tuple{&g.rightTriggerDown, kMouseLeft, GamepadAxis::RightTrigger},
                                             std::tuple{&g.leftTriggerDown, kMouseRight, GamepadAxis::LeftTrigger}}) {
        auto r = applyTriggerButton(app, *flag, button, triggerValue(p.axis(g.pad, axis)));
        if (!r || *r == EventResult::Quit) return r;
    }
    const double dts = gamepadStepSeconds(dt);
    // Asked after the triggers' events, so a change of mode they cause counts in this same frame.
    if (!mayPlay(app)) return screenSticks(app, s, dts);
    walkWithStick(app, s);
    // A fraction of a wheel step left from a screen is not carried into the next one.
    g.stickScroll = 0;
    if (s.rx != 0 || s.ry != 0) {
        // Scaled by the step's time, so turning speed does not depend on the frame rate: full
        // deflection gives about 16.7 motion units in 1/60 s.
        lookByMotion(app, s.rx * kStickTurnRate * float(dts), s.ry * kStickTurnRate * float(dts));
    }
    return kContinue;
}

// Sends no releases, unlike removed. A second call finds the pad null and does nothing.
void closeGamepad(AppState& app) {
    if (app.gamepad.pad == nullptr) return;
    app.gamepadPlatform->close(app.gamepad.pad);
    app.gamepad.pad = nullptr;
}

// Outside the game the marker shows on each menu state but Loading. In game it needs one of the
// screens listed here, so a new one that takes the pointer must be added unless
// containerOverlayOpen covers it.
bool gamepadPointerShown(AppState& app) {
    if (!app.gamepad.pointer || app.menuState == MenuState::Loading) return false;
    if (app.menuState != MenuState::InGame) return true;
    const OverlayFlags& o = app.overlays;
    return containerOverlayOpen(app) || app.actions.signEditor.has_value() || o.paused || o.gameOver || o.optionsOpen ||
           app.chatInput.open != 0;
}

} // namespace quarrow
