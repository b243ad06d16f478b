// The clicks of the three settings pages and their effects: every change is
// written to "options.txt" at once, except slider moves, which are saved
// when the mouse button is let go (mouse_input.cpp).
#pragma once

#include "core/error.h"

namespace quarrow {

struct AppState;

// The title's and the pause screen's "Options...": the options page over
// the tiled background, or over the dim world from the pause screen.
enum class FromGame : bool { No, Yes };
void openOptionsScreen(AppState& app, FromGame fromGame);

// Left presses at the mouse position while the page is shown. A hit plays
// the click first; a press beside every control does nothing.
// "Done" on the options page closes the overlay (mouse capture error).
Result<void> optionsScreenClick(AppState& app);
// The anaglyph switch reloads the textures and the font (their errors).
Result<void> videoSettingsClick(AppState& app);
void controlsScreenClick(AppState& app);

// The textures and the font again with the current pack and anaglyph
// option; the old ones stay in use until the new ones have loaded.
Result<void> reloadTexturesAndFont(AppState& app);

} // namespace quarrow
