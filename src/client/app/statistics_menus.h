// The statistics and achievements screens over the pause screen: opening
// them (the pause screen's two buttons call these), their clicks, and
// closing them. Both leave the pause screen open underneath; Escape (and the
// inventory key on the achievements) closes them together with it.
#pragma once

#include "core/error.h"

namespace quarrow {

struct AppState;

// The tables' rows from the stat map, every sort order and scroll reset,
// the General tab.
void openStatisticsScreen(AppState& app);
// Frees the rows, resets the record and clears the screen's flag.
void closeStatisticsScreen(AppState& app);
void statisticsScreenClick(AppState& app);

// The map at (-82, -70), no drag under way.
void openAchievementsScreen(AppState& app);
// "Done": the screen and the pause screen closed, the game resumed.
Result<void> achievementsScreenClick(AppState& app);
// Once a game tick while paused with the screen open: the view eases
// toward its target.
void easeAchievementsView(AppState& app);

} // namespace quarrow
