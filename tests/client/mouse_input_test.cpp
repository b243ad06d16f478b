// The mouse side of the event handler and its arithmetic: turning the view,
// the option sliders, the hotbar wheel, list scrolling, and which press
// reaches what. Without a window the scale is the one of 854 x 480: 2.
#include "client/app/mouse_input.h"

#include "client/app/text_input.h"
#include "client/input_fixture.h"
#include "core/blocks/tile_entity.h"

namespace quarrow::test {
namespace {

TEST(MouseLook, TheSensitivityCurve) {
    // The values fit 8 x (0.6 s + 0.2) cubed: 8 x 0.125 = 1 in the middle, 8 x 0.008 = 0.064 at 0
    // and 8 x 0.512 = 4.096 at 1.
    const struct { float sensitivity, k; } cases[] = {{0.5f, 1.0f}, {0.0f, 0.064f}, {1.0f, 4.096f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(mouseLookFactor(c.sensitivity), c.k) << c.sensitivity;
}

TEST_F(InputTest, MotionTurnsThePlayerAtOnceAndThePitchStopsAtStraightUpAndDown) {
    enterGame();
    // Ten counts turn the view 1.5 degrees here, 0.15 a count, and the same event also stores the
    // pointer's position.
    handle(motionEvent(100, 50, 10, 0));
    EXPECT_FLOAT_EQ(app.player->yaw, 1.5f);
    EXPECT_EQ(app.mousePosition, (std::array<float, 2>{100, 50}));
    app.options.invertYMouse = true;
    handle(motionEvent(0, 0, 0, 10));
    EXPECT_FLOAT_EQ(app.player->pitch, -1.5f);
    // 1500 degrees up is held at -90, and the 3000 down that follow are held at 90.
    handle(motionEvent(0, 0, 0, 10000));
    EXPECT_EQ(app.player->pitch, -90.0f);
    app.options.invertYMouse = false;
    handle(motionEvent(0, 0, 0, 20000));
    EXPECT_EQ(app.player->pitch, 90.0f);
    // 300 turns of 1.5 add 450 to the 1.5 already there; the tolerance takes up float rounding.
    for (int i = 0; i < 300; ++i) handle(motionEvent(0, 0, 10, 0));
    EXPECT_NEAR(app.player->yaw, 451.5f, 0.01f) << "no wrap";

    // With the free camera on, motion turns that camera and leaves the player's view alone.
    // Paused, it turns neither, but the position must still follow, as presses on a screen are
    // placed by it.
    app.actions.freeCamera.on = true;
    handle(motionEvent(0, 0, 10, 0));
    EXPECT_FLOAT_EQ(app.actions.freeCamera.yaw, 1.5f);
    EXPECT_NEAR(app.player->yaw, 451.5f, 0.01f);

    app.overlays.paused = true;
    handle(motionEvent(7, 8, 10, 10));
    EXPECT_FLOAT_EQ(app.actions.freeCamera.yaw, 1.5f) << "no turn off play";
    EXPECT_EQ(app.mousePosition, (std::array<float, 2>{7, 8}));
}

TEST_F(InputTest, TheWheelMovesTheHotbarOneSlotAndWraps) {
    enterGame();
    // Only the wheel's sign counts: 3 moves one slot just as 1 does, and -0.25 is a whole step
    // too. Up goes to the lower slot, and 0 wraps to 8.
    const struct {
        uint8_t from;
        float wheel;
        uint8_t to;
    } cases[] = {{0, 3, 8}, {8, -3, 0}, {4, 1, 3}, {4, -0.25f, 5}, {4, 0, 4}};
    for (const auto& c : cases) {
        app.player->selectedSlot = c.from;
        handle(wheelEvent(c.wheel));
        EXPECT_EQ(app.player->selectedSlot, c.to) << int(c.from) << " " << c.wheel;
    }
    app.chatInput.open = 1;
    handle(wheelEvent(1));
    EXPECT_EQ(app.player->selectedSlot, 4) << "only while the player is in control";
}

TEST(ListScrolling, DragWheelAndClampOfTheLists) {
    // Ten worlds at H 240: track 144, content 360, limit 220.
    const ListScroll worlds = scrolledListGeometry(ScrolledList::Worlds, 10, 240);
    // The view is 4 less than the track, so the limit is 360 - 140 = 220. The thumb is 144 x 144 /
    // 360 = 57.6, which leaves it 86.4 to travel, and one unit of drag scrolls 220 / 86.4 = 2.546.
    EXPECT_FLOAT_EQ(listScrollLimit(worlds), 220);
    EXPECT_FLOAT_EQ(scrollThumbHeight(worlds), 57.6f);
    EXPECT_NEAR(dragListScroll(worlds, 0, 1), 2.546f, 0.001f);
    EXPECT_FLOAT_EQ(dragListScroll(worlds, 200, 100), 220);
    EXPECT_FLOAT_EQ(dragListScroll(worlds, 10, -100), 0);
    EXPECT_FLOAT_EQ(clampListScroll(worlds, 500), 220);
    EXPECT_FLOAT_EQ(clampListScroll(worlds, -5), 0);
    // Two worlds never fill the view: the list sits centred whatever the wheel did.
    const ListScroll two = scrolledListGeometry(ScrolledList::Worlds, 2, 240);
    // Content of 72 is 68 short of the 140 in view; half of that, -34, centres it, and the old
    // scroll of 17 is dropped.
    for (float wheel : {-5.0f, 0.0f, 3.0f}) EXPECT_FLOAT_EQ(wheelListScroll(two, 17, wheel, 36), -34);
    EXPECT_FLOAT_EQ(dragListScroll(two, 5, 10), 5) << "no bar, no drag";
    // The statistics' General tab: 23 rows of 10, limit 90.
    const ListScroll general = scrolledListGeometry(ScrolledList::StatsGeneral, 23, 240);
    const float step = wheelStep(ScrolledList::StatsGeneral);
    // Wheel down is negative and scrolls on by 6; wheel up from 0 is stopped by the clamp.
    EXPECT_FLOAT_EQ(wheelListScroll(general, 0, -1, step), 6);
    EXPECT_FLOAT_EQ(wheelListScroll(general, 0, 1, step), 0);
    EXPECT_FLOAT_EQ(listScrollLimit(scrolledListGeometry(ScrolledList::StatsBlocks, 10, 240)), 80);
    EXPECT_FLOAT_EQ(listScrollLimit(scrolledListGeometry(ScrolledList::TexturePacks, 10, 240)), 207);
}

TEST_F(InputTest, ASliderFollowsThePointerAndIsSavedOnRelease) {
    app.overlays.optionsOpen = true;
    app.sliderDragging = true;
    app.sliderIndex = 0;
    handle(motionEvent(266, 100)); // 133 units: 71 of the 142 past the music slider's start at 58 + 4
    EXPECT_FLOAT_EQ(app.options.music, 0.5f);
    handle(motionEvent(0, 100));
    EXPECT_FLOAT_EQ(app.options.music, 0.0f);
    app.sliderIndex = 2;
    // This is 20 units past the slider's end, so the value is held at 1.
    handle(motionEvent(2 * (218 + 4 + 142) + 40, 100));
    EXPECT_FLOAT_EQ(app.options.mouseSensitivity, 1.0f) << "the right column starts at 218";
    EXPECT_FLOAT_EQ(sliderValueAt(1, 2 * (218 + 4 + 71), computeGuiScale(std::nullopt, 0)), 0.5f);
    handle(buttonEvent(EventTag::MouseButtonUp, kMouseLeft));
    EXPECT_FALSE(app.sliderDragging);
    EXPECT_EQ(app.sliderIndex, 0);
    // The index is back at 0, the music slider, and this position gave 0.5 before, so it is the
    // ended drag that keeps music at 0.
    handle(motionEvent(266, 100));
    EXPECT_FLOAT_EQ(app.options.music, 0.0f) << "released: the pointer moves nothing";
}

TEST_F(InputTest, ALeftPressInGameAttacksAndTheReleaseEndsIt) {
    enterGame();
    app.world.tickCount = 77;
    handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
    EXPECT_TRUE(app.attackHeld);
    EXPECT_EQ(app.attackRepeatTick, 77u);
    EXPECT_GT(app.actions.clickCooldown, 0) << "a click on air cools down";
    handle(buttonEvent(EventTag::MouseButtonUp, kMouseLeft));
    EXPECT_FALSE(app.attackHeld);
    EXPECT_EQ(app.actions.clickCooldown, 0);

    // Over a screen a press never reaches the world.
    for (bool* flag : {&app.overlays.paused, &app.overlays.gameOver, &app.actions.inventoryOpen}) {
        *flag = true;
        // Each flag is raised alone and lowered again, so each of the three has to block the press
        // by itself.
        handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
        EXPECT_FALSE(app.attackHeld);
        *flag = false;
    }
}

TEST_F(InputTest, RightPressesOutsideThePlayDoNothing) {
    app.menuState = MenuState::Loading;
    app.player->inventory[0] = ItemStack::of(332, 16); // snowballs would fly
    handle(buttonEvent(EventTag::MouseButtonDown, kMouseRight));
    EXPECT_EQ(app.player->inventory[0].count, 16);
    enterGame();
    app.overlays.paused = true;
    handle(buttonEvent(EventTag::MouseButtonDown, kMouseRight));
    EXPECT_EQ(app.player->inventory[0].count, 16);
    app.overlays.paused = false;
    // This is the control for the two checks above: the same press on the same stack now uses one,
    // so the unchanged 16 came from the state and not from an item that does nothing.
    handle(buttonEvent(EventTag::MouseButtonDown, kMouseRight));
    EXPECT_EQ(app.player->inventory[0].count, 15) << "in play the held item is used";
}

TEST_F(InputTest, TheSignEditorClosesOnlyThroughItsDoneButton) {
    enterGame();
    const BlockPos pos{0, 70, 0};
    signAt(app.world, pos);
    app.actions.signEditor = SignEditor{pos, 2, 0};
    input.textInputOn = true;
    // At scale 2 "Done" spans units 113 to 313 across and 180 to 200 down.
    const struct {
        float x, y;
        bool hit;
    } points[] = {{226, 360, true},  {625, 399, true},  {626, 370, false},
                  {300, 400, false}, {225, 370, false}, {400, 359, false}};
    // The far edges are outside: pixel 625 is unit 312.5 and hits, 626 is 313 and misses. On the
    // near side 225 is 112.5, just short of 113.
    for (const auto& p : points) {
        EXPECT_EQ(signDoneButtonHit(p.x, p.y, computeGuiScale(std::nullopt, 0)), p.hit) << p.x << "," << p.y;
    }
    handle(motionEvent(100, 100));
    // buttonEvent is given no position, so a press acts where the last motion left the pointer.
    // This one misses the button: the editor stays open, and the press does not fall through to an
    // attack.
    handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
    EXPECT_TRUE(app.actions.signEditor.has_value());
    EXPECT_FALSE(app.attackHeld);
    handle(motionEvent(300, 380));
    handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
    EXPECT_FALSE(app.actions.signEditor.has_value());
    // Closing also hands the input back to play: text input stops, and the last request for
    // relative mouse mode turns it on.
    EXPECT_FALSE(input.textInputOn);
    EXPECT_EQ(input.relativeModes.back(), true);
}

TEST_F(InputTest, TheTitleQuitButtonEndsTheProgramAndMultiplayerOpensTheAddressScreen) {
    // Scale 2: the buttons' column starts at unit 113, the rows at 108;
    // "Multiplayer" is the second ("Singleplayer" opens the world list).
    handle(motionEvent(2 * 113, 2 * 132));
    // Unit 132 is 108 + 24, the top of the second row, so the pointer is on the button's very
    // corner, which counts as a hit.
    EXPECT_EQ(handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft)), EventResult::Continue);
    EXPECT_EQ(app.menuState, MenuState::Multiplayer);
    EXPECT_TRUE(input.textInputOn);
    EXPECT_FALSE(app.overlays.optionsOpen);
    press(kKeyEscape);
    EXPECT_EQ(app.menuState, MenuState::Title);
    handle(motionEvent(2 * 215, 2 * 192));
    // Both presses are at the same spot; the middle button leaves the program running, so it takes
    // the left one to quit.
    EXPECT_EQ(handle(buttonEvent(EventTag::MouseButtonDown, kMouseMiddle)), EventResult::Continue);
    EXPECT_EQ(handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft)), EventResult::Quit);
}

} // namespace
} // namespace quarrow::test
