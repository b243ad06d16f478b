// The one screen a frame draws, chosen by a fixed priority: the option
// pages, the statistics and achievements, then the menu state's screen and,
// in game, the game-over, pause, container, sign and inventory screens. The
// event handler's clicks follow the same order.
#pragma once

#include <cstdint>

#include "client/app/app_state.h"
#include "client/gui/screen_context.h"

namespace quarrow {

enum class Screen : uint8_t {
    None, // in game with nothing open
    Controls,
    VideoSettings,
    Options,
    Statistics,
    Achievements,
    Title,
    SelectWorld,
    CreateWorld,
    Multiplayer,
    TexturePacks,
    DeleteWorld,
    Loading,
    GameOver,
    Pause,
    Furnace,
    Chest,
    Dispenser,
    MinecartChest,
    Crafting,
    SignEditor,
    Inventory,
};

// The in-game screens that are open, each only while the world still holds
// what it shows (a furnace flag over a block that is no longer one is not).
struct OpenGameScreens {
    bool furnace = false;
    bool chest = false;
    bool dispenser = false;
    bool minecartChest = false;
    bool crafting = false;
    bool signEditor = false;
    bool inventory = false;
};
OpenGameScreens openGameScreens(AppState& app);

// First match wins; the options flag stays set under the controls and
// video pages, which hide it.
Screen chooseScreen(const OverlayFlags& overlays, MenuState menu, const OpenGameScreens& open);

// Draws the chosen screen.
void drawActiveScreen(AppState& app, const ScreenContext& context);

} // namespace quarrow
