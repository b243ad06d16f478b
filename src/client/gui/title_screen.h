// The title screen: the logo, five buttons, the yellow splash line that
// leans and pulses beside the logo, the edition line in the top-left corner
// and the maker line in the bottom-right one. It keeps no state but the
// splash line, which start-up picks and the return from a world picks again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "client/app/platform.h"
#include "client/gui/widgets.h"
#include "core/random.h"

namespace quarrow {

enum class TitleButton : uint8_t { Singleplayer, Multiplayer, TexturePacks, Options, Quit };
inline constexpr size_t kTitleButtonCount = 5;

inline constexpr std::string_view kEditionLine = "Stoneholm Build 4.1.9";

// The five buttons at this scale, in TitleButton order.
std::array<Button, kTitleButtonCount> titleButtons(const GuiScale& scale);

// The button under the mouse, given in window pixels; the same rectangles
// the draw lights up.
std::optional<TitleButton> titleButtonAt(float mouseX, float mouseY, const GuiScale& scale);

// The built-in splash lines, 226 of them, kept for the whole run.
std::span<const std::string_view> splashLines();
// One built-in line by the generator's next-int(226); on a few dates of the
// year a line of the day replaces it, the draw still taken.
std::string_view pickSplashText(GameRandom& random, std::optional<MonthDay> today);

// The splash's size factor for a line `textWidth` units wide at this
// millisecond: 1.8 at each whole second, 1.7 at the quarters, divided by
// (w + 32) / 100 so that long lines are drawn smaller.
float splashScale(uint64_t textWidth, uint64_t ms);

// The whole screen for one frame; `ms` is the platform's millisecond count.
void drawTitleScreen(const ScreenContext& context, std::string_view splash, uint64_t ms);

} // namespace quarrow
