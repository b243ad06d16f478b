/*
 * Draws the form for joining a server by address and gives the hit areas its clicks need.
 * Positions are worked out anew from the GUI scale, measured from the floored centre and quarter
 * height, so nothing is cached when the window changes. The draw lays the menu background first,
 * then gathers boxes in one builder and text in another, and submits the boxes before the text.
 */
#include "client/gui/multiplayer_screen.h"

#include <cmath>

#include "client/gui/font.h"
#include "client/render/shader_program.h"

namespace quarrow {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kNoteColor = 0xFFA0A0A0;
constexpr uint32_t kFailureColor = 0xFFFF6060;
constexpr float kFieldWidth = 200;

float centreOf(const GuiScale& s) { return std::floor(s.widthCeil / 2); }
float quarterOf(const GuiScale& s) { return std::floor(s.heightCeil / 4); }

} // namespace

std::array<Button, 2> multiplayerButtons(const GuiScale& s, const TextField& address) {
    const float left = centreOf(s) - 100, q = quarterOf(s);
    // An empty address disables Connect; the list must be rebuilt after an edit for the flag to
    // follow.
    return {Button{.label = "Connect", .x = left, .y = q + 108, .width = kFieldWidth, .enabled = address.length != 0},
            Button{.label = "Cancel", .x = left, .y = q + 132, .width = kFieldWidth, .enabled = true}};
}

// Repeats the position and width given to drawTextField below; moving one without the other would
// put clicks beside the visible field.
bool onAddressField(GuiPoint p, const GuiScale& s) {
    return insideRect(p, centreOf(s) - 100, quarterOf(s) + 58, kFieldWidth, kButtonHeight);
}

void drawMultiplayerScreen(const ScreenContext& c, const TextField& address, std::string_view failure) {
    const GuiPass pass;
    drawMenuBackground(c);
    const GuiScale& s = c.scale;
    const float cx = centreOf(s), q = quarterOf(s);
    MeshBuilder sheet(c.memory), text(c.memory);
    const GuiPoint mouse = mouseGuiPoint(c.mouseX, c.mouseY, s);
    for (const Button& b : multiplayerButtons(s, address)) {
        drawButton(sheet, text, c.font, b, buttonHovered(b, mouse), s);
    }
    // This title alone is centred without rounding: an odd width puts it at a half unit.
    constexpr std::string_view kTitle = "Play Multiplayer";
    // The division is done in float: a width of 85 moves the title left by 42.5, where
    // centredTextX would use 42.
    drawShadowedText(text, c.font, kTitle, cx - float(textWidth(c.font.widths, kTitle)) / 2, q - 40, kWhite, s);
    drawShadowedText(text, c.font, "Stoneholm Multiplayer is currently not finished, but there", cx - 140, q,
                     kNoteColor, s);
    drawShadowedText(text, c.font, "is some buggy early testing going on.", cx - 140, q + 9, kNoteColor, s);
    drawShadowedText(text, c.font, "Enter the IP of a server to connect to it:", cx - 140, q + 36, kNoteColor, s);
    drawTextField(sheet, text, c.font, address, cx - 100, q + 58, kFieldWidth, s);
    // The failure line sits at q + 84, between the field at q + 58 and the Connect button at q +
    // 108.
    if (!failure.empty())
        drawShadowedText(text, c.font, failure, centredTextX(c.font, failure, cx), q + 84, kFailureColor, s);
    // Labels and the typed address must come after the boxes they lie on, as depth testing is off.
    drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Gui).id);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace quarrow
