// The keyboard side of the event handler: which rule takes a key on which
// screen, the chat line's keys and pasting.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/app/client_files.h"
#include "client/input_fixture.h"
#include "core/blocks/tile_entity.h"

namespace quarrow::test {
namespace {

// The tests put an application record into a given screen by writing its fields, send it made-up
// key and text events through the fixture's helpers, and read the result back from the same record
// and from the recorder behind app.input. Nothing resets the state between presses, so within a
// test the order of the steps is part of what is checked; a new fixture is built for each test.
// The binding helper returns a reference into the options, so it serves both to find the key to
// press and to rebind it.
uint32_t& binding(AppState& app, KeyBinding b) { return app.options.keys[size_t(b)]; }

TEST_F(InputTest, AKeyWithoutACodeChangesNothingEvenWhileABindingIsCaptured) {
    app.overlays.optionsOpen = app.overlays.controlsOpen = app.overlays.keyCaptureActive = true;
    app.keyCaptureIndex = 3;
    // The whole options record is kept, so a write to a wrong binding shows up as well as one to
    // entry 3.
    const Options before = app.options;
    // A zero code makes keyEvent leave the key field at its default, so this is a key-down with no
    // key to store. The capture has to stay armed for the next real key.
    press(0);
    EXPECT_EQ(app.options, before);
    EXPECT_TRUE(app.overlays.keyCaptureActive);
    EXPECT_EQ(app.keyCaptureIndex, 3);
}

TEST_F(InputTest, TheCapturedKeyBecomesTheBindingEscapeIncludedAndIsSaved) {
    // The process id in the name keeps test programs running side by side out of each other's
    // folder; remove_all then clears what an earlier run with the same id may have left.
    const auto folder = std::filesystem::temp_directory_path() / ("quarrow-capture-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    auto base = createFolderPath(folder);
    ASSERT_TRUE(base.has_value());
    app.baseDir = std::move(*base);
    app.overlays.optionsOpen = app.overlays.controlsOpen = app.overlays.keyCaptureActive = true;
    // The capture index counts bindings in enum order: entry 3 is the one read back as
    // KeyBinding::Right below.
    app.keyCaptureIndex = 3;

    press(kKeyF2); // its first press keeps its meaning on every screen
    EXPECT_TRUE(app.overlays.screenshotRequested);
    EXPECT_TRUE(app.overlays.keyCaptureActive);
    press(kKeyEscape);
    EXPECT_EQ(binding(app, KeyBinding::Right), kKeyEscape);
    EXPECT_FALSE(app.overlays.keyCaptureActive);
    EXPECT_EQ(app.keyCaptureIndex, 0);
    EXPECT_TRUE(app.overlays.controlsOpen) << "the Escape was the binding, not the way out";
    // The file is read as soon as the key press returns, so the save must be complete by then and
    // not left for a later tick. The newline in the searched text stops a longer number that
    // starts with 27 from matching.
    std::stringstream file;
    file << std::ifstream(folder / "options.txt").rdbuf();
    EXPECT_NE(file.str().find("key_key.right:27\n"), std::string::npos) << file.str();

    press(kKeyEscape); // no capture now: back to the options page
    EXPECT_FALSE(app.overlays.controlsOpen);
    EXPECT_TRUE(app.overlays.optionsOpen);
    // The record gives up its base folder before that folder is deleted from disk.
    app.baseDir.reset();
    std::filesystem::remove_all(folder);
}

TEST_F(InputTest, HeldF5TogglesOnceHeldF3KeepsTogglingAndOnlyRepeatsReachTheBindings) {
    enterGame();
    // With F5 also bound to Forward, movementKeys.forward shows whether an event got past the F5
    // rule.
    binding(app, KeyBinding::Forward) = kKeyF5;
    press(kKeyF5);
    EXPECT_TRUE(app.overlays.thirdPerson);
    EXPECT_EQ(app.movementKeys.forward, 0) << "a first press toggles and goes no further";
    // Three is odd: had the repeats toggled too, thirdPerson would end up false. Forward is 1
    // after three repeats, so it marks a held key and does not count events.
    for (int i = 0; i < 3; ++i) press(kKeyF5, true);
    EXPECT_TRUE(app.overlays.thirdPerson);
    EXPECT_EQ(app.movementKeys.forward, 1) << "its repeats reach the binding";
    // One press and three repeats take the overlay on, off, on, off. An F3 that ignored repeats
    // would leave it on.
    press(kKeyF3);
    for (int i = 0; i < 3; ++i) press(kKeyF3, true);
    EXPECT_FALSE(app.overlays.debugOverlay) << "four toggles";
    // Two events here: if the repeat toggled as it does for F3, the HUD would be visible again.
    press(kKeyF1);
    press(kKeyF1, true);
    EXPECT_TRUE(app.overlays.hudHidden);
    handle(keyUp(kKeyF5));
    EXPECT_EQ(app.movementKeys.forward, 0);
}

TEST_F(InputTest, InventoryDropAndChatKeysDoNothingWhilePaused) {
    enterGame();
    // Slot 0 is the selected slot of a fresh record, so this is the stack the Drop key takes from,
    // one item at a time: 5 becomes 4.
    app.player->inventory[0] = ItemStack::of(1, 5);
    app.overlays.paused = true;
    for (KeyBinding b : {KeyBinding::Inventory, KeyBinding::Drop, KeyBinding::Chat}) press(binding(app, b));
    EXPECT_FALSE(app.actions.inventoryOpen);
    EXPECT_EQ(app.player->inventory[0].count, 5);
    EXPECT_FALSE(app.chatInput.open);

    app.overlays.paused = false;
    press(binding(app, KeyBinding::Drop));
    EXPECT_EQ(app.player->inventory[0].count, 4);
    press(binding(app, KeyBinding::Drop), true); // a repeat drops nothing
    EXPECT_EQ(app.player->inventory[0].count, 4);
    press(binding(app, KeyBinding::Inventory));
    EXPECT_TRUE(app.actions.inventoryOpen);
    // The last recorded mode is what counts: an open inventory frees the pointer, and closing it
    // captures the pointer again.
    EXPECT_EQ(input.relativeModes.back(), false);
    press(binding(app, KeyBinding::Chat));
    EXPECT_FALSE(app.chatInput.open) << "no chat over the inventory";
    press(kKeyEscape);
    EXPECT_FALSE(app.actions.inventoryOpen) << "Escape closes the container first";
    EXPECT_FALSE(app.overlays.paused);
    EXPECT_EQ(input.relativeModes.back(), true);
}

TEST_F(InputTest, EscapeInGameOpensThePauseScreenAfreshAndClosesItAsItIs) {
    enterGame();
    // Leftover non-zero values, so that the zeros after the press prove a reset rather than an
    // untouched default.
    app.pauseTicks = 7;
    app.pauseSavePasses = 2;
    press(kKeyEscape);
    EXPECT_TRUE(app.overlays.paused);
    EXPECT_EQ(app.pauseTicks, 0u);
    EXPECT_EQ(app.pauseSavePasses, 0u);
    EXPECT_TRUE(app.overlays.saving);
    EXPECT_EQ(input.relativeModes.back(), false);
    // Changed again while paused: closing must leave both fields alone, since only opening starts
    // them afresh.
    app.pauseTicks = 9;
    app.overlays.saving = false;
    press(kKeyEscape, true); // repeats count here
    EXPECT_FALSE(app.overlays.paused);
    EXPECT_EQ(app.pauseTicks, 9u);
    EXPECT_FALSE(app.overlays.saving);
    EXPECT_EQ(input.relativeModes.back(), true);
}

TEST_F(InputTest, MovementKeysAndDigits) {
    enterGame();
    // Were the search to stop at the first matching binding, the sum below would be 1 instead of
    // 2.
    binding(app, KeyBinding::Jump) = binding(app, KeyBinding::Forward); // one key, two actions
    press(binding(app, KeyBinding::Forward));
    EXPECT_EQ(app.movementKeys.forward + app.movementKeys.jump, 2);
    // Digits count from one and slots from zero, so '3' selects slot 2 and '9' slot 8.
    press('3');
    EXPECT_EQ(app.player->selectedSlot, 2);
    press('9');
    EXPECT_EQ(app.player->selectedSlot, 8);
    app.menuState = MenuState::Title; // releases reach the bindings on every screen
    handle(keyUp(binding(app, KeyBinding::Forward)));
    EXPECT_EQ(app.movementKeys.forward + app.movementKeys.jump, 0);
}

TEST_F(InputTest, ChatLineRecallOverThreeSentLines) {
    enterGame();
    // Each pass is a full round of open, type and send. The text input and mouse modes must swap
    // at both ends, and the sent lines build up the history that is recalled afterwards.
    for (const char* line : {"one", "two", "three"}) {
        press(binding(app, KeyBinding::Chat));
        ASSERT_TRUE(app.chatInput.open);
        EXPECT_TRUE(input.textInputOn);
        EXPECT_EQ(input.relativeModes.back(), false);
        type(line);
        press(kKeyEnter);
        EXPECT_FALSE(app.chatInput.open);
        EXPECT_FALSE(input.textInputOn);
        EXPECT_EQ(input.relativeModes.back(), true);
    }
    EXPECT_EQ(app.chat.lines[0].view(), "<Player> three") << "single player echoes the line";
    press(binding(app, KeyBinding::Chat));
    // The newest line comes first: Up gives "three", then "two". Down goes back to "three", and
    // one more Down moves past the newest line to an empty one.
    press(kKeyUp);
    press(kKeyUp);
    EXPECT_EQ(app.chatInput.text(), "two");
    press(kKeyDown);
    EXPECT_EQ(app.chatInput.text(), "three");
    press(kKeyDown);
    EXPECT_EQ(app.chatInput.text(), "");
    press('e'); // the inventory key is text while the line is open
    EXPECT_FALSE(app.actions.inventoryOpen);
    press(kKeyEscape);
    EXPECT_FALSE(app.chatInput.open);
    EXPECT_FALSE(app.overlays.paused);
}

TEST_F(InputTest, LeftCtrlBackspaceTakesAWholeWordRightCtrlOneByte) {
    enterGame();
    press(binding(app, KeyBinding::Chat));
    // The doubled spaces show where the deletion stops: the two trailing spaces and "two" go,
    // while both spaces before the word stay. The right Ctrl then removes just one of those.
    type("one  two  ");
    press(kKeyBackspace, false, kLeftCtrl);
    EXPECT_EQ(app.chatInput.text(), "one  ");
    press(kKeyBackspace, false, kRightCtrl);
    EXPECT_EQ(app.chatInput.text(), "one ");
}

TEST_F(InputTest, CtrlVPastesOnlyWhereTextIsTyped) {
    input.clipboard = "pasted";
    press(kKeyV, false, kLeftCtrl);
    // The read count is checked rather than the text: without a field the clipboard is not even
    // asked for.
    EXPECT_EQ(input.clipboardReads, 0) << "the title screen has no text field";

    enterGame();
    press(binding(app, KeyBinding::Chat));
    // Ninety bytes leave room for ten in a line of one hundred. The limit goes to the clipboard
    // call itself, and the six bytes of "pasted" fit within it.
    type(std::string(90, 'x'));
    press(kKeyV, false, kRightCtrl);
    EXPECT_EQ(input.lastClipboardLimit, 10u) << "no more is copied than the line has room for";
    EXPECT_EQ(app.chatInput.text(), std::string(90, 'x') + "pasted");
}

TEST_F(InputTest, APasteOf40BytesIntoTheAddressFieldByItsMode) {
    app.menuState = MenuState::Multiplayer;
    input.clipboard = std::string(40, '1');
    // Long mode comes first on purpose for the check after the loop: the field is then left in the
    // short mode with 32 bytes, which Backspace takes to 31. In long mode all 40 bytes fit.
    for (bool longMode : {true, false}) {
        app.serverAddress = {};
        app.serverAddress.longMode = longMode;
        press(kKeyV, false, kLeftCtrl);
        EXPECT_EQ(app.serverAddress.length, longMode ? 40u : 32u);
    }
    press(kKeyBackspace);
    EXPECT_EQ(app.serverAddress.length, 31u);
}

TEST_F(InputTest, TheSignEditorKeepsEveryKeyAndWrapsItsLines) {
    enterGame();
    const BlockPos pos{1, 64, 2};
    SignTile& sign = signAt(app.world, pos);
    sign.lineLengths[3] = 4;
    app.actions.signEditor = SignEditor{pos, 0, 0};
    struct Step {
        uint32_t key;
        int32_t line;
    };
    const Step steps[] = {{kKeyUp, 3},    {kKeyDown, 0},        {kKeyUp, 3}, {kKeyEscape, 3},
                          {kKeyEnter, 0}, {kKeyKeypadEnter, 1}, {kKeyUp, 0}, {kKeyUp, 3}};
    for (const Step& s : steps) {
        press(s.key);
        EXPECT_EQ(app.actions.signEditor->line, s.line) << s.key;
    }
    press(kKeyBackspace);
    EXPECT_EQ(sign.lineLengths[3], 3);
    press(kKeyEscape);
    press(binding(app, KeyBinding::Inventory));
    EXPECT_TRUE(app.actions.signEditor.has_value()) << "only Done closes the editor";
    EXPECT_FALSE(app.overlays.paused);
}

TEST_F(InputTest, CreateWorldBackspaceAndTab) {
    app.menuState = MenuState::CreateWorld;
    CreateWorldForm& form = app.createWorld;
    form.name.focused = true;
    // The colon is dropped as it is typed, so it is missing from the field itself and not just
    // from the preview.
    type("My:World");
    EXPECT_EQ(form.name.view(), "MyWorld");
    EXPECT_EQ(form.previewView(), "MyWorld");
    press(kKeyTab);
    EXPECT_FALSE(form.name.focused);
    EXPECT_TRUE(form.seed.focused);
    // Typed text and Backspace go to the focused field alone, which is why the name is checked
    // again after the seed has changed.
    type("42");
    press(kKeyBackspace);
    EXPECT_EQ(form.seed.view(), "4");
    EXPECT_EQ(form.name.view(), "MyWorld");
    press(kKeyTab);
    EXPECT_TRUE(form.name.focused);
    EXPECT_FALSE(form.seed.focused);
    form.renaming = true;
    press(kKeyTab);
    EXPECT_FALSE(form.name.focused || form.seed.focused) << "renaming has no seed field";
    // With neither field focused, Backspace changes no field but still makes the preview.
    form.previewLength = 0;
    press(kKeyBackspace);
    EXPECT_EQ(form.name.view(), "MyWorld");
    EXPECT_EQ(form.previewView(), "MyWorld");
}

TEST_F(InputTest, MenuEscapes) {
    app.menuState = MenuState::SelectWorld;
    press(kKeyEscape);
    EXPECT_EQ(app.menuState, MenuState::Title);
    app.menuState = MenuState::DeleteWorld;
    press(kKeyEscape);
    EXPECT_EQ(app.menuState, MenuState::SelectWorld);
    app.menuState = MenuState::Multiplayer;
    // Setting menuState by hand does not start text input, so the flag is raised here to show that
    // leaving the screen stops it.
    input.textInputOn = true;
    press(kKeyEscape);
    EXPECT_EQ(app.menuState, MenuState::Title);
    EXPECT_FALSE(input.textInputOn);
}

TEST_F(InputTest, TheOptionPagesCloseWithEscapeInTheirOrder) {
    enterGame();
    app.overlays.paused = true;
    app.overlays.optionsOpen = app.overlays.videoSettingsOpen = true;
    // A drag still under way must not outlive the options page, or later mouse motion would find
    // it active.
    app.sliderDragging = true;
    press(binding(app, KeyBinding::Inventory));
    EXPECT_FALSE(app.actions.inventoryOpen);
    press(kKeyEscape);
    EXPECT_FALSE(app.overlays.videoSettingsOpen);
    EXPECT_TRUE(app.overlays.optionsOpen);
    press(kKeyEscape);
    EXPECT_FALSE(app.overlays.optionsOpen);
    EXPECT_FALSE(app.sliderDragging);
    EXPECT_TRUE(app.overlays.paused) << "back to the pause screen under it";

    // The game is still paused from the steps above, so this one key press has to clear two flags.
    app.overlays.achievementsOpen = true;
    press(binding(app, KeyBinding::Inventory));
    EXPECT_FALSE(app.overlays.achievementsOpen);
    EXPECT_FALSE(app.overlays.paused) << "opened from the pause screen, it returns to the game";
}

TEST_F(InputTest, QuitEventsEndTheProgramAndAMissingCaptureIsAnError) {
    EXPECT_EQ(handle({.tag = EventTag::Quit, .timestampNs = 0, .data = {}}), EventResult::Quit);
    EXPECT_EQ(handle({.tag = EventTag::Terminating, .timestampNs = 0, .data = {}}), EventResult::Quit);
    EXPECT_EQ(handle({.tag = EventTag::Unknown, .timestampNs = 0, .data = {}}), EventResult::Continue);
    enterGame();
    input.refuseRelativeMode = true;
    // Called directly because the fixture's handle would fail the test on an error. Pausing frees
    // the pointer, the recorder refuses that, and the refusal comes back as SdlError.
    auto r = handleAppEvent(app, keyDown(kKeyEscape));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), Error::SdlError);
    EXPECT_TRUE(app.overlays.paused) << "what changed before the failing call stays changed";
}

} // namespace
} // namespace quarrow::test
