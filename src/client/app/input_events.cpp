// The keyboard side of the handler and the shared operations. The key rules
// run in a fixed order: the keys that work on every screen, then the open
// option pages, then the menu screen, the sign editor, the chat line and
// last the game itself.
#include "client/app/input_events.h"

#include "client/app/app_state.h"
#include "client/app/frame.h"
#include "client/app/mouse_input.h"
#include "client/app/server_join.h"
#include "client/app/server_windows.h"
#include "client/app/statistics_menus.h"
#include "client/app/text_input.h"
#include "client/app/texture_pack_menu.h"
#include "client/app/world_menus.h"
#include "core/player/chat_commands.h"
#include "core/player/container_keys.h"
#include "core/player/player_drops.h"

namespace quarrow {

namespace {

// A used key and an ignored one give this same result, so the caller can't tell from it whether an
// event did anything.
constexpr Result<EventResult> kContinue{EventResult::Continue};

bool isEnter(uint32_t key) { return key == kKeyEnter || key == kKeyKeypadEnter; }
uint32_t bound(const AppState& app, KeyBinding b) { return app.options.keys[size_t(b)]; }

// A core screen operation that updates the capture through its hooks.
template <typename Op> Result<void> withScreenHooks(AppState& app, Op&& op) {
    // The hooks report into this local while op runs. An error of op itself returns first through
    // TRY; otherwise the caller gets what the hooks left here.
    Result<void> capture = kOk;
    PlayerActions actions = playerActions(app);
    TRY(op(actions, screenHooksFor(app, capture)));
    return capture;
}

// A key of the controls page: while it waits for a key, any key at all
// becomes the binding.
void controlsKey(AppState& app, uint32_t key) {
    // The waiting state is tested before Escape, so Escape too can become a binding instead of
    // closing the page. A key that another binding already has is accepted as well.
    if (app.overlays.keyCaptureActive) {
        QUARROW_CHECK(app.keyCaptureIndex < kKeyBindingCount, "the controls page waits for one of the ten bindings");
        app.options.keys[app.keyCaptureIndex] = key;
        saveOptions(app);
        app.keyCaptureIndex = 0;
        app.overlays.keyCaptureActive = false;
    } else if (key == kKeyEscape) {
        app.overlays.controlsOpen = false;
    }
}

Result<void> createWorldKey(AppState& app, uint32_t key) {
    CreateWorldForm& form = app.createWorld;
    // Enter and Escape end the form and return at once; the keys after them edit it and stay on
    // the screen.
    if (isEnter(key)) return confirmCreateWorld(app);
    if (key == kKeyEscape) return cancelCreateWorld(app);
    if (key == kKeyBackspace) {
        // Deleting just shortens the length, and the test against 0 keeps an empty field from
        // going below it. The folder preview is then worked out again, whichever field had the
        // focus.
        if (form.name.focused && form.name.length > 0) --form.name.length;
        if (form.seed.focused && form.seed.length > 0) --form.seed.length;
        updateFolderPreview(form);
    } else if (key == kKeyTab) {
        // The old focus is read before it is overwritten. From the name, Tab gives name off and
        // seed on; the next Tab gives name on and seed off. While renaming, the seed is kept out
        // of the focus.
        const bool nameHad = form.name.focused;
        form.name.focused = !nameHad;
        form.seed.focused = nameHad && !form.renaming;
    }
    return kOk;
}

Result<void> leaveMultiplayerScreen(AppState& app) {
    app.input->stopTextInput(app.window);
    // The state changes before the capture is updated, because updateMouseCapture asks mayPlay,
    // which reads menuState.
    app.menuState = MenuState::Title;
    return updateMouseCapture(app);
}

// The menu screens' own keys; nullopt where the screen leaves the key to the rules after it.
std::optional<Result<EventResult>> menuKey(AppState& app, uint32_t key) {
    switch (app.menuState) {
    case MenuState::Title:
    case MenuState::Loading:
    // On the title and loading screens the key goes back to keyPress, where the test for InGame
    // drops it unless a sign editor is open.
    case MenuState::InGame: return std::nullopt;
    case MenuState::SelectWorld:
        if (key == kKeyEscape) app.menuState = MenuState::Title;
        return kContinue;
    case MenuState::CreateWorld: TRY(createWorldKey(app, key)); return kContinue;
    case MenuState::Multiplayer:
        if (key == kKeyBackspace && app.serverAddress.length > 0) --app.serverAddress.length;
        // An error leaves inside a filled optional, so keyPress returns it and does not try the
        // later rules.
        if (key == kKeyEscape) TRY(leaveMultiplayerScreen(app));
        if (isEnter(key)) TRY(joinServer(app));
        return kContinue;
    case MenuState::TexturePacks:
        if (key == kKeyEscape) TRY(leaveTexturePackScreen(app));
        return kContinue;
    case MenuState::DeleteWorld:
        if (key == kKeyEscape) app.menuState = MenuState::SelectWorld;
        return kContinue;
    }
    return kContinue;
}

// The sign editor keeps every key; only its "Done" button closes it.
void signEditorKey(AppState& app, uint32_t key) {
    // The dereference relies on keyPress, which calls this only while the editor is set.
    SignEditor& editor = *app.actions.signEditor;
    if (key == kKeyUp) {
        editor.line = (editor.line + 3) % kSignLines;
    } else if (key == kKeyDown || isEnter(key)) {
        editor.line = (editor.line + 1) % kSignLines;
    } else if (key == kKeyBackspace) {
        // The sign is looked up again for each Backspace, and a null result drops the key, so no
        // pointer to a tile is kept between events.
        SignTile* sign = findEditedSign(app);
        if (sign != nullptr && sign->lineLengths[size_t(editor.line)] > 0) --sign->lineLengths[size_t(editor.line)];
    }
}

Result<void> chatKey(AppState& app, const KeyboardEvent& e, uint32_t key) {
    ChatInput& chat = app.chatInput;
    // Escape and Enter return at once because both finish the line; the keys below work on a line
    // that stays open.
    if (key == kKeyEscape) return closeChat(app);
    if (isEnter(key)) return submitChat(app);
    // Only the left Ctrl takes whole words.
    if (key == kKeyBackspace) moveCursorLeft(chat, e.modifiers.leftCtrl ? Word::Whole : Word::Byte);
    if (key == kKeyUp) recallOlderChatLine(chat);
    if (key == kKeyDown) recallNewerChatLine(chat);
    return kOk;
}

// The game's keys, the chat line closed. F1, F3 and F5 toggle before the
// bindings see them; their auto-repeats (but F3's) reach the bindings.
Result<void> gameKey(AppState& app, const KeyboardEvent& e, uint32_t key) {
    OverlayFlags& o = app.overlays;
    if (key == kKeyEscape) {
        // An open container takes Escape first, so one press closes it and pausing needs another.
        if (containerOverlayOpen(app)) return withScreenHooks(app, closeContainerScreen);
        return togglePause(app);
    }
    if (key == kKeyF1 && !e.repeat) {
        o.hudHidden = !o.hudHidden;
        return kOk;
    }
    if (key == kKeyF3) {
        o.debugOverlay = !o.debugOverlay;
        return kOk;
    }
    if (key == kKeyF5 && !e.repeat) {
        o.thirdPerson = !o.thirdPerson;
        return kOk;
    }
    // The test is for the pause alone, not mayPlay, so the key reaches openInventoryScreen with a
    // container already open too.
    if (key == bound(app, KeyBinding::Inventory) && !o.paused) return withScreenHooks(app, openInventoryScreen);
    // Drop and Chat act once per press. When a repeat or mayPlay rules them out, the key goes on
    // to the movement bindings and the digits below.
    if (key == bound(app, KeyBinding::Drop) && !e.repeat && mayPlay(app))
        return dropSelectedItem(app.world, *app.player);
    if (key == bound(app, KeyBinding::Chat) && !e.repeat && mayPlay(app)) return openChat(app);
    // Presses are recorded even while a container is open. playerTakesInput keeps them from moving
    // the player meanwhile, and a key still held works as soon as the container closes.
    setMovementKeys(app, key, true);
    // Slots count from 0, so the first digit key selects slot 0 and the key one above it slot 1.
    if (key >= kKeyDigit1 && key <= kKeyDigit9) app.player->selectedSlot = uint8_t(key - kKeyDigit1);
    return kOk;
}

Result<EventResult> keyPress(AppState& app, const KeyboardEvent& e) {
    // An event without a key ends here, so the rules below can rely on a value.
    if (!e.key) return kContinue;
    const uint32_t key = *e.key;
    OverlayFlags& o = app.overlays;
    // Repeats are left out so that holding the key does not flip the mode back and forth; they go
    // on to the rules below.
    if (key == kKeyF11 && !e.repeat) {
        app.options.fullscreen = !app.options.fullscreen;
        applyFullscreen(app.window, app.options);
        saveOptions(app);
        return kContinue;
    }
    if (key == kKeyF2 && !e.repeat) {
        o.screenshotRequested = true;
        return kContinue;
    }
    // Pasting is taken before the screens see the key, but only where text can be typed. Elsewhere
    // V with Ctrl stays an ordinary key that may be bound.
    const bool textScreen = app.actions.signEditor || app.menuState == MenuState::CreateWorld ||
                            app.menuState == MenuState::Multiplayer || app.chatInput.open;
    if (key == kKeyV && (e.modifiers.leftCtrl || e.modifiers.rightCtrl) && textScreen) {
        pasteClipboard(app);
        return kContinue;
    }
    // The controls and video pages come before optionsOpen, so Escape closes just the upper page
    // and an options page under it takes the next Escape.
    if (o.controlsOpen) {
        controlsKey(app, key);
        return kContinue;
    }
    if (o.videoSettingsOpen) {
        if (key == kKeyEscape) o.videoSettingsOpen = false;
        return kContinue;
    }
    if (o.optionsOpen) {
        if (key == kKeyEscape) TRY(closeOptionsScreen(app));
        return kContinue;
    }
    if (o.statisticsOpen) {
        if (key == kKeyEscape) {
            closeStatisticsScreen(app);
            // togglePause flips the flag and does not set it, so if the pause was off while this
            // page was open, leaving the page brings the pause screen back.
            TRY(togglePause(app));
        }
        return kContinue;
    }
    if (o.achievementsOpen) {
        // The inventory key closes this page like Escape; other keys are swallowed.
        if (key == kKeyEscape || key == bound(app, KeyBinding::Inventory)) {
            o.achievementsOpen = false;
            TRY(togglePause(app));
        }
        return kContinue;
    }
    // This stands after the option pages, so a page opened over a menu screen gets the keys before
    // that menu does.
    if (auto r = menuKey(app, key)) return *r;
    if (app.actions.signEditor) {
        signEditorKey(app, key);
        return kContinue;
    }
    // After a game over the keys stop here, so neither the pause nor the chat can be opened from
    // the keyboard.
    if (app.menuState != MenuState::InGame || o.gameOver) return kContinue;
    TRY(app.chatInput.open ? chatKey(app, e, key) : gameKey(app, e, key));
    return kContinue;
}

} // namespace

Result<EventResult> handleAppEvent(AppState& app, const AppEvent& event) {
    switch (event.tag) {
    case EventTag::Quit:
    case EventTag::Terminating: return EventResult::Quit;
    case EventTag::KeyDown:
        if (const auto* key = std::get_if<KeyboardEvent>(&event.data)) {
            // Shift is refreshed before keyPress, so it is right even when a screen swallows the
            // key. Either side counts, so letting go of one Shift need not clear it.
            app.shiftHeld = key->modifiers.leftShift || key->modifiers.rightShift;
            return keyPress(app, *key);
        }
        return kContinue;
    case EventTag::KeyUp:
        // Releases reach the bindings on every screen, so no key stays held.
        if (const auto* key = std::get_if<KeyboardEvent>(&event.data)) {
            app.shiftHeld = key->modifiers.leftShift || key->modifiers.rightShift;
            setMovementKeys(app, key->key, false);
        }
        return kContinue;
    case EventTag::TextInput:
        if (const auto* text = std::get_if<TextInputEvent>(&event.data)) routeTextInput(app, text->text);
        return kContinue;
    case EventTag::MouseMotion:
    case EventTag::MouseButtonDown:
    case EventTag::MouseButtonUp:
    case EventTag::MouseWheel: return handleMouseEvent(app, event);
    // The gamepad mapping takes its own pad's events before they get here.
    case EventTag::GamepadButtonDown:
    case EventTag::GamepadButtonUp:
    case EventTag::GamepadAdded:
    case EventTag::GamepadRemoved:
    case EventTag::FingerDown:
    case EventTag::Unknown: return kContinue;
    }
    // The switch has no default, so a compiler can warn about a tag added to the enum later; this
    // return covers a value outside the list.
    return kContinue;
}

bool containerOverlayOpen(const AppState& app) {
    const ClientActionState& c = app.actions;
    const ContainerSession& s = c.containers;
    // Any one of these is enough. The minecart is kept as an id, with 0 for none, where the
    // furnace, chest and dispenser are tested as set or not.
    return c.inventoryOpen || s.craftingTableOpen || s.openFurnace || s.openChest || s.openDispenser ||
           s.openMinecartId != 0;
}

bool mayPlay(const AppState& app) {
    const OverlayFlags& o = app.overlays;
    // The mouse capture and the Drop and Chat keys all hang on this test, so a new screen that
    // must free the mouse belongs here. playerTakesInput is a separate, looser test for movement.
    return app.menuState == MenuState::InGame && !containerOverlayOpen(app) && !app.actions.signEditor && !o.paused &&
           !o.gameOver && !o.optionsOpen && !app.chatInput.open;
}

Result<void> updateMouseCapture(AppState& app) {
    // The mode is derived afresh from the flags, so callers change their flags first; a second
    // call just asks for the same mode again.
    if (!app.input->setRelativeMouseMode(app.window, mayPlay(app))) return std::unexpected(Error::SdlError);
    return kOk;
}

void setMovementKeys(AppState& app, std::optional<uint32_t> key, bool down) {
    if (!key) return;
    HeldMovementKeys& k = app.movementKeys;
    const auto set = [&](KeyBinding b, uint8_t& state) {
        // A binding that differs from the key keeps its state, and a match does not end the
        // search, so further bindings on that key are still set.
        if (bound(app, b) == *key) state = down ? 1 : 0;
    };
    set(KeyBinding::Forward, k.forward);
    set(KeyBinding::Back, k.back);
    set(KeyBinding::Left, k.left);
    set(KeyBinding::Right, k.right);
    set(KeyBinding::Jump, k.jump);
    set(KeyBinding::Sneak, k.sneak);
}

Result<void> togglePause(AppState& app) {
    OverlayFlags& o = app.overlays;
    o.paused = !o.paused;
    if (o.paused) {
        // Opening clears the counters and asks for a save; closing leaves all three as they are.
        app.pauseTicks = 0;
        app.pauseSavePasses = 0;
        o.saving = true;
    }
    return updateMouseCapture(app);
}

Result<void> closeOptionsScreen(AppState& app) {
    saveOptions(app);
    OverlayFlags& o = app.overlays;
    // Dropping the wait for a key matters: left on, the next visit to the controls page would take
    // its first key as a binding.
    o.optionsOpen = o.controlsOpen = o.videoSettingsOpen = o.keyCaptureActive = false;
    app.keyCaptureIndex = 0;
    app.sliderIndex = 0;
    app.sliderDragging = false;
    return updateMouseCapture(app);
}

Result<void> openChat(AppState& app) {
    openChatInput(app.chatInput, app.movementKeys);
    app.input->startTextInput(app.window);
    // The chat has to be opened before this call, since mayPlay reads chatInput.open.
    return updateMouseCapture(app);
}

Result<void> closeChat(AppState& app) {
    closeChatInput(app.chatInput);
    app.input->stopTextInput(app.window);
    return updateMouseCapture(app);
}

Result<void> submitChat(AppState& app) {
    const ChatConnection connection = chatConnection(app.server.get());
    const auto sendChat = [&app](std::string_view line) -> Result<void> {
        // Without a server there is nothing to send to, and the line counts as sent.
        return app.server ? sendServerChat(*app.server, line) : kOk;
    };
    const auto runCommand = [&](std::string_view line) -> Result<void> {
        // The actions and the context that refers to them are built for each command and last
        // until it returns.
        PlayerActions actions = playerActions(app);
        ChatCommandContext context{.actions = actions,
                                   .history = app.chat,
                                   .widths = app.font.widths,
                                   .toast = app.achievementToast,
                                   .nowMs = double(clockMs(app)),
                                   .connection = connection,
                                   .sendChat = sendChat,
                                   .copyToClipboard = [&app](std::string_view digits) -> Result<void> {
                                       // A refused copy comes back as an error of the command.
                                       if (!app.input->setClipboardText(digits))
                                           return std::unexpected(Error::SdlError);
                                       return kOk;
                                   }};
        return runChatCommand(context, line);
    };
    TRY(submitChatLine(app.chatInput, app.chat, app.font.widths,
                       {.connection = connection, .runCommand = runCommand, .sendChat = sendChat}));
    // Enter ends text input just as closeChat does, and the capture then follows the open flag
    // that submitChatLine left.
    app.input->stopTextInput(app.window);
    return updateMouseCapture(app);
}

void pasteClipboard(AppState& app) {
    // The room first, so that no more of the clipboard is copied than can be used.
    const size_t room = textInputRoom(app);
    // No room means that no field takes text or that it is full, and the clipboard is then not
    // read.
    if (room == 0) return;
    const std::string text = app.input->clipboardText(room);
    // Pasted text takes the same route as typed text, so the rules of the receiving field hold for
    // both.
    if (!text.empty()) routeTextInput(app, text);
}

} // namespace quarrow
