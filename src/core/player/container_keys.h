// Opening and closing the container screens from the keyboard and from game
// events. Closing in single player gives back what the screen held outside
// the containers: the cursor stack and the crafting grids fall out in front
// of the player. While connected the server is told and does that itself.
#pragma once

#include <cstdint>
#include <functional>

#include "core/error.h"

namespace quarrow {

struct PlayerActions;

// What the client adds to the screen changes.
struct ScreenHooks {
    std::function<void()> updateMouseCapture = {};
    // The close-window message; a failed encoding is not reported.
    std::function<void(uint8_t windowId)> sendCloseWindow = {};
};

// Any open screen, the sign editor among them: close it. Otherwise open the
// inventory and count the opening for its achievement.
Result<void> openInventoryScreen(PlayerActions& actions, const ScreenHooks& hooks = {});

// Closes every container screen. In single player each stack on the cursor
// or in a crafting grid is dropped whole and counted as dropped; one whose
// drop fails stays where it was.
Result<void> closeContainerScreen(PlayerActions& actions, const ScreenHooks& hooks = {});

// A container screen or the sign editor is open.
bool anyScreenOpen(const PlayerActions& actions);

} // namespace quarrow
