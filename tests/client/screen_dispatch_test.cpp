// Which one screen a frame draws.
#include "client/app/screen_dispatch.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

// Checks the choice of screen in two stages: openGameScreens turns the application state into
// flags, and chooseScreen picks one screen from those flags, the overlays and the menu state. The
// table feeds chooseScreen directly with flags that compete, so each such row fixes which of them
// wins. The last test runs both stages in sequence, starting from a state whose container fields
// point at nothing.
struct DispatchCase {
    const char* name;
    OverlayFlags overlays;
    MenuState menu;
    OpenGameScreens open;
    Screen expected;
};

TEST(ScreenDispatch, FirstMatchWins) {
    // With each game screen open at once, a row that expects something else proves that it ranks
    // above them all, and a row that expects the furnace proves that it comes first among them.
    const OpenGameScreens all{.furnace = true,
                              .chest = true,
                              .dispenser = true,
                              .minecartChest = true,
                              .crafting = true,
                              .signEditor = true,
                              .inventory = true};
    // Overlays are tried before menus and game screens: controls and video settings over options,
    // options over pause, game over over pause, pause over containers. Outside the game, both the
    // pause flag and the open game screens are ignored, so the title shows.
    const DispatchCase cases[] = {
        {"PauseAndOptionsShowOptions", {.optionsOpen = true, .paused = true}, MenuState::InGame, {}, Screen::Options},
        {"OptionsAndControlsShowControls",
         {.optionsOpen = true, .controlsOpen = true},
         MenuState::Title,
         {},
         Screen::Controls},
        {"VideoOverOptions",
         {.optionsOpen = true, .videoSettingsOpen = true},
         MenuState::InGame,
         {},
         Screen::VideoSettings},
        {"StatisticsOverThePauseScreen",
         {.statisticsOpen = true, .paused = true},
         MenuState::InGame,
         {},
         Screen::Statistics},
        {"AchievementsOverTheMenu", {.achievementsOpen = true}, MenuState::SelectWorld, {}, Screen::Achievements},
        {"InGameWithoutOverlayShowsNone", {}, MenuState::InGame, {}, Screen::None},
        {"TitleMenu", {}, MenuState::Title, {}, Screen::Title},
        {"LoadingMenu", {}, MenuState::Loading, {}, Screen::Loading},
        {"GameScreensOnlyInGame", {.paused = true}, MenuState::Title, all, Screen::Title},
        {"GameOverOverPause", {.gameOver = true, .paused = true}, MenuState::InGame, all, Screen::GameOver},
        {"PauseOverContainers", {.paused = true}, MenuState::InGame, all, Screen::Pause},
        {"FurnaceFirst", {}, MenuState::InGame, all, Screen::Furnace},
        {"ChestBeforeDispenser", {}, MenuState::InGame, {.chest = true, .dispenser = true}, Screen::Chest},
        {"MinecartBeforeCrafting",
         {},
         MenuState::InGame,
         {.minecartChest = true, .crafting = true},
         Screen::MinecartChest},
        {"SignBeforeInventory", {}, MenuState::InGame, {.signEditor = true, .inventory = true}, Screen::SignEditor},
        {"InventoryLast", {}, MenuState::InGame, {.inventory = true}, Screen::Inventory},
    };
    // The menu state and the open screens are passed separately, so a row can combine flags that
    // do not belong together.
    for (const DispatchCase& c : cases) EXPECT_EQ(chooseScreen(c.overlays, c.menu, c.open), c.expected) << c.name;
}

// A furnace flag over a block that no longer holds one opens no screen.
TEST(ScreenDispatch, ContainerScreensNeedWhatTheyShow) {
    // Nothing is placed in this world: there is no furnace at the position and no entity 42, so
    // both fields are stale.
    AppState app;
    app.actions.containers.openFurnace = BlockPos{0, 64, 0};
    app.actions.containers.openMinecartId = 42;
    app.actions.inventoryOpen = true;
    const OpenGameScreens open = openGameScreens(app);
    EXPECT_FALSE(open.furnace);
    EXPECT_FALSE(open.minecartChest);
    EXPECT_TRUE(open.inventory);
    // The inventory ranks last, so either stale container would have hidden it.
    EXPECT_EQ(chooseScreen({}, MenuState::InGame, open), Screen::Inventory);
}

} // namespace
} // namespace quarrow
