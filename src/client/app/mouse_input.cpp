/*
 * Turns mouse events into clicks, drags, looking and scrolling, according to the screen that is
 * up. handleMouseEvent sends an event to motion, leftPress, gameRightPress, leftRelease or wheel.
 * motion stores the pointer in app.mousePosition, and the presses are tested against that stored
 * place instead of carrying their own. Drag flags stay set between events: motion follows them and
 * leftRelease clears them. Errors and the request to quit travel back through the result.
 */
#include "client/app/mouse_input.h"

#include <algorithm>
#include <cmath>

#include "client/app/app_state.h"
#include "client/app/game_menus.h"
#include "client/app/option_menus.h"
#include "client/app/server_join.h"
#include "client/app/statistics_menus.h"
#include "client/app/text_input.h"
#include "client/app/texture_pack_menu.h"
#include "client/app/world_menus.h"
#include "client/gui/option_screens.h"
#include "client/gui/title_screen.h"
#include "core/blocks/container_click.h"
#include "core/player/air_use.h"
#include "core/player/attack_dig.h"
#include "core/player/item_use.h"

namespace quarrow {

namespace {

constexpr Result<EventResult> kContinue{EventResult::Continue};
constexpr float kLookDegreesPerUnit = 0.15f;

GuiScale eventGuiScale(const AppState& app) { return windowGuiScale(app.window, app.options.guiScale); }

// The pack list's scroll bar held: the list follows the pointer.
bool dragPackList(AppState& app, float dyPixels) {
    TexturePackScreenState& packs = app.texturePackScreen;
    // The flag alone is not enough: if the screen changed while the button was held, the motion is
    // left for the other uses.
    if (!packs.listDrag || app.menuState != MenuState::TexturePacks) return false;
    const GuiScale scale = eventGuiScale(app);
    // The motion comes in window pixels and the list is laid out in GUI units, hence the division:
    // 6 pixels at scale 3 move the pointer by 2 units.
    packs.scroll =
        dragListScroll(scrolledListGeometry(ScrolledList::TexturePacks, packs.entries.size(), scale.heightCeil),
                       packs.scroll, dyPixels / scale.scale);
    return true;
}

// The statistics list's scroll bar held.
bool dragStatsList(AppState& app, float dyPixels) {
    StatsScreenState& s = app.statsScreen;
    if (!s.scrollDrag || !app.overlays.statisticsOpen) return false;
    const GuiScale scale = eventGuiScale(app);
    // Each tab keeps its own scroll, so dragging one leaves the places of the others.
    float& scroll = s.scroll[size_t(s.tab)];
    scroll = dragListScroll(statsListScroll(s, scale.heightCeil), scroll, dyPixels / scale.scale);
    return true;
}

// A grabbed scroll bar moves its list with the mouse.
void dragScrollBar(AppState& app, float dyPixels) {
    const GuiScale scale = eventGuiScale(app);
    // Only the world list moves by this flag; in another menu state nothing scrolls, though motion
    // still counts the event as used.
    if (app.menuState == MenuState::SelectWorld) {
        WorldListState& list = app.worldList;
        list.scroll = dragListScroll(scrolledListGeometry(ScrolledList::Worlds, list.entries.size(), scale.heightCeil),
                                     list.scroll, dyPixels / scale.scale);
    }
}

// The first use that fits takes the motion: a held list, the scroll bar, a slider, and only then
// the view. The pointer is stored before these, as later presses read it even when a drag used the
// motion.
void motion(AppState& app, const MouseMotionEvent& m) {
    app.mousePosition = {m.x, m.y};
    if (dragPackList(app, m.yrel) || dragStatsList(app, m.yrel)) return;
    if (app.scrollBarGrabbed) {
        dragScrollBar(app, m.yrel);
        return;
    }
    if (app.sliderDragging) {
        const float value = sliderValueAt(app.sliderIndex, m.x, eventGuiScale(app));
        Options& o = app.options;
        // sliderValue gives a reference into the options, so the new setting is in force at once,
        // before it is saved.
        sliderValue(o, app.sliderIndex) = value;
        // Saved on release, not on every motion.
        if (app.sound) setMusicVolume(*app.sound, o.sound, o.music);
        return;
    }
    if (mayPlay(app)) lookByMotion(app, m.xrel, m.yrel);
}

Result<EventResult> titlePress(AppState& app) {
    const auto button = titleButtonAt(app.mousePosition[0], app.mousePosition[1], eventGuiScale(app));
    // A press beside the buttons does nothing and makes no click sound.
    if (!button) return kContinue;
    playClickSound(app.sound.get());
    switch (*button) {
    case TitleButton::Singleplayer: TRY(openWorldList(app)); return kContinue;
    case TitleButton::Multiplayer: openMultiplayerScreen(app); return kContinue;
    case TitleButton::TexturePacks: TRY(scanTexturePacks(app)); return kContinue;
    case TitleButton::Options: openOptionsScreen(app, FromGame::No); return kContinue;
    // The one press here that ends the program: the result tells the caller to quit.
    case TitleButton::Quit: return EventResult::Quit;
    }
    return kContinue;
}

// A press on an open container screen goes to its slots, never to the world.
Result<void> containerPress(AppState& app, MouseButton button) {
    // The click code works from the session and not from AppState, so the pointer, window size and
    // scale option are copied in before each click; old values would pick the wrong slot after a
    // move or resize.
    ContainerSession& s = app.actions.containers;
    s.mouseX = app.mousePosition[0];
    s.mouseY = app.mousePosition[1];
    s.window = windowSizeInPixels(app.window);
    s.guiScaleOption = app.options.guiScale;
    return containerScreenClick(s, app.world, *app.player, button,
                                app.shiftHeld ? ClickMode::Shift : ClickMode::Normal);
}

// The order decides who gets the press: game over, pause, chat, sign editor, container, and last
// the world. Each earlier case returns, so a press on a screen does not also hit a block.
Result<void> gameLeftPress(AppState& app) {
    const OverlayFlags& o = app.overlays;
    if (o.gameOver) return deathScreenClick(app);
    if (o.paused) return gameMenuClick(app);
    if (app.chatInput.open) return kOk;
    // Asked before containerOverlayOpen, so that a press while editing a sign is tested against
    // the Done button and not sent to container slots.
    if (app.actions.signEditor) {
        if (!signDoneButtonHit(app.mousePosition[0], app.mousePosition[1], eventGuiScale(app))) return kOk;
        playClickSound(app.sound.get());
        return signEditDone(app);
    }
    if (containerOverlayOpen(app)) return containerPress(app, MouseButton::Left);
    // The held flag and the tick of this press are set before the first attack; the flag stays
    // until leftRelease.
    app.attackHeld = true;
    app.attackRepeatTick = app.world.tickCount;
    PlayerActions actions = playerActions(app);
    return attackOrDig(actions);
}

// Placing a sign opens its editor: text input starts and the mouse is let go.
Result<void> noticeSignEditor(AppState& app) {
    if (!app.actions.signEditor) return kOk;
    app.input->startTextInput(app.window);
    return updateMouseCapture(app);
}

Result<void> gameRightPress(AppState& app) {
    const OverlayFlags& o = app.overlays;
    // These screens swallow a right press without any effect.
    if (o.controlsOpen || o.videoSettingsOpen || o.optionsOpen || o.statisticsOpen || o.paused || o.gameOver ||
        app.chatInput.open) {
        return kOk;
    }
    if (containerOverlayOpen(app) && !app.actions.signEditor) return containerPress(app, MouseButton::Right);
    // What is left of the overlays, the sign editor and the free camera also stop the press, so
    // the player's body uses nothing while the view is detached from it.
    if (containerOverlayOpen(app) || app.actions.signEditor || app.actions.freeCamera.on) return kOk;
    PlayerActions actions = playerActions(app);
    auto used = useItemOnTarget(actions);
    if (!used) return std::unexpected(used.error());
    // The target comes first. Only if nothing there handled the use is the item tried in the air,
    // so one press does not do both; the arm swings here just for the first case.
    if (*used == Handled::Yes) {
        TRY(swingArm(actions));
    } else {
        TRY(useItemInAir(app.world, *app.player, app.stats));
    }
    // An editor already open returned further up, so one found now was opened by this use.
    return noticeSignEditor(app);
}

// The overlays take the press before the screen under them.
std::optional<Result<void>> overlayPress(AppState& app) {
    const OverlayFlags& o = app.overlays;
    if (o.controlsOpen) {
        controlsScreenClick(app);
        return kOk;
    }
    if (o.videoSettingsOpen) return videoSettingsClick(app);
    if (o.optionsOpen) return optionsScreenClick(app);
    if (o.statisticsOpen) {
        statisticsScreenClick(app);
        return kOk;
    }
    if (o.achievementsOpen) {
        app.overlays.achievementsDragging = true; // held until the release
        return achievementsScreenClick(app);
    }
    return std::nullopt;
}

Result<EventResult> leftPress(AppState& app) {
    if (auto r = overlayPress(app)) {
        // The optional only says who took the press; an error inside it still has to be passed on.
        TRY(*r);
        return kContinue;
    }
    switch (app.menuState) {
    case MenuState::Title: return titlePress(app);
    case MenuState::InGame: TRY(gameLeftPress(app)); return kContinue;
    case MenuState::SelectWorld: TRY(worldSelectClick(app)); return kContinue;
    case MenuState::CreateWorld: TRY(createWorldClick(app)); return kContinue;
    case MenuState::DeleteWorld: TRY(deleteWorldClick(app)); return kContinue;
    case MenuState::TexturePacks: TRY(texturePackScreenClick(app)); return kContinue;
    case MenuState::Multiplayer: TRY(multiplayerScreenClick(app)); return kContinue;
    // The loading screen takes no clicks.
    case MenuState::Loading: return kContinue;
    }
    return kContinue;
}

// Runs for a release in any menu state and clears every kind of hold, since the screen may have
// changed after the press.
void leftRelease(AppState& app) {
    app.attackHeld = false;
    app.actions.clickCooldown = 0;
    // Tested before the flag is cleared below; the other way round a dragged slider would not be
    // saved.
    if (app.sliderDragging) saveOptions(app);
    app.sliderIndex = 0;
    app.sliderDragging = false;
    app.scrollBarGrabbed = false;
    app.overlays.achievementsDragging = false;
    app.texturePackScreen.listDrag = false;
    app.statsScreen.scrollDrag = false;
    app.statsScreen.pressedColumn.reset();
}

void wheel(AppState& app, const MouseWheelEvent& w) {
    // While the player may play, the wheel picks a slot and the world list is not considered. The
    // two tests further down stand on their own, each with its overlay conditions.
    if (mayPlay(app)) {
        app.player->selectedSlot = wheelHotbarSlot(app.player->selectedSlot, w.y);
    } else if (app.menuState == MenuState::SelectWorld && !app.overlays.statisticsOpen) {
        WorldListState& list = app.worldList;
        const ListScroll geometry =
            scrolledListGeometry(ScrolledList::Worlds, list.entries.size(), eventGuiScale(app).heightCeil);
        list.scroll = wheelListScroll(geometry, list.scroll, w.y, wheelStep(ScrolledList::Worlds));
    }
    if (app.overlays.statisticsOpen && !app.overlays.optionsOpen) {
        StatsScreenState& s = app.statsScreen;
        // The items tab passes as StatsBlocks. That is enough because the value is only used for
        // wheelStep, which gives 13 for both; the geometry comes from the screen state itself.
        const ScrolledList list = s.tab == StatsTab::General ? ScrolledList::StatsGeneral : ScrolledList::StatsBlocks;
        float& scroll = s.scroll[size_t(s.tab)];
        scroll = wheelListScroll(statsListScroll(s, eventGuiScale(app).heightCeil), scroll, w.y, wheelStep(list));
    }
    if (app.menuState == MenuState::TexturePacks && !app.overlays.optionsOpen) {
        TexturePackScreenState& packs = app.texturePackScreen;
        const ListScroll list =
            scrolledListGeometry(ScrolledList::TexturePacks, packs.entries.size(), eventGuiScale(app).heightCeil);
        packs.scroll = wheelListScroll(list, packs.scroll, w.y, wheelStep(ScrolledList::TexturePacks));
    }
}

} // namespace

// A left press is the only event whose own result is returned, as it can quit. A right press
// counts just in the game, and releasing the right button does nothing.
Result<EventResult> handleMouseEvent(AppState& app, const AppEvent& event) {
    if (const auto* m = std::get_if<MouseMotionEvent>(&event.data)) {
        motion(app, *m);
    } else if (const auto* b = std::get_if<MouseButtonEvent>(&event.data)) {
        if (event.tag == EventTag::MouseButtonDown && b->button == kMouseLeft) return leftPress(app);
        if (event.tag == EventTag::MouseButtonDown && b->button == kMouseRight && app.menuState == MenuState::InGame)
            TRY(gameRightPress(app));
        if (event.tag == EventTag::MouseButtonUp && b->button == kMouseLeft) leftRelease(app);
    } else if (const auto* w = std::get_if<MouseWheelEvent>(&event.data)) {
        wheel(app, *w);
    }
    return kContinue;
}

void lookByMotion(AppState& app, float dx, float dy) {
    FreeCamera& camera = app.actions.freeCamera;
    if (camera.on) {
        turnView(camera.yaw, camera.pitch, dx, dy, app.options);
    } else {
        turnView(app.player->yaw, app.player->pitch, dx, dy, app.options);
    }
}

// A cubic curve, fine at the low end and steep at the high one: 0 gives 0.2 cubed times 8, or
// 0.064; 0.5 gives 1; 1 gives 0.8 cubed times 8, or 4.096.
float mouseLookFactor(float sensitivity) {
    const float f = sensitivity * 0.6f + 0.2f;
    return f * f * f * 8;
}

// At sensitivity 0.5 the factor is 1, so a motion of 10 turns the view by 1.5 degrees. Inverting
// flips only the pitch, and the clamp keeps the view from tipping over backwards.
void turnView(float& yaw, float& pitch, float dx, float dy, const Options& options) {
    const float k = mouseLookFactor(options.mouseSensitivity);
    yaw += dx * k * kLookDegreesPerUnit;
    pitch += (options.invertYMouse ? -dy : dy) * k * kLookDegreesPerUnit;
    pitch = std::clamp(pitch, -90.0f, 90.0f);
}

float sliderValueAt(uint8_t slider, float mouseX, const GuiScale& scale) {
    constexpr OptionsRow kRows[kSliderCount] = {OptionsRow::Music, OptionsRow::Sound, OptionsRow::Sensitivity};
    // The remainder keeps the row index inside the table for any slider number: with three
    // sliders, 4 reads as 1. The pointer is brought to GUI units, in which the control's x is
    // given.
    const OptionControl control = optionsPageControls(scale)[size_t(kRows[slider % kSliderCount])];
    return sliderValueFromX(control.x, mouseX / scale.scale);
}

// Turning up goes toward slot 0 and then to 8, turning down goes from 8 to 0. A slot above 8 also
// goes to 0 on the way down, and a wheelY of zero changes nothing.
uint8_t wheelHotbarSlot(uint8_t slot, float wheelY) {
    if (wheelY > 0) return slot == 0 ? 8 : uint8_t(slot - 1);
    if (wheelY < 0) return slot >= 8 ? 0 : uint8_t(slot + 1);
    return slot;
}

ListScroll scrolledListGeometry(ScrolledList list, size_t rows, float heightCeil) {
    switch (list) {
    case ScrolledList::Worlds: return worldListScroll(rows, heightCeil);
    case ScrolledList::TexturePacks: return packListScroll(rows, heightCeil);
    case ScrolledList::StatsGeneral: return statsListScroll(StatsTab::General, rows, heightCeil);
    case ScrolledList::StatsBlocks: return statsListScroll(StatsTab::Blocks, rows, heightCeil);
    case ScrolledList::StatsItems: return statsListScroll(StatsTab::Items, rows, heightCeil);
    }
    // Reached only by a value outside the enum; it gives an empty geometry.
    return {};
}

// Like the scroll values, the steps are in GUI units: one row for worlds and packs, 6 for the
// general statistics and 13 for the two tables.
float wheelStep(ScrolledList list) {
    switch (list) {
    case ScrolledList::Worlds:
    case ScrolledList::TexturePacks: return kListRowHeight;
    case ScrolledList::StatsGeneral: return 6;
    case ScrolledList::StatsBlocks:
    case ScrolledList::StatsItems: return 13;
    }
    return 0;
}

} // namespace quarrow
