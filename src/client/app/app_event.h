// The client's own record of one platform event. The platform layer makes it
// from each event the platform delivers (platform.h, toAppEvent), the
// gamepad mapping makes synthetic ones, and the one event handler
// (input_events.h) decides on it. Tags and key codes are the numbers of the
// newer platform generation, which the one in use shares for everything the
// handler reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace quarrow {

enum class EventTag : uint32_t {
    Quit = 0x100,
    Terminating = 0x101,
    KeyDown = 0x300,
    KeyUp = 0x301,
    TextInput = 0x303,
    MouseMotion = 0x400,
    MouseButtonDown = 0x401,
    MouseButtonUp = 0x402,
    MouseWheel = 0x403,
    GamepadButtonDown = 0x651,
    GamepadButtonUp = 0x652,
    GamepadAdded = 0x653,
    GamepadRemoved = 0x654,
    FingerDown = 0x700,
    Unknown = 0x7FFFFFFE, // a kind the program does not read: the timestamp only
};

// Key codes the handler names. Printable keys are their character.
inline constexpr uint32_t kKeyBackspace = 8;
inline constexpr uint32_t kKeyTab = 9;
inline constexpr uint32_t kKeyEnter = 13;
inline constexpr uint32_t kKeyEscape = 27;
inline constexpr uint32_t kKeyV = 0x76;
inline constexpr uint32_t kKeyDigit1 = 0x31; // '1' .. '9' are 0x31 .. 0x39
inline constexpr uint32_t kKeyDigit9 = 0x39;
inline constexpr uint32_t kKeyF1 = 0x4000003A;
inline constexpr uint32_t kKeyF2 = 0x4000003B;
inline constexpr uint32_t kKeyF3 = 0x4000003C;
inline constexpr uint32_t kKeyF5 = 0x4000003E;
inline constexpr uint32_t kKeyF11 = 0x40000044;
inline constexpr uint32_t kKeyDown = 0x40000051;
inline constexpr uint32_t kKeyUp = 0x40000052;
inline constexpr uint32_t kKeyKeypadEnter = 0x40000058;

inline constexpr uint8_t kMouseLeft = 1;
inline constexpr uint8_t kMouseMiddle = 2;
inline constexpr uint8_t kMouseRight = 3;

struct KeyModifiers {
    bool leftShift = false, rightShift = false, level5Shift = false;
    bool leftCtrl = false, rightCtrl = false;
    bool leftAlt = false, rightAlt = false;
    bool leftGui = false, rightGui = false;
    bool numLock = false, capsLock = false, mode = false, scrollLock = false;
};

// Platform ids of value 0 are absent.
struct KeyboardEvent {
    std::optional<uint32_t> windowId, keyboardId, scancode, key;
    uint16_t raw = 0;
    KeyModifiers modifiers;
    bool down = false;
    bool repeat = false; // the key's auto-repeat, not a new press
};

// The bytes are the platform's, valid while the event is handled.
struct TextInputEvent {
    std::optional<uint32_t> windowId;
    std::string_view text; // UTF-8
};

struct MouseMotionEvent {
    std::optional<uint32_t> windowId, mouseId;
    float x = 0, y = 0;       // window pixels
    float xrel = 0, yrel = 0; // motion since the last event
    bool left = false, middle = false, right = false, x1 = false, x2 = false;
};

struct MouseButtonEvent {
    std::optional<uint32_t> windowId, mouseId;
    float x = 0, y = 0;
    uint8_t button = 0; // kMouseLeft, kMouseMiddle, kMouseRight, 4 and 5 the side buttons
    bool down = false;
    uint8_t clicks = 0;
};

struct MouseWheelEvent {
    std::optional<uint32_t> windowId, mouseId;
    float x = 0, y = 0; // positive y: away from the user
    uint32_t direction = 0;
    float mouseX = 0, mouseY = 0;
};

// The gamepad's instance id (this platform's ids start at 0); for the two
// button tags, the button (gamepad.h, GamepadButton) and its state.
struct GamepadEvent {
    uint32_t gamepadId = 0;
    uint8_t button = 0;
    bool down = false;
};

struct AppEvent {
    EventTag tag = EventTag::Unknown;
    uint64_t timestampNs = 0;
    std::variant<std::monostate, KeyboardEvent, TextInputEvent, MouseMotionEvent, MouseButtonEvent, MouseWheelEvent,
                 GamepadEvent>
        data;
};

} // namespace quarrow
