/*
 * Works out which one screen belongs to the current frame and calls the function that draws it.
 * drawActiveScreen gathers the open in-game screens, passes them with the overlay flags and the
 * menu state to chooseScreen, and switches on the answer. chooseScreen depends on its three
 * arguments alone, so the priority can be worked out without a world or a window. The draw helpers
 * prepare what their screen needs, and some write to the app state while drawing: scroll offsets
 * are clamped in place and the achievements map follows the mouse.
 */
#include "client/app/screen_dispatch.h"

#include "client/app/frame.h"
#include "client/app/mouse_input.h"
#include "client/app/text_input.h"
#include "client/gui/achievements_screen.h"
#include "client/gui/container_screens.h"
#include "client/gui/game_screens.h"
#include "client/gui/multiplayer_screen.h"
#include "client/gui/option_screens.h"
#include "client/gui/sign_editor_screen.h"
#include "client/gui/statistics_screen.h"
#include "client/gui/texture_pack_screen.h"
#include "client/gui/title_screen.h"
#include "client/gui/world_dialogs.h"
#include "core/blocks/container_click.h"
#include "core/blocks/tile_entity.h"

namespace quarrow {

namespace {

// There is no default case, so a compiler that warns about unhandled enumerators can point at a
// menu state added without a screen. Such a value reaches the return below the switch and draws
// nothing.
Screen menuScreen(MenuState menu) {
    switch (menu) {
    case MenuState::Title: return Screen::Title;
    case MenuState::SelectWorld: return Screen::SelectWorld;
    case MenuState::CreateWorld: return Screen::CreateWorld;
    case MenuState::Multiplayer: return Screen::Multiplayer;
    case MenuState::TexturePacks: return Screen::TexturePacks;
    case MenuState::DeleteWorld: return Screen::DeleteWorld;
    case MenuState::Loading: return Screen::Loading;
    case MenuState::InGame: return Screen::None;
    }
    return Screen::None;
}

// The order matters when several flags are set at once: a player who dies with a chest open has
// both gameOver and chest true and gets the game-over screen. The inventory is tested last, so a
// container or the sign editor wins over it.
Screen gameScreen(const OverlayFlags& overlays, const OpenGameScreens& open) {
    if (overlays.gameOver) return Screen::GameOver;
    if (overlays.paused) return Screen::Pause;
    if (open.furnace) return Screen::Furnace;
    if (open.chest) return Screen::Chest;
    if (open.dispenser) return Screen::Dispenser;
    if (open.minecartChest) return Screen::MinecartChest;
    if (open.crafting) return Screen::Crafting;
    if (open.signEditor) return Screen::SignEditor;
    if (open.inventory) return Screen::Inventory;
    return Screen::None;
}

OptionPageView optionPageView(const AppState& app) {
    return {.fromGame = app.overlays.optionsFromGame,
            .keyCaptureActive = app.overlays.keyCaptureActive,
            .keyCaptureIndex = app.keyCaptureIndex};
}

// Each tab keeps its own scroll offset. The reference lets the clamp correct the stored value
// before drawStatisticsScreen reads it through s, so an offset that no longer fits the window is
// not drawn.
void drawStatistics(AppState& app, const ScreenContext& context) {
    StatsScreenState& s = app.statsScreen;
    float& scroll = s.scroll[size_t(s.tab)];
    scroll = clampStatsScroll(context.scale, s, scroll);
    drawStatisticsScreen(context, s, app.stats);
}

// The drag is applied before the map is drawn, so the map is already at the mouse position in the
// same frame. It is called on frames without a drag too, with the flag telling the two apart.
void drawAchievements(AppState& app, const ScreenContext& context) {
    dragAchievementsMap(app.achievementsView, context.mouseX, context.mouseY, context.scale,
                        app.overlays.achievementsDragging);
    drawAchievementsScreen(context, app.achievementsView, app.stats, double(clockMs(app)),
                           inventoryKeyName(app.options));
}

void drawPackList(AppState& app, const ScreenContext& context) {
    TexturePackScreenState& packs = app.texturePackScreen;
    // The limit depends on the number of packs and the window height, and either can change
    // without a scroll event. Clamping on each draw and storing the result keeps the offset valid
    // after a resize or a shorter list.
    packs.scroll = clampListScroll(packListScroll(packs.entries.size(), context.scale.heightCeil), packs.scroll);
    // The marked row is looked up from the skin named in the options, so the list keeps no
    // selection of its own that could disagree with them.
    drawTexturePackScreen(context, packs.entries, packs.icons, findPackIndex(packs.entries, app.options.skin),
                          packs.scroll);
}

void drawWorldList(AppState& app, const ScreenContext& context) {
    WorldListState& list = app.worldList;
    list.scroll = clampListScroll(
        scrolledListGeometry(ScrolledList::Worlds, list.entries.size(), context.scale.heightCeil), list.scroll);
    drawSelectWorldScreen(context, list);
}

void drawDeleteQuestion(AppState& app, const ScreenContext& context) {
    // With no world selected the pointer is null and the warning is built with an empty name. The
    // buffer lives until the draw call has returned, so a line that points into it stays readable.
    const WorldListEntry* selected = app.worldList.selectedEntry();
    std::array<char, 96> buffer;
    drawDeleteWorldScreen(context, deleteWarningLine(buffer, selected ? selected->displayName : std::string_view()));
}

void drawSignEditor(AppState& app, const ScreenContext& context) {
    const SignTile* sign = findEditedSign(app);
    // A sign that can no longer be found draws nothing for this frame. The dereference of
    // signEditor below needs an editor to be open, which holds because Screen::SignEditor is
    // chosen only when openGameScreens found one.
    if (sign == nullptr) return;
    const SignEditor& editor = *app.actions.signEditor;
    drawSignEditScreen(context, {.sign = *sign,
                                 .blockId = blockIdAt(app.world, editor.pos),
                                 .metadata = blockMetadataAt(app.world, editor.pos),
                                 .line = size_t(editor.line),
                                 .blinkTicks = uint32_t(editor.ticks)});
}

} // namespace

// Furnace, chest, dispenser and minecart chest are looked up in the world on each call, so a
// destroyed block stops counting as open without anyone clearing its selection. The crafting
// table, sign editor and inventory are taken from the action state alone.
OpenGameScreens openGameScreens(AppState& app) {
    ContainerSession& s = app.actions.containers;
    return {
        .furnace = furnaceAtSelection(app.world, s.openFurnace) != nullptr,
        .chest = chestAtSelection(app.world, s.openChest).has_value(),
        .dispenser = dispenserAtSelection(app.world, s.openDispenser) != nullptr,
        .minecartChest = openStorageMinecart(app.world, s.openMinecartId) != nullptr,
        .crafting = s.craftingTableOpen,
        .signEditor = app.actions.signEditor.has_value(),
        .inventory = app.actions.inventoryOpen,
    };
}

// The overlays come before the menu state because they can lie over the title as well as over the
// game. With the title menu and both optionsOpen and videoSettingsOpen set, the answer is
// VideoSettings; once that flag clears it is Options, and then Title. The game-over and pause
// flags are looked at only in game, so one left set does not cover a menu.
Screen chooseScreen(const OverlayFlags& overlays, MenuState menu, const OpenGameScreens& open) {
    if (overlays.controlsOpen) return Screen::Controls;
    if (overlays.videoSettingsOpen) return Screen::VideoSettings;
    if (overlays.optionsOpen) return Screen::Options;
    if (overlays.statisticsOpen) return Screen::Statistics;
    if (overlays.achievementsOpen) return Screen::Achievements;
    if (menu != MenuState::InGame) return menuScreen(menu);
    return gameScreen(overlays, open);
}

void drawActiveScreen(AppState& app, const ScreenContext& context) {
    // Outside the game the world lookups are skipped and the default flags are all false;
    // chooseScreen does not read them in that case.
    const OpenGameScreens open = app.menuState == MenuState::InGame ? openGameScreens(app) : OpenGameScreens{};
    switch (chooseScreen(app.overlays, app.menuState, open)) {
    case Screen::Title: drawTitleScreen(context, app.splashText, clockMs(app)); return;
    case Screen::Controls: drawControlsScreen(context, app.options, optionPageView(app)); return;
    case Screen::VideoSettings: drawVideoSettingsScreen(context, app.options, optionPageView(app)); return;
    case Screen::Options: drawOptionsScreen(context, app.options, optionPageView(app)); return;
    case Screen::TexturePacks: drawPackList(app, context); return;
    case Screen::Statistics: drawStatistics(app, context); return;
    case Screen::Achievements: drawAchievements(app, context); return;
    case Screen::SelectWorld: drawWorldList(app, context); return;
    case Screen::CreateWorld: drawCreateWorldScreen(context, app.createWorld); return;
    case Screen::DeleteWorld: drawDeleteQuestion(app, context); return;
    case Screen::Loading:
        drawLoadingScreen(context, app.loading.text, loadingPercent(app.loading.done, app.loading.total), true);
        return;
    case Screen::Multiplayer: drawMultiplayerScreen(context, app.serverAddress, app.serverJoinFailure); return;
    case Screen::GameOver: drawGameOverScreen(context); return;
    case Screen::Pause: drawPauseScreen(context, app.overlays.saving, app.pauseTicks, app.timer.partialTick); return;
    case Screen::SignEditor: drawSignEditor(app, context); return;
    // These six share one drawing function, which gets the container session rather than the
    // chosen Screen value. They are reached only in game, and app.player must be set by then
    // because it is dereferenced here.
    case Screen::Furnace:
    case Screen::Chest:
    case Screen::Dispenser:
    case Screen::MinecartChest:
    case Screen::Crafting:
    case Screen::Inventory: drawContainerScreen(context, app.actions.containers, app.world, *app.player); return;
    case Screen::None: return;
    }
}

} // namespace quarrow
