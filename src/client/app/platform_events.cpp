// The platform's input side: its events as AppEvents, the calls of the
// event handler, key names and the local date.
#include <cstring>
#include <ctime>

#include "client/app/platform.h"
#include "core/log.h"

namespace quarrow {

namespace {

// The platform's event times are milliseconds.
constexpr uint64_t kNsPerMs = 1'000'000;

// SDL uses 0 for "no window", "unknown scancode" and "unknown key", so 0 becomes none here. Mouse
// ids pass through as well, so a mouse numbered 0 is reported without an id.
std::optional<uint32_t> present(uint32_t id) { return id == 0 ? std::nullopt : std::optional<uint32_t>(id); }

// Each flag is one bit tested on its own, so left and right of a pair can both be set: 0x0041
// gives leftShift (0x0001) and leftCtrl (0x0040) and nothing else. Designated initialisers must
// stay in the order in which KeyModifiers declares its fields.
KeyModifiers modifiers(uint16_t mod) {
    auto has = [mod](int bit) { return (mod & bit) != 0; };
    return {.leftShift = has(KMOD_LSHIFT),
            .rightShift = has(KMOD_RSHIFT),
            .level5Shift = false, // this platform has none
            .leftCtrl = has(KMOD_LCTRL),
            .rightCtrl = has(KMOD_RCTRL),
            .leftAlt = has(KMOD_LALT),
            .rightAlt = has(KMOD_RALT),
            .leftGui = has(KMOD_LGUI),
            .rightGui = has(KMOD_RGUI),
            .numLock = has(KMOD_NUM),
            .capsLock = has(KMOD_CAPS),
            .mode = has(KMOD_MODE),
            .scrollLock = has(KMOD_SCROLL)};
}

KeyboardEvent keyboardEvent(const SDL_KeyboardEvent& k) {
    // The key symbol is signed in SDL; the cast gives the unsigned form that the key bindings
    // store. Left Shift is scancode 225 with bit 30 set, 225 + 1073741824 = 1073742049, the
    // default of key.sneak.
    return {.windowId = present(k.windowID),
            .keyboardId = std::nullopt, // this platform tells keyboards apart by nothing
            .scancode = present(uint32_t(k.keysym.scancode)),
            .key = present(uint32_t(k.keysym.sym)),
            .raw = 0,
            .modifiers = modifiers(k.keysym.mod),
            .down = k.state == SDL_PRESSED,
            .repeat = k.repeat != 0};
}

// The state mask holds the buttons down during the motion, one bit each: a state of 5 is left (1)
// and right (4) together.
MouseMotionEvent motionEvent(const SDL_MouseMotionEvent& m) {
    return {.windowId = present(m.windowID),
            .mouseId = present(m.which),
            .x = float(m.x),
            .y = float(m.y),
            .xrel = float(m.xrel),
            .yrel = float(m.yrel),
            .left = (m.state & SDL_BUTTON_LMASK) != 0,
            .middle = (m.state & SDL_BUTTON_MMASK) != 0,
            .right = (m.state & SDL_BUTTON_RMASK) != 0,
            .x1 = (m.state & SDL_BUTTON_X1MASK) != 0,
            .x2 = (m.state & SDL_BUTTON_X2MASK) != 0};
}

MouseButtonEvent buttonEvent(const SDL_MouseButtonEvent& b) {
    return {.windowId = present(b.windowID),
            .mouseId = present(b.which),
            .x = float(b.x),
            .y = float(b.y),
            .button = b.button,
            .down = b.state == SDL_PRESSED,
            .clicks = b.clicks};
}

// The precise amounts keep the fractions of smooth scrolling, which the whole-number fields lose.
// The direction is handed on beside them, and a flipped wheel's sign is not turned back here.
MouseWheelEvent wheelEvent(const SDL_MouseWheelEvent& w) {
    return {.windowId = present(w.windowID),
            .mouseId = present(w.which),
            .x = w.preciseX,
            .y = w.preciseY,
            .direction = w.direction,
            .mouseX = float(w.mouseX),
            .mouseY = float(w.mouseY)};
}

class SystemInputPlatform final : public InputPlatform {
public:
    bool setRelativeMouseMode(SDL_Window* window, bool on) override {
        // The qualifier is needed: without it the name would find this very method, and the call
        // would recurse without end.
        return quarrow::setRelativeMouseMode(window, on);
    }
    // This platform's text input has one switch for the program and cannot fail.
    void startTextInput(SDL_Window*) override { SDL_StartTextInput(); }
    void stopTextInput(SDL_Window*) override { SDL_StopTextInput(); }
    std::string clipboardText(size_t maxBytes) override {
        char* text = SDL_GetClipboardText();
        std::string out;
        // SDL answers a failure with an empty string, so failure and an empty clipboard look the
        // same here and both are logged.
        if (text == nullptr || text[0] == '\0') {
            logPlatformError();
        } else {
            // The scan stops at the terminator or at maxBytes, whichever comes first, so a huge
            // clipboard is neither measured nor copied whole. The limit counts bytes, not
            // characters: with 4, "abcdef" gives "abcd".
            out.assign(text, strnlen(text, maxBytes));
        }
        // SDL allocated the text and the caller owns it, so it is freed on both branches; SDL_free
        // accepts null.
        SDL_free(text);
        return out;
    }
    bool setClipboardText(std::string_view text) override {
        // A string_view need not end in a zero byte, but SDL reads a C string, hence the copy.
        const std::string terminated(text);
        if (SDL_SetClipboardText(terminated.c_str()) != 0) {
            logPlatformError();
            return false;
        }
        return true;
    }
};

} // namespace

AppEvent toAppEvent(const SDL_Event& e) {
    // The timestamp sits at the same place in every SDL event, so it can be read before the type
    // is known. Widening comes before the multiplication: 5000 ms is 5,000,000,000 ns, already too
    // much for 32 bits.
    AppEvent out{.tag = EventTag::Unknown, .timestampNs = uint64_t(e.common.timestamp) * kNsPerMs, .data = {}};
    switch (e.type) {
    case SDL_QUIT: out.tag = EventTag::Quit; break;
    case SDL_APP_TERMINATING: out.tag = EventTag::Terminating; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.tag = e.type == SDL_KEYDOWN ? EventTag::KeyDown : EventTag::KeyUp;
        out.data = keyboardEvent(e.key);
        break;
    case SDL_TEXTINPUT:
        out.tag = EventTag::TextInput;
        // The length is bounded by the array itself, so the read stays inside the event even if no
        // terminator is found.
        out.data = TextInputEvent{.windowId = present(e.text.windowID),
                                  .text = {e.text.text, strnlen(e.text.text, sizeof e.text.text)}};
        break;
    case SDL_MOUSEMOTION:
        out.tag = EventTag::MouseMotion;
        out.data = motionEvent(e.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.tag = e.type == SDL_MOUSEBUTTONDOWN ? EventTag::MouseButtonDown : EventTag::MouseButtonUp;
        out.data = buttonEvent(e.button);
        break;
    case SDL_MOUSEWHEEL:
        out.tag = EventTag::MouseWheel;
        out.data = wheelEvent(e.wheel);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        out.tag = e.type == SDL_CONTROLLERBUTTONDOWN ? EventTag::GamepadButtonDown : EventTag::GamepadButtonUp;
        out.data = GamepadEvent{
            .gamepadId = uint32_t(e.cbutton.which), .button = e.cbutton.button, .down = e.cbutton.state == SDL_PRESSED};
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // This one names the device by its index; the others by instance id.
        out.tag = EventTag::GamepadAdded;
        // Turning the index into an instance id lets this event carry the same id as the later
        // button and removal events of the device.
        out.data = GamepadEvent{.gamepadId = uint32_t(SDL_JoystickGetDeviceInstanceID(e.cdevice.which))};
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        out.tag = EventTag::GamepadRemoved;
        out.data = GamepadEvent{.gamepadId = uint32_t(e.cdevice.which)};
        break;
    // Only the tag and the time are carried; the touch position is dropped.
    case SDL_FINGERDOWN: out.tag = EventTag::FingerDown; break;
    default: break;
    }
    return out;
}

InputPlatform& systemInputPlatform() {
    static SystemInputPlatform platform;
    return platform;
}

std::string keyName(uint32_t code) {
    // SDL may reuse the name's storage on its next call, so the text is copied out at once.
    const char* name = SDL_GetKeyName(SDL_Keycode(code));
    return name != nullptr ? std::string(name) : std::string();
}

std::optional<MonthDay> localMonthDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == std::time_t(-1) || localtime_r(&now, &local) == nullptr) {
        logError("could not read the local date");
        return std::nullopt;
    }
    // tm_mon counts from 0, so December's 11 becomes 12; tm_mday already counts from 1.
    return MonthDay{.month = local.tm_mon + 1, .day = local.tm_mday};
}

std::optional<int64_t> localUtcOffset(int64_t unixSeconds) {
    const auto at = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&at, &local) == nullptr) {
        logError("could not read the local time zone");
        return std::nullopt;
    }
    // tm_gmtoff is seconds east of UTC with daylight saving as it stood at the given moment: two
    // hours ahead is 7200, five behind is -18000.
    return int64_t{local.tm_gmtoff};
}

} // namespace quarrow
