/*
 * Draws the title screen and finds the button under the mouse, both from one table of button
 * positions. It also supplies the splash: a line is picked from the built-in text or by date, and
 * the caller passes it back in with each frame, where its size follows the clock. The frame is
 * layered as background, logo, button sprites and finally text, so the splash lies over the logo.
 */
#include "client/gui/title_screen.h"

#include <cmath>
#include <numbers>

#include "client/render/builtin_images.h"
#include "client/render/gl_procs.h"
#include "client/render/shader_program.h"
#include "core/sine_table.h"

namespace quarrow {

namespace {

constexpr float kLogoTop = 30;
constexpr float kLogoHalfWidth = 155; // each half is 155 x 44 units, one texel a unit
constexpr float kLogoHeight = 44;
constexpr float kLogoSheet = 256;
constexpr float kSplashOffsetX = 90; // the splash's centre, right of the screen's middle
constexpr float kSplashCentreY = 70;
constexpr float kSplashAngle = -0.34906584f; // -20 degrees: leaning up to the right
constexpr uint32_t kSplashColor = 0xFFFFFF00;
constexpr uint32_t kEditionColor = 0xFF505050;
constexpr uint32_t kMakerColor = 0xFFFFFFFF;

struct TitleButtonRow {
    std::string_view label;
    int leftFromCentre; // relative to floor(W / 2)
    int top;            // below floor(H / 4) + 48
    int width;
};
// The order is part of the contract: titleButtonAt casts a row's index to TitleButton, and the
// assert below checks the count but not the order. The two 98-unit buttons with the 4-unit gap
// between them fill the same 200 units as the rows above.
constexpr TitleButtonRow kTitleButtons[] = {
    {"Singleplayer", -100, 0, 200}, {"Multiplayer", -100, 24, 200}, {"Mods and Texture Packs", -100, 48, 200},
    {"Options...", -100, 84, 98},   {"Quit Game", 2, 84, 98},
};
static_assert(std::size(kTitleButtons) == kTitleButtonCount);

struct DateLine {
    int month, day;
    std::string_view line;
};
constexpr DateLine kDateLines[] = {
    {11, 9, "Happy birthday, ul!"},
    {6, 1, "Happy birthday, Tarvo!"},
    {12, 24, "Merry X-mas!"},
    {1, 1, "Happy new year!"},
};

// Returns a view of the embedded bytes, not a copy. splashLines keeps such views in a static, so
// the bytes must last as long as the program.
std::string_view builtinText(std::string_view name) {
    const auto bytes = findEmbeddedFile(builtinTexts(), name);
    QUARROW_CHECK(bytes.has_value(), "every text the client shows is built in");
    return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

// Each line has to end in a newline, the last one included, or the check fails. Text after the
// final line read is ignored.
std::array<std::string_view, kSplashLineCount> readSplashLines() {
    std::array<std::string_view, kSplashLineCount> lines;
    std::string_view rest = builtinText(kSplashTextName);
    for (std::string_view& line : lines) {
        const size_t end = rest.find('\n');
        QUARROW_CHECK(end != std::string_view::npos, "the built-in splash text holds 226 lines");
        line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
    return lines;
}

// The logo is 310 units wide, but its halves are stacked in the sheet: the left one at v 0 to 44,
// the right one at 45 to 89. At W 427 they start at x 76 and 231.
void drawLogo(const ScreenContext& c) {
    const float left = std::floor(c.scale.widthCeil / 2) - 137;
    constexpr float u1 = kLogoHalfWidth / kLogoSheet;
    MeshBuilder builder(c.memory);
    addGuiQuad(builder, c.scale, {left, kLogoTop, left + kLogoHalfWidth, kLogoTop + kLogoHeight},
               {0, 0, u1, kLogoHeight / kLogoSheet}, 0xFFFFFFFF);
    addGuiQuad(builder, c.scale, {left + kLogoHalfWidth, kLogoTop, left + 2 * kLogoHalfWidth, kLogoTop + kLogoHeight},
               {0, 45 / kLogoSheet, u1, 89 / kLogoSheet}, 0xFFFFFFFF);
    drawTexturedBuilder(builder, c.shader, c.texture(TextureId::TitleLogo).id);
}

void addSplash(MeshBuilder& text, const ScreenContext& c, std::string_view splash, uint64_t ms) {
    const uint64_t w = textWidth(c.font.widths, splash);
    const TextTransform t{.centreX = std::floor(c.scale.widthCeil / 2) + kSplashOffsetX,
                          .centreY = kSplashCentreY,
                          .scale = splashScale(w, ms),
                          .angle = kSplashAngle};
    // The text is laid out around the origin, and the transform then scales, turns and moves it to
    // the splash's centre. The shadow goes in first so that it lies underneath, and its 1-unit
    // offset is scaled and turned along with the text.
    const float x = -float(w / 2);
    drawRotatedText(text, c.font, splash, x + 1, -7, shadowColor(kSplashColor), t, c.scale);
    drawRotatedText(text, c.font, splash, x, -8, kSplashColor, t, c.scale);
}

void addCornerLines(MeshBuilder& text, const ScreenContext& c) {
    const GuiScale& s = c.scale;
    drawShadowedText(text, c.font, kEditionLine, 2, 2, kEditionColor, s);
    const std::string_view maker = builtinText(kMakerTextName);
    const float w = float(textWidth(c.font.widths, maker));
    drawShadowedText(text, c.font, maker, s.widthCeil - w - 2, s.heightCeil - 10, kMakerColor, s);
}

} // namespace

std::array<Button, kTitleButtonCount> titleButtons(const GuiScale& s) {
    // For H 240 the top is 60 + 48 = 108, which puts the last row of buttons at 192.
    const float centre = std::floor(s.widthCeil / 2), top = std::floor(s.heightCeil / 4) + 48;
    std::array<Button, kTitleButtonCount> buttons;
    for (size_t i = 0; i < kTitleButtonCount; ++i) {
        const TitleButtonRow& row = kTitleButtons[i];
        buttons[i] = {.label = row.label,
                      .x = centre + float(row.leftFromCentre),
                      .y = top + float(row.top),
                      .width = float(row.width),
                      .enabled = true};
    }
    return buttons;
}

// Uses the same buttons and hover test as the drawing, so the button reported is the one shown
// highlighted.
std::optional<TitleButton> titleButtonAt(float mouseX, float mouseY, const GuiScale& scale) {
    const GuiPoint p = mouseGuiPoint(mouseX, mouseY, scale);
    const auto buttons = titleButtons(scale);
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttonHovered(buttons[i], p)) return static_cast<TitleButton>(i);
    }
    return std::nullopt;
}

std::span<const std::string_view> splashLines() {
    // Split on the first call and kept; later calls return the same views.
    static const std::array<std::string_view, kSplashLineCount> lines = readSplashLines();
    return lines;
}

std::string_view pickSplashText(GameRandom& random, std::optional<MonthDay> today) {
    // Drawn before the date is looked at, so the generator advances by the same call on special
    // days as on others.
    const std::string_view drawn = splashLines()[static_cast<size_t>(random.nextInt(int32_t(kSplashLineCount)))];
    if (!today) return drawn;
    for (const DateLine& d : kDateLines) {
        if (d.month == today->month && d.day == today->day) return d.line;
    }
    return drawn;
}

float splashScale(uint64_t textWidth, uint64_t ms) {
    // Taking the remainder before the conversion keeps the float exact however large ms grows.
    const float angle = 2 * std::numbers::pi_v<float> * float(ms % 1000) / 1000;
    // The absolute value gives two pulses a second. A 100-unit line has scale 180 / 132, about
    // 1.36, at ms 0 and shrinks to 170 / 132, about 1.29, at ms 250 and 750. Longer lines get
    // smaller, and the added 32 keeps the divisor above zero for an empty one.
    return (1.8f - std::fabs(tableSin(angle) * 0.1f)) * 100 / float(textWidth + 32);
}

void drawTitleScreen(const ScreenContext& c, std::string_view splash, uint64_t ms) {
    const GuiPass pass;
    drawMenuBackground(c);
    drawLogo(c);
    MeshBuilder sheet(c.memory), text(c.memory);
    const GuiPoint mouse = mouseGuiPoint(c.mouseX, c.mouseY, c.scale);
    for (const Button& b : titleButtons(c.scale)) drawButton(sheet, text, c.font, b, buttonHovered(b, mouse), c.scale);
    addSplash(text, c, splash, ms);
    addCornerLines(text, c);
    // Sprites before text, or the buttons would cover their own labels.
    drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Gui).id);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace quarrow
