// The achievement toast: a panel that slides in at the top right for three
// seconds with "Achievement get!", the title and the icon of what was just
// earned. Until the inventory has been opened once, the client tick keeps
// the same panel on screen as a hint naming the inventory key. It is drawn
// in every menu state, over whatever screen the frame drew.
#pragma once

#include <cstdint>
#include <optional>

#include "client/app/options.h"
#include "client/gui/screen_context.h"
#include "client/gui/screen_text.h"
#include "core/error.h"

namespace quarrow {

struct AppState;
struct AchievementToast;

inline constexpr double kToastMs = 3000;
inline constexpr float kToastWidth = 160;
inline constexpr float kToastHeight = 32;

// The panel's top-left corner at nowMs: it comes down from above the window
// in the first eighth of the three seconds and goes back up in the last.
// None while there is no toast, and once a toast (not a hint) is over.
struct ToastPlace {
    float x = 0, y = 0;
};
std::optional<ToastPlace> toastPlace(const AchievementToast& toast, double nowMs, float guiWidth);

// The hint's lines: the achievement's description naming the inventory key
// ("???" when it has no name), wrapped at 120 units.
WrappedText toastHintLines(const GlyphWidths& widths, uint8_t index, const Options& options);

void drawAchievementToast(AppState& app, const ScreenContext& context);

// The client's grants: the core's container code asks for an achievement by
// its key; the grant counts it and starts the toast on the app's clock.
void installAchievementGrants(AppState& app);

} // namespace quarrow
