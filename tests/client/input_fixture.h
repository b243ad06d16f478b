// The event handler without a window: an application record as start-up
// leaves it (title screen, default options), the platform's input calls
// replaced by a recorder, and events made the way the platform makes them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/app_state.h"
#include "client/app/input_events.h"

namespace quarrow::test {

// Tests build events by hand, pass them straight to handleAppEvent and judge the outcome by the
// AppState fields and by what the recorder kept of the platform calls. The fixture puts the
// recorder's address in app.input before a test body runs, so the handler's mouse, text input and
// clipboard calls end up here. The event makers fill in the fields their arguments cover and use a
// time stamp of zero.
class RecordingInput final : public InputPlatform {
public:
    bool setRelativeMouseMode(SDL_Window*, bool on) override {
        // Recorded before the refusal is decided, so the list holds what was asked for, even when
        // the call then fails.
        relativeModes.push_back(on);
        return refuseRelativeMode ? false : true;
    }
    void startTextInput(SDL_Window*) override { textInputOn = true; }
    void stopTextInput(SDL_Window*) override { textInputOn = false; }
    std::string clipboardText(size_t maxBytes) override {
        ++clipboardReads;
        lastClipboardLimit = maxBytes;
        return clipboard.substr(0, maxBytes);
    }
    bool setClipboardText(std::string_view text) override {
        clipboard = std::string(text);
        return true;
    }

    std::vector<bool> relativeModes;
    bool refuseRelativeMode = false;
    bool textInputOn = false;
    std::string clipboard;
    int clipboardReads = 0;
    size_t lastClipboardLimit = 0;
};

inline AppEvent keyEvent(EventTag tag, uint32_t code, bool repeat = false, KeyModifiers modifiers = {}) {
    KeyboardEvent k;
    if (code != 0) k.key = code;
    // Taken from the tag, so the flag and the event kind cannot disagree.
    k.down = tag == EventTag::KeyDown;
    k.repeat = repeat;
    k.modifiers = modifiers;
    return {.tag = tag, .timestampNs = 0, .data = k};
}
inline AppEvent keyDown(uint32_t code, bool repeat = false, KeyModifiers modifiers = {}) {
    return keyEvent(EventTag::KeyDown, code, repeat, modifiers);
}
inline AppEvent keyUp(uint32_t code) { return keyEvent(EventTag::KeyUp, code); }
inline AppEvent textEvent(std::string_view text) {
    return {.tag = EventTag::TextInput, .timestampNs = 0, .data = TextInputEvent{.windowId = {}, .text = text}};
}
inline AppEvent motionEvent(float x, float y, float xrel = 0, float yrel = 0) {
    MouseMotionEvent m;
    m.x = x;
    m.y = y;
    m.xrel = xrel;
    m.yrel = yrel;
    return {.tag = EventTag::MouseMotion, .timestampNs = 0, .data = m};
}
inline AppEvent buttonEvent(EventTag tag, uint8_t button) {
    MouseButtonEvent b;
    b.button = button;
    b.down = tag == EventTag::MouseButtonDown;
    b.clicks = 1;
    return {.tag = tag, .timestampNs = 0, .data = b};
}
inline AppEvent wheelEvent(float y) {
    MouseWheelEvent w;
    w.y = y;
    return {.tag = EventTag::MouseWheel, .timestampNs = 0, .data = w};
}

constexpr KeyModifiers kLeftCtrl{.leftCtrl = true};
constexpr KeyModifiers kRightCtrl{.rightCtrl = true};

class InputTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so owned must stay above app,
    // which refers to what it holds. The recorder is declared first and so destroyed last,
    // outliving the record that points to it.
    InputTest() : owned(std::make_unique<AppState>()), app(*owned) { app.input = &input; }

    // Handles the event; an error fails the test.
    EventResult handle(const AppEvent& event) {
        auto r = handleAppEvent(app, event);
        // The message is evaluated only when the check fails, so error() is not called on a good
        // result.
        EXPECT_TRUE(r.has_value()) << errorName(r.error());
        return r.value_or(EventResult::Continue);
    }
    void press(uint32_t code, bool repeat = false, KeyModifiers modifiers = {}) {
        handle(keyDown(code, repeat, modifiers));
    }
    void type(std::string_view text) { handle(textEvent(text)); }
    // Changes the screen and nothing else: relativeModes stays empty until the handler makes a
    // call, so back() needs such a call first.
    void enterGame() { app.menuState = MenuState::InGame; }

    RecordingInput input;
    std::unique_ptr<AppState> owned; // large: kept off the stack
    AppState& app;
};

} // namespace quarrow::test
