// The two screens over a game: the game-over screen while the player is
// dead and the pause screen (the game menu) while Escape holds the game.
// Their click handlers test the buttons given here, the ones the draws use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "client/gui/screen_context.h"
#include "client/gui/widgets.h"

namespace quarrow {

inline constexpr uint32_t kSavingTextTicks = 20; // "Saving level.." shows at least this long

enum class GameOverButton : uint8_t { Respawn, TitleMenu };
enum class PauseButton : uint8_t { BackToGame, Achievements, Statistics, Options, SaveAndQuit };

// In the order of the enums.
std::array<Button, 2> gameOverButtons(const GuiScale& scale);
std::array<Button, 5> pauseButtons(const GuiScale& scale);

// The first button under the pointer (window pixels), if any.
std::optional<GameOverButton> gameOverButtonAt(float mouseX, float mouseY, const GuiScale& scale);
std::optional<PauseButton> pauseButtonAt(float mouseX, float mouseY, const GuiScale& scale);

// The grey of "Saving level..": pulses between 153 and 255 every 10 ticks.
uint8_t savingTextGrey(uint32_t pauseTicks, float partialTick);

void drawGameOverScreen(const ScreenContext& context);
// The saving line shows while chunks are queued and for the screen's first 20 ticks.
void drawPauseScreen(const ScreenContext& context, bool saving, uint32_t pauseTicks, float partialTick);

} // namespace quarrow
