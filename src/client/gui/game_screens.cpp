/*
 * Lays out, hit-tests and draws two menus that cover the window with a gradient. The button lists
 * are rebuilt from the GUI scale on each call, and clicks and draws use the same lists, so what is
 * seen and what is hit agree without stored layout. A draw opens a GuiPass, gathers quads in one
 * builder for the GUI sheet and one for the font, and ends in drawMenu, which submits both.
 */
#include "client/gui/game_screens.h"

#include <cmath>
#include <numbers>

#include "client/render/shader_program.h"
#include "core/sine_table.h"

namespace quarrow {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
// The alpha grows from 0x60 at the top to 0xA0 at the bottom, so the game shows through more at
// the top.
constexpr uint32_t kGameOverTop = 0x60500000, kGameOverBottom = 0xA0803030;
constexpr uint32_t kPauseTop = 0xC0101010, kPauseBottom = 0xD0101010;
constexpr uint32_t kSavingPulseTicks = 10;

float centreOf(const GuiScale& s) { return std::floor(s.widthCeil / 2); }
float quarterOf(const GuiScale& s) { return std::floor(s.heightCeil / 4); }

// The array index becomes the enum value, so reordering a button list without its enum would send
// clicks to the wrong action. A button's enabled flag plays no part here.
template <typename Id, size_t N>
std::optional<Id> buttonAt(const std::array<Button, N>& buttons, float mouseX, float mouseY, const GuiScale& s) {
    const GuiPoint p = mouseGuiPoint(mouseX, mouseY, s);
    for (size_t i = 0; i < N; ++i) {
        if (insideRect(p, buttons[i].x, buttons[i].y, buttons[i].width, kButtonHeight)) return Id(i);
    }
    return std::nullopt;
}

// The gradient first into the face mesh, then the buttons and the title.
template <size_t N>
void drawMenu(const ScreenContext& c, uint32_t top, uint32_t bottom, const std::array<Button, N>& buttons,
              std::string_view title, float titleY, MeshBuilder& text) {
    // The caller may already have put lines into `text`; they are drawn with the labels after the
    // sheet mesh, and so lie over the gradient.
    const GuiScale& s = c.scale;
    MeshBuilder sheet(c.memory);
    addGradientRect(sheet, s, {0, 0, s.widthCeil, s.heightCeil}, top, bottom);
    const GuiPoint mouse = mouseGuiPoint(c.mouseX, c.mouseY, s);
    for (const Button& b : buttons) drawButton(sheet, text, c.font, b, buttonHovered(b, mouse), s);
    drawShadowedText(text, c.font, title, centredTextX(c.font, title, centreOf(s)), titleY, kWhite, s);
    drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Gui).id);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace

std::array<Button, 2> gameOverButtons(const GuiScale& s) {
    // A GUI of 427 by 240 units gives b = 213 and q = 60: both buttons start at x = 113, at y =
    // 132 and 156.
    const float b = centreOf(s), q = quarterOf(s);
    return {Button{.label = "Respawn", .x = b - 100, .y = q + 72, .width = 200, .enabled = true},
            Button{.label = "Title menu", .x = b - 100, .y = q + 96, .width = 200, .enabled = true}};
}

// The two 98-wide buttons leave a gap of 4 around the centre and together span the same 200 units
// as the others.
std::array<Button, 5> pauseButtons(const GuiScale& s) {
    const float b = centreOf(s), q = quarterOf(s);
    return {Button{.label = "Back to game", .x = b - 100, .y = q + 8, .width = 200, .enabled = true},
            Button{.label = "Achievements", .x = b - 100, .y = q + 32, .width = 98, .enabled = true},
            Button{.label = "Statistics", .x = b + 2, .y = q + 32, .width = 98, .enabled = true},
            Button{.label = "Options...", .x = b - 100, .y = q + 80, .width = 200, .enabled = true},
            Button{.label = "Save and quit to title", .x = b - 100, .y = q + 104, .width = 200, .enabled = true}};
}

std::optional<GameOverButton> gameOverButtonAt(float mouseX, float mouseY, const GuiScale& s) {
    return buttonAt<GameOverButton>(gameOverButtons(s), mouseX, mouseY, s);
}

std::optional<PauseButton> pauseButtonAt(float mouseX, float mouseY, const GuiScale& s) {
    return buttonAt<PauseButton>(pauseButtons(s), mouseX, mouseY, s);
}

// The phase is the tick within the pulse plus the partial tick: tick 12 with 0.5 gives 2.5 / 10, a
// quarter turn, where the sine peaks and the grey is 255. At phase 0 it is 204.
uint8_t savingTextGrey(uint32_t pauseTicks, float partialTick) {
    const float f = (float(pauseTicks % kSavingPulseTicks) + partialTick) / float(kSavingPulseTicks);
    const float b = tableSin(f * std::numbers::pi_v<float> * 2);
    return static_cast<uint8_t>((b * 0.2f + 0.8f) * 255);
}

void drawGameOverScreen(const ScreenContext& c) {
    const GuiPass pass;
    MeshBuilder text(c.memory);
    drawMenu(c, kGameOverTop, kGameOverBottom, gameOverButtons(c.scale), "Game over!", 30, text);
}

void drawPauseScreen(const ScreenContext& c, bool saving, uint32_t pauseTicks, float partialTick) {
    const GuiPass pass;
    MeshBuilder text(c.memory);
    if (saving || pauseTicks < kSavingTextTicks) {
        // Held in 32 bits because multiplying by 0x010101 copies the grey into red, green and
        // blue: 204 becomes 0xCCCCCC, and its shadow 51 becomes 0x333333.
        const uint32_t v = savingTextGrey(pauseTicks, partialTick);
        const float x = 8, y = c.scale.heightCeil - 16;
        drawText(text, c.font, "Saving level..", x + 1, y + 1, 0xFF000000u | (v / 4) * 0x010101u, c.scale);
        drawText(text, c.font, "Saving level..", x, y, 0xFF000000u | v * 0x010101u, c.scale);
    }
    drawMenu(c, kPauseTop, kPauseBottom, pauseButtons(c.scale), "Game menu", 40, text);
}

} // namespace quarrow
