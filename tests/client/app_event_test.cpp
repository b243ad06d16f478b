// Platform events as the handler receives them.
#include <gtest/gtest.h>

#include <cstring>

#include "client/app/platform.h"

namespace quarrow {
namespace {

TEST(AppEventConversion, KeysKeepTheirCodesAndZeroIdsAreAbsent) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.timestamp = 1234;
    e.key.windowID = 2;
    e.key.state = SDL_PRESSED;
    e.key.repeat = 1;
    e.key.keysym.sym = SDLK_F3;
    e.key.keysym.scancode = SDL_SCANCODE_F3;
    e.key.keysym.mod = KMOD_LCTRL | KMOD_RSHIFT | KMOD_CAPS;
    const AppEvent a = toAppEvent(e);
    EXPECT_EQ(a.tag, EventTag::KeyDown);
    // SDL stamps events in milliseconds, so the conversion multiplies by 1,000,000: 1234 becomes
    // 1,234,000,000.
    EXPECT_EQ(a.timestampNs, 1'234'000'000u);
    const auto& k = std::get<KeyboardEvent>(a.data);
    EXPECT_EQ(k.key, kKeyF3);
    EXPECT_EQ(k.windowId, 2u);
    // SDL 2 key events carry no keyboard id, which shows here as an empty optional rather than as
    // 0.
    EXPECT_FALSE(k.keyboardId.has_value());
    EXPECT_TRUE(k.down && k.repeat);
    EXPECT_TRUE(k.modifiers.leftCtrl && k.modifiers.rightShift && k.modifiers.capsLock);
    EXPECT_FALSE(k.modifiers.rightCtrl || k.modifiers.leftShift || k.modifiers.level5Shift);

    // The same event is reused, so the modifiers and timestamp set above still stand; the key code
    // and window id now become zero.
    e.type = SDL_KEYUP;
    e.key.keysym.sym = SDLK_UNKNOWN;
    e.key.windowID = 0;
    const auto up = std::get<KeyboardEvent>(toAppEvent(e).data);
    EXPECT_FALSE(up.key.has_value());
    EXPECT_FALSE(up.windowId.has_value());
    // The codes the handler names are the platform's.
    EXPECT_EQ(kKeyKeypadEnter, uint32_t(SDLK_KP_ENTER));
    EXPECT_EQ(kKeyUp, uint32_t(SDLK_UP));
    EXPECT_EQ(kKeyF11, uint32_t(SDLK_F11));
}

TEST(AppEventConversion, TextMouseAndUnknownKinds) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The bytes are UTF-8 for an accented e, then a plain t; the hex escape ends there because t
    // is no hex digit.
    std::strcpy(e.text.text, "\xc3\xa9t");
    const AppEvent text = toAppEvent(e);
    EXPECT_EQ(std::get<TextInputEvent>(text.data).text, "\xc3\xa9t");

    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 10;
    e.motion.yrel = -3;
    // The state is a mask of held buttons; with just the right bit set, left must come out false.
    e.motion.state = SDL_BUTTON_RMASK;
    const auto m = std::get<MouseMotionEvent>(toAppEvent(e).data);
    EXPECT_EQ(m.x, 10);
    EXPECT_EQ(m.yrel, -3);
    EXPECT_TRUE(m.right && !m.left);

    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    // The whole-step y is 1 and the precise one 0.5, so the result tells which field was read.
    e.wheel.preciseY = 0.5f;
    EXPECT_EQ(std::get<MouseWheelEvent>(toAppEvent(e).data).y, 0.5f);

    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_RIGHT;
    const AppEvent b = toAppEvent(e);
    EXPECT_EQ(b.tag, EventTag::MouseButtonUp);
    EXPECT_EQ(std::get<MouseButtonEvent>(b.data).button, kMouseRight);

    e = {};
    e.type = SDL_WINDOWEVENT;
    e.common.timestamp = 5;
    const AppEvent w = toAppEvent(e);
    // A kind without a payload of its own still keeps its time, 5 ms as 5,000,000 ns.
    EXPECT_EQ(w.tag, EventTag::Unknown);
    EXPECT_EQ(w.timestampNs, 5'000'000u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(w.data));
}

} // namespace
} // namespace quarrow
