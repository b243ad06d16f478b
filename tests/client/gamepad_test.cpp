// The gamepad mapping without a window or a pad: the platform's pad calls
// replaced by a scripted pad, the clock by one moved by hand.
#include <array>
#include <map>

#include "client/app/gamepad.h"
#include "client/gui/title_screen.h"
#include "client/input_fixture.h"

namespace quarrow::test {
namespace {

constexpr uint64_t kFrame60 = 16'666'667; // ns of a frame at 60 a second

// Time stands still unless a test moves it or something sleeps, so each frame step has exactly the
// length the test gives it.
class HandClock final : public Clock {
public:
    uint64_t nowNs() override { return now; }
    void sleepNs(uint64_t ns) override { now += ns; }
    uint64_t now = 1'000'000'000'000;
};

// Pads by instance id; a handle is the address of the pad's record.
class ScriptedPads final : public GamepadPlatform {
public:
    struct Pad {
        std::array<int16_t, 6> axes{};
        bool open = false;
    };
    // An unknown id gives null. For a known one the handle points into the map, and opening sets a
    // flag that tests can read.
    GamepadHandle* open(uint32_t id) override {
        auto it = pads.find(id);
        if (it == pads.end()) return nullptr;
        it->second.open = true;
        return reinterpret_cast<GamepadHandle*>(&it->second);
    }
    void close(GamepadHandle* pad) override { reinterpret_cast<Pad*>(pad)->open = false; }
    std::optional<uint32_t> id(GamepadHandle* pad) override {
        // The handle is only compared with the addresses of the records and not followed, so one
        // that matches no pad simply gives no id.
        for (auto& [id, p] : pads)
            if (reinterpret_cast<GamepadHandle*>(&p) == pad) return id;
        return std::nullopt;
    }
    int16_t axis(GamepadHandle* pad, GamepadAxis axis) override {
        return reinterpret_cast<Pad*>(pad)->axes[size_t(axis)];
    }
    // Lists the pads in rising order of id, open or not.
    std::optional<std::vector<uint32_t>> attached() override {
        std::vector<uint32_t> ids;
        for (const auto& [id, p] : pads) ids.push_back(id);
        return ids;
    }
    bool showCursor(bool shown) override {
        cursorShown = shown;
        return true;
    }
    std::optional<WindowSize> windowSize(SDL_Window*) override { return window; }

    // A map leaves its records where they are when others are added, so handles stay valid. A
    // vector could move them as it grows.
    std::map<uint32_t, Pad> pads;
    bool cursorShown = true;
    std::optional<WindowSize> window = WindowSize{854, 480};
};

AppEvent padEvent(EventTag tag, uint32_t id, GamepadButton button = GamepadButton::South) {
    // Whether the button is down follows from the tag, so the two cannot disagree. For added and
    // removed events the button is only a filler.
    return {.tag = tag,
            .timestampNs = 0,
            .data =
                GamepadEvent{.gamepadId = id, .button = uint8_t(button), .down = tag == EventTag::GamepadButtonDown}};
}

class GamepadTest : public InputTest {
protected:
    // Clock and platform have to be in place before the first event, because handling it opens the
    // pad through them. Pads 7 and 9 are both attached, but only 7 is announced, so 7 is the one
    // in use when a test starts.
    GamepadTest() {
        app.clock = &clock;
        app.gamepadPlatform = &pads;
        pads.pads[7] = {};
        pads.pads[9] = {};
        EXPECT_EQ(padHandle(padEvent(EventTag::GamepadAdded, 7)), EventResult::Continue);
        poll(); // the first step sets the step clock
    }
    EventResult padHandle(const AppEvent& event) {
        auto r = handleGamepadEvent(app, event);
        EXPECT_TRUE(r.has_value()) << errorName(r.error());
        return r.value_or(EventResult::Continue);
    }
    EventResult button(GamepadButton b, bool down = true, uint32_t id = 7) {
        return padHandle(padEvent(down ? EventTag::GamepadButtonDown : EventTag::GamepadButtonUp, id, b));
    }
    // The clock moves first, so the poll sees a step of just this length. A failure is reported
    // here, and the test goes on as if the result were Continue.
    EventResult poll(uint64_t afterNs = kFrame60) {
        clock.now += afterNs;
        auto r = pollGamepad(app);
        EXPECT_TRUE(r.has_value()) << errorName(r.error());
        return r.value_or(EventResult::Continue);
    }
    void setAxis(GamepadAxis axis, int16_t raw) { pads.pads[7].axes[size_t(axis)] = raw; }
    void enterPlay() {
        enterGame();
        // The turning rates expected in the view test hold for this sensitivity only.
        app.options.mouseSensitivity = 0.5f;
    }

