// The gamepad in the running program, a virtual pad of the platform's own
// plugged in after the start. Walking and digging need the client tick,
// which is not built yet: these tests read the key state and the attack
// state the pad sets, which that tick will read, and the one thing the
// trigger's press does to the world at once (a touched redstone ore lights).
#include <SDL.h>

#include "client/app/gamepad.h"
#include "client_gl/scene_fixture.h"
#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"

namespace quarrow::test {
namespace {

class VirtualPad {
public:
    VirtualPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        EXPECT_GE(index_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index_);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        // A trigger's raw middle reads as half pulled; at rest it is at the bottom of its range.
        axis(GamepadAxis::LeftTrigger, -32768);
        axis(GamepadAxis::RightTrigger, -32768);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void button(GamepadButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, int(b), down ? 1 : 0); }
    void axis(GamepadAxis a, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, int(a), value); }
    void unplug() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(index_);
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// Steps until the condition holds, at most 100 times.
template <typename Condition> bool stepUntil(ClientHarness& client, Condition&& condition) {
    for (int i = 0; i < 100 && !condition(); ++i) {
        client.clock().advance(16'666'667);
        if (client.step() != AppResult::Continue) return false;
    }
    return condition();
}

void startPastLogo(ClientHarness& client) {
    ASSERT_EQ(client.start(), AppResult::Continue);
    client.passLogo();
    ASSERT_EQ(client.step(), AppResult::Continue);
}

void pointAt(ClientHarness& client, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    client.push(e);
}

TEST(GamepadWindow, AOnTheTitleScreenClicksTheButtonUnderThePointer) {
    ClientHarness client;
    startPastLogo(client);
    VirtualPad pad;
    ASSERT_TRUE(stepUntil(client, [&] { return client.app().gamepad.pad != nullptr; }));
    pointAt(client, 2 * 260, 2 * 200); // "Quit Game" at GUI scale 2
    ASSERT_EQ(client.step(), AppResult::Continue);
    pad.button(GamepadButton::South, true);
    AppResult r = AppResult::Continue;
    for (int i = 0; i < 100 && r == AppResult::Continue; ++i) r = client.step();
    EXPECT_EQ(r, AppResult::Success);
    pad.unplug(); // before the platform shuts down, which would leave it behind
    client.finish(r);
}

TEST(GamepadWindow, TheLeftStickWalksAndTheRightTriggerAttacksInPlay) {
    ClientHarness client;
    startPastLogo(client);
    VirtualPad pad;
    AppState& app = client.app();
    ASSERT_TRUE(stepUntil(client, [&] { return app.gamepad.pad != nullptr; }));
    app.menuState = MenuState::InGame;
    pad.axis(GamepadAxis::LeftY, -32768);
    ASSERT_TRUE(stepUntil(client, [&] { return app.movementKeys.forward == 1; }));
    pad.axis(GamepadAxis::LeftY, 0);
    ASSERT_TRUE(stepUntil(client, [&] { return app.movementKeys.forward == 0; }));

    pad.axis(GamepadAxis::RightTrigger, 32767);
    ASSERT_TRUE(stepUntil(client, [&] { return app.attackHeld; }));
    EXPECT_TRUE(app.gamepad.rightTriggerDown);
    pad.axis(GamepadAxis::RightTrigger, -32768);
    ASSERT_TRUE(stepUntil(client, [&] { return !app.attackHeld; }));
    EXPECT_FALSE(app.gamepad.rightTriggerDown);
}

TEST(GamepadWindow, TheRightTriggerPressesOnTheBlockInView) {
    SceneFixture scene;
    scene.generate(Dimension::Overworld, 5, 1);
    VirtualPad pad;
    AppState& app = scene.app();
    ASSERT_TRUE(stepUntil(scene.client, [&] { return app.gamepad.pad != nullptr; }));
    // In the air above the terrain, the ore one block ahead at eye height (yaw 0 looks along +z).
    const BlockPos ore{0, 121, 0};
    ASSERT_TRUE(setBlockAndMetadata(app.world, ore, block::kRedstoneOre, 0).has_value());
    scene.place({0.5, 120, -1.5}, 0, 0);
    pad.axis(GamepadAxis::RightTrigger, 32767);
    ASSERT_TRUE(stepUntil(scene.client, [&] { return app.attackHeld; }));
    EXPECT_EQ(blockIdAt(app.world, ore), block::kGlowingRedstoneOre);
    pad.axis(GamepadAxis::RightTrigger, -32768);
    ASSERT_TRUE(stepUntil(scene.client, [&] { return !app.attackHeld; }));
}

TEST(GamepadWindow, UnpluggingWhileAIsHeldOnAScreenReleasesTheButton) {
    ClientHarness client;
    startPastLogo(client);
    VirtualPad pad;
    AppState& app = client.app();
    ASSERT_TRUE(stepUntil(client, [&] { return app.gamepad.pad != nullptr; }));
    pad.button(GamepadButton::South, true);
    ASSERT_TRUE(stepUntil(client, [&] { return app.gamepad.heldButton.has_value(); }));
    app.overlays.achievementsDragging = true; // a left release clears it
    pad.unplug();
    ASSERT_TRUE(stepUntil(client, [&] { return app.gamepad.pad == nullptr; }));
    EXPECT_FALSE(app.gamepad.heldButton.has_value());
    EXPECT_FALSE(app.overlays.achievementsDragging);
    EXPECT_FALSE(app.gamepad.pointer);
}

} // namespace
} // namespace quarrow::test
