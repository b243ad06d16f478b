// The game-over and pause screens' buttons, the respawn, and what a frame
// does while the game is paused: the pause counts its ticks and the world
// is saved a few chunks per frame.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct AppState;

inline constexpr std::string_view kBedMissingMessage = "Your home bed was missing or obstructed";
// Random steps of the respawn search before the spawn is kept as it is.
inline constexpr int kMaxRespawnSteps = 64;

// A left press on the game-over screen: "Respawn" or "Title menu".
Result<void> deathScreenClick(AppState& app);
// A left press on the pause screen.
Result<void> gameMenuClick(AppState& app);

// Single player: back at the bed's free spot, else at the world spawn,
// which moves by random steps off a column with nothing to stand on (at
// most kMaxRespawnSteps of them; then it stays and the player is lifted
// free there). The game-over screen closes.
Result<void> respawnPlayer(AppState& app);

// Once a frame while paused in game, after the frame's ticks were counted.
Result<void> runPausedFrame(AppState& app, int32_t ticks);

} // namespace quarrow