    HandClock clock;
    ScriptedPads pads;
};

TEST(GamepadShaping, StickValuesKeepADeadZoneAndASquareCurveTriggersNeither) {
    struct Case {
        int16_t raw;
        float stick, trigger;
    };
    // The stick's value is raw / 32767. Its first quarter is dead, the rest is stretched to 0..1
    // and squared: 16384 gives 0.500015, then 0.250015 / 0.75 = 0.33335, then 0.1111. A trigger
    // keeps the plain quotient.
    const Case cases[] = {
        {0, 0, 0},
        {8191, 0, 8191 / 32767.0f}, // 0.249977: just inside the dead zone
        {-8191, 0, -8191 / 32767.0f},
        {16384, 0.11113f, 0.500015f},
        {32767, 1, 1},
        {-32768, -1, -1}, // beyond -1 before the clamp
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(shapeStick(c.raw), c.stick, 1e-5) << c.raw;
        EXPECT_NEAR(triggerValue(c.raw), c.trigger, 1e-6) << c.raw;
    }
    EXPECT_EQ(gamepadStepSeconds(500'000'000), 0.1) << "a half-second pause counts as a tenth";
    EXPECT_NEAR(gamepadStepSeconds(kFrame60), 1 / 60.0, 1e-9);
}

TEST_F(GamepadTest, TheRightTriggerPressesAtHalfAndReleasesBelowThreeTenths) {
    enterPlay();
    struct Step {
        float value;
        bool down;
    };
    // 0.4 comes twice with different results. On the way up it is not enough to press, on the way
    // down it is still enough to hold. Without this gap a trigger resting near one threshold would
    // click again and again.
    for (const Step s : {Step{0.4f, false}, Step{0.6f, true}, Step{0.4f, true}, Step{0.2f, false}}) {
        auto r = applyTriggerButton(app, app.gamepad.rightTriggerDown, kMouseLeft, s.value);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(app.gamepad.rightTriggerDown, s.down) << s.value;
        EXPECT_EQ(app.attackHeld, s.down) << "the left button attacks while the trigger holds it";
    }
    // From the pad's axis, through the frame step.
    setAxis(GamepadAxis::RightTrigger, 32767);
    poll();
    EXPECT_TRUE(app.attackHeld);
    EXPECT_FALSE(pads.cursorShown) << "a trigger press takes the pointer";
    setAxis(GamepadAxis::RightTrigger, 0);
    poll();
    EXPECT_FALSE(app.attackHeld);
}

TEST_F(GamepadTest, OnTheInventoryATriggerDoesNothingWhileAHoldsTheLeftButton) {
    enterPlay();
    app.actions.inventoryOpen = true;
    // Both triggers are pulled fully, far past the point where they press in play, so only the
    // open inventory can be what stops them.
    setAxis(GamepadAxis::RightTrigger, 32767);
    setAxis(GamepadAxis::LeftTrigger, 32767);
    poll();
    EXPECT_FALSE(app.gamepad.rightTriggerDown);
    EXPECT_FALSE(app.gamepad.leftTriggerDown);
    EXPECT_FALSE(app.attackHeld);
    button(GamepadButton::South);
    EXPECT_EQ(app.gamepad.heldButton, kMouseLeft);
    EXPECT_EQ(app.movementKeys.jump, 0) << "on a screen A clicks, it does not jump";
    button(GamepadButton::South, false);
    EXPECT_FALSE(app.gamepad.heldButton.has_value());
}

TEST_F(GamepadTest, AOnTheTitleScreenClicksTheButtonUnderThePointer) {
    // The pointer on "Quit Game" (854 x 480: GUI scale 2).
    app.mousePosition = {2 * 260.0f, 2 * 200.0f};
    // Checks first that the point really lies on the button, so a changed layout fails here and
    // not as a puzzling result of the press.
    ASSERT_EQ(titleButtonAt(app.mousePosition[0], app.mousePosition[1], computeGuiScale(WindowSize{854, 480}, 0)),
              TitleButton::Quit);
    EXPECT_EQ(button(GamepadButton::South), EventResult::Quit);
}

TEST_F(GamepadTest, TheRightStickTurnsTheViewAtTheMouseRateForAFrameOrAStall) {
    enterPlay();
    setAxis(GamepadAxis::RightX, 32767);
    const float before = app.player->yaw;
    // 150 degrees a second over a sixtieth is 2.5. The stall counts as 0.1 s and turns by 15. Its
    // full half second would swing the view by 75.
    poll(kFrame60);
    EXPECT_NEAR(app.player->yaw - before, 2.5f, 1e-4) << "150 degrees a second at sensitivity 0.5";
    const float mid = app.player->yaw;
    poll(500'000'000);
    EXPECT_NEAR(app.player->yaw - mid, 15.0f, 1e-4) << "a half-second stall turns as a tenth of a second";
    EXPECT_EQ(app.player->pitch, 0);
}

TEST_F(GamepadTest, OnAScreenTheLeftStickMovesThePointerAndTheRightStickScrolls) {
    app.mousePosition = {100, 100};
    // The fixture starts outside play, where the left stick moves the pointer instead of the
    // player. The speed is 1.2 * 480 = 576 pixels a second, or 9.6 in this frame: 100 becomes
    // 109.6.
    setAxis(GamepadAxis::LeftY, 32767);
    poll();
    EXPECT_NEAR(app.mousePosition[1], 109.6f, 1e-3) << "1.2 window heights a second";
    EXPECT_EQ(app.mousePosition[0], 100);
    // A hundred more frames would add 960 pixels. The pointer stops at 479, the last row of a
    // window 480 high.
    for (int i = 0; i < 100; ++i) poll();
    EXPECT_EQ(app.mousePosition[1], 479) << "the pointer stays in the window";

    // A sixteenth of a second is half a step: the wheel steps at every second one.
    setAxis(GamepadAxis::LeftY, 0);
    setAxis(GamepadAxis::RightY, 32767);
    // The stick pulled down scrolls by negative amounts. What is left of a step is kept between
    // polls, while the scroll value is set anew by each one, so a poll without a step gives 0.
    const float expected[] = {-0.5f, 0, -0.5f, 0};
    for (const float scroll : expected) {
        poll(62'500'000);
        EXPECT_EQ(app.gamepad.stickScroll, scroll);
    }
    setAxis(GamepadAxis::RightY, 0);
    // Half steps show at every second poll, so two polls at rest are needed to see that none is
    // still coming.
    poll(62'500'000);
    poll(62'500'000);
    EXPECT_EQ(app.gamepad.stickScroll, 0);
}

TEST_F(GamepadTest, TheLeftStickHoldsMovementKeysOnlyWhileItsDirectionChanges) {
    enterPlay();
    // Pushing the stick forward gives negative values.
    setAxis(GamepadAxis::LeftY, -32768);
    poll();
    EXPECT_EQ(app.movementKeys.forward, 1);
    // Besides the key itself, the pad keeps a note that the stick is what holds it. The checks
    // below depend on that difference: the stick may let go only of what it pressed.
    EXPECT_TRUE(app.gamepad.stickForward);
    setAxis(GamepadAxis::LeftY, 0);
    poll();
    EXPECT_EQ(app.movementKeys.forward, 0);
    // A key held on the keyboard keeps walking while the stick rests.
    press('w');
    poll();
    EXPECT_EQ(app.movementKeys.forward, 1);
    // A screen opening lets go of what the stick held.
    setAxis(GamepadAxis::LeftX, 32767);
    poll();
    EXPECT_EQ(app.movementKeys.right, 1);
    // Set directly and without any event, so it is the next poll that has to notice the screen and
    // release the stick's key.
    app.overlays.paused = true;
    poll();
    EXPECT_EQ(app.movementKeys.right, 0);
    EXPECT_EQ(app.movementKeys.forward, 1) << "the keyboard's key is not the stick's";
}

TEST_F(GamepadTest, PlayButtonsJumpSneakStepTheHotbarAndTapTheBoundKeys) {
    enterPlay();
    button(GamepadButton::South);
    button(GamepadButton::East);
    EXPECT_EQ(app.movementKeys.jump, 1);
    EXPECT_EQ(app.movementKeys.sneak, 1);
    button(GamepadButton::South, false);
    button(GamepadButton::East, false);
    EXPECT_EQ(app.movementKeys.jump, 0);
    EXPECT_EQ(app.movementKeys.sneak, 0);

    // The hotbar has slots 0 to 8 and wraps at both ends: one step left of 0 is 8, and one step
    // right of 8 is 0.
    app.player->selectedSlot = 0;
    button(GamepadButton::LeftShoulder);
    EXPECT_EQ(app.player->selectedSlot, 8);
    button(GamepadButton::DpadRight);
    EXPECT_EQ(app.player->selectedSlot, 0);

    button(GamepadButton::Back);
    EXPECT_TRUE(app.overlays.thirdPerson) << "BACK taps F5";
    button(GamepadButton::DpadUp);
    EXPECT_TRUE(app.chatInput.open) << "up taps the chat key";
    // Closed by hand, as is the inventory below. An open screen would change what the next button
    // does.
    app.chatInput.open = 0;
    button(GamepadButton::North);
    EXPECT_TRUE(app.actions.inventoryOpen) << "Y taps the inventory key";
    app.actions.inventoryOpen = false;
    button(GamepadButton::Start);
    EXPECT_TRUE(app.overlays.paused) << "START taps Escape";
}

TEST_F(GamepadTest, BCancelsAKeyCaptureInsteadOfBindingEscape) {
    app.overlays.optionsOpen = app.overlays.controlsOpen = app.overlays.keyCaptureActive = true;
    app.keyCaptureIndex = 4;
    // The whole set of options is compared afterwards, so a binding changed under any action would
    // show.
    const Options before = app.options;
    button(GamepadButton::East);
    EXPECT_FALSE(app.overlays.keyCaptureActive);
    // The index was 4 before, so 0 shows that the cancelled capture was reset and not merely
    // hidden.
    EXPECT_EQ(app.keyCaptureIndex, 0);
    EXPECT_EQ(app.options, before);
    EXPECT_TRUE(app.overlays.controlsOpen);
    button(GamepadButton::East); // no capture now: Escape leaves the controls page
    EXPECT_FALSE(app.overlays.controlsOpen);
}

TEST_F(GamepadTest, RemovingThePadReleasesWhatItHeldAndTheSecondPadTakesOver) {
    app.overlays.achievementsDragging = true; // cleared by a left release
    button(GamepadButton::South);
    ASSERT_EQ(app.gamepad.heldButton, kMouseLeft);
    EXPECT_FALSE(pads.cursorShown);
    // The second pad is ignored while the first is open.
    EXPECT_EQ(padHandle(padEvent(EventTag::GamepadAdded, 9)), EventResult::Continue);
    EXPECT_FALSE(pads.pads[9].open);
    // The same button from a pad that is not in use must change nothing. If it counted, the held
    // button would now be the right one, as it is at the end of the test.
    button(GamepadButton::West, true, 9);
    EXPECT_EQ(app.gamepad.heldButton, kMouseLeft);

    // The scripted list still names pad 7, and names it first, when this event arrives. The pad
    // just removed must not be opened again, and 9 has to be chosen.
    padHandle(padEvent(EventTag::GamepadRemoved, 7));
    EXPECT_FALSE(app.gamepad.heldButton.has_value());
    EXPECT_FALSE(app.overlays.achievementsDragging) << "the left button was released";
    EXPECT_FALSE(pads.pads[7].open);
    EXPECT_TRUE(pads.cursorShown);
    EXPECT_FALSE(app.gamepad.pointer);
    EXPECT_TRUE(pads.pads[9].open) << "the next pad is opened at once";
    button(GamepadButton::West, true, 9);
    EXPECT_EQ(app.gamepad.heldButton, kMouseRight);
}

TEST_F(GamepadTest, TheRealMouseTakesThePointerBack) {
    // Any press on the pad makes it the owner of the pointer. Which button it is does not matter
    // here.
    button(GamepadButton::North);
    EXPECT_TRUE(app.gamepad.pointer);
    // The last two numbers are the movement since the previous event. Only they count, not the
    // position.
    noticePointerInput(app, motionEvent(10, 10, 0, 0));
    EXPECT_TRUE(app.gamepad.pointer) << "a motion without movement is no hand on the mouse";
    noticePointerInput(app, motionEvent(11, 10, 1, 0));
    EXPECT_FALSE(app.gamepad.pointer);
    EXPECT_TRUE(pads.cursorShown);
}

TEST_F(GamepadTest, ThePointerMarkerShowsOverWhatTakesThePointerOnly) {
    EXPECT_FALSE(gamepadPointerShown(app)) << "until the pad moves the pointer";
    // This press serves only to give the pointer to the pad, since the marker also needs that and
    // not just a fitting screen.
    button(GamepadButton::Guide);
    EXPECT_TRUE(gamepadPointerShown(app)) << "the title screen";
    app.menuState = MenuState::Loading;
    EXPECT_FALSE(gamepadPointerShown(app));
    enterPlay();
    EXPECT_FALSE(gamepadPointerShown(app)) << "in play the crosshair is the pointer";
    // Each flag is opened alone and closed again, so the marker can only be there because of that
    // one screen.
    for (bool* open : {&app.overlays.paused, &app.overlays.gameOver, &app.overlays.optionsOpen,
                       &app.actions.inventoryOpen, &app.actions.containers.craftingTableOpen}) {
        *open = true;
        EXPECT_TRUE(gamepadPointerShown(app));
        *open = false;
    }
}

} // namespace
} // namespace quarrow::test
