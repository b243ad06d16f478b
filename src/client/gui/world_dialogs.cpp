/*
 * Lays out and draws the form for creating or renaming a world, the question before a deletion,
 * and the loading screen. Each draw paints the menu background first; the form and the question
 * then gather faces and text in ScreenMeshes and draw them together at the end, while the loading
 * screen draws its bar and its text separately. Button rectangles come from functions that callers
 * can use for clicks too, and the field tests share their constants with the form's draw, so a
 * layout change belongs in those places. Nothing is remembered between frames.
 */
#include "client/gui/world_dialogs.h"

#include <cmath>
#include <cstdint>

#include "client/gui/screen_text.h"
#include "client/render/shader_program.h"

namespace quarrow {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kLabelColor = 0xFFA0A0A0;
constexpr uint32_t kTrackColor = 0xFF808080;
constexpr uint32_t kFillColor = 0xFF80FF80;
constexpr float kFieldWidth = 200;
constexpr float kNameFieldY = 60;
constexpr float kSeedFieldY = 116;
constexpr size_t kFolderLineBytes = 96;
constexpr std::string_view kSavedInText = "Will be saved in: ";

float centreOf(const GuiScale& s) { return std::floor(s.widthCeil / 2); }

// The frame's two builders, drawn in order (faces, then text) when the
// screen is complete.
struct ScreenMeshes {
    explicit ScreenMeshes(const ScreenContext& c) : context(c), sheet(c.memory), text(c.memory) {}
    void draw() const {
        drawTexturedBuilder(sheet, context.shader, context.texture(TextureId::Gui).id);
        drawTexturedBuilder(text, context.shader, context.font.texture);
    }
    // A reference, so the context must outlive this object; the draws here keep it as a local for
    // one frame.
    const ScreenContext& context;
    MeshBuilder sheet, text;
};

void drawButtons(ScreenMeshes& m, std::span<const Button> buttons) {
    // Button rectangles are in GUI units, so the window's mouse position is converted before the
    // hover test.
    const GuiPoint mouse = mouseGuiPoint(m.context.mouseX, m.context.mouseY, m.context.scale);
    for (const Button& b : buttons)
        drawButton(m.sheet, m.text, m.context.font, b, buttonHovered(b, mouse), m.context.scale);
}

void centredLine(ScreenMeshes& m, std::string_view text, float y) {
    const ScreenContext& c = m.context;
    drawShadowedText(m.text, c.font, text, centredTextX(c.font, text, centreOf(c.scale)), y, kWhite, c.scale);
}

void addCreateNotes(ScreenMeshes& m, const CreateWorldForm& form, float left) {
    const ScreenContext& c = m.context;
    std::array<char, kFolderLineBytes> buffer;
    // The fallback when the folder name does not fit: the label without its trailing space. The
    // label takes 18 of the 96 bytes, so names up to 78 bytes are shown.
    std::string_view line = kSavedInText.substr(0, kSavedInText.size() - 1);
    if (kSavedInText.size() + form.previewView().size() <= buffer.size()) {
        std::copy(kSavedInText.begin(), kSavedInText.end(), buffer.begin());
        std::copy(form.previewView().begin(), form.previewView().end(), buffer.begin() + kSavedInText.size());
        // The view points into the local buffer, which must therefore live until the text has been
        // drawn below.
        line = {buffer.data(), kSavedInText.size() + form.previewView().size()};
    }
    drawShadowedText(m.text, c.font, line, left, 85, kLabelColor, c.scale);
    drawShadowedText(m.text, c.font, "Seed for the World Generator", left, 104, kLabelColor, c.scale);
    drawShadowedText(m.text, c.font, "Leave blank for a random seed", left, 140, kLabelColor, c.scale);
}

} // namespace

std::array<Button, 2> createWorldButtons(const GuiScale& s, const CreateWorldForm& form) {
    // Half the 200-unit width to the left of the centre lines the buttons up with the fields. At a
    // height of 240, q is 60 and the buttons sit at 168 and 192.
    const float left = centreOf(s) - 100, q = std::floor(s.heightCeil / 4);
    return {Button{.label = form.renaming ? "Rename" : "Create New World",
                   .x = left,
                   .y = q + 108,
                   .width = kFieldWidth,
                   .enabled = form.name.length != 0},
            Button{.label = "Cancel", .x = left, .y = q + 132, .width = kFieldWidth, .enabled = true}};
}

bool onNameField(GuiPoint p, const GuiScale& s) {
    return insideRect(p, centreOf(s) - 100, kNameFieldY, kFieldWidth, kButtonHeight);
}

bool onSeedField(GuiPoint p, const GuiScale& s, const CreateWorldForm& form) {
    return !form.renaming && insideRect(p, centreOf(s) - 100, kSeedFieldY, kFieldWidth, kButtonHeight);
}

void drawCreateWorldScreen(const ScreenContext& c, const CreateWorldForm& form) {
    // A named local, so the pass lasts until the function returns and spans every draw in it.
    const GuiPass pass;
    drawMenuBackground(c);
    const GuiScale& s = c.scale;
    const float left = centreOf(s) - 100;
    ScreenMeshes m(c);
    drawButtons(m, createWorldButtons(s, form));
    drawTextField(m.sheet, m.text, c.font, form.name, left, kNameFieldY, kFieldWidth, s);
    // Renaming has no seed, so the field is left out here, and onSeedField refuses clicks on the
    // same area.
    if (!form.renaming) drawTextField(m.sheet, m.text, c.font, form.seed, left, kSeedFieldY, kFieldWidth, s);
    centredLine(m, form.renaming ? "Rename World" : "Create New World", std::floor(s.heightCeil / 4) - 40);
    drawShadowedText(m.text, c.font, "World Name", left, 47, kLabelColor, s);
    if (!form.renaming) addCreateNotes(m, form, left);
    m.draw();
}

std::array<Button, 2> deleteWorldButtons(const GuiScale& s) {
    // The two 150-unit buttons end and start 5 units from the centre, which leaves a gap of 10. At
    // a height of 240 they sit at 136, below the warning at 90.
    const float centre = centreOf(s), y = std::floor(s.heightCeil / 6) + 96;
    return {Button{.label = "Delete", .x = centre - 155, .y = y, .width = 150, .enabled = true},
            Button{.label = "Cancel", .x = centre + 5, .y = y, .width = 150, .enabled = true}};
}

std::string_view deleteWarningLine(std::span<char, 96> buffer, std::string_view displayName) {
    // If no warning can be made for this name, the fixed sentence stands in, so the screen still
    // has a line to show.
    return deleteWorldWarningText(buffer, displayName).value_or(kLostForeverText);
}

void drawDeleteWorldScreen(const ScreenContext& c, std::string_view warning) {
    const GuiPass pass;
    drawMenuBackground(c);
    ScreenMeshes m(c);
    drawButtons(m, deleteWorldButtons(c.scale));
    centredLine(m, "Are you sure you want to delete this world?", 70);
    centredLine(m, warning, 90);
    m.draw();
}

// Multiplying first keeps the fraction: 3 of 8 gives 300 / 8 = 37, while dividing first would give
// 0. The result is not capped, so done must not exceed total if 100 is to be the end.
uint64_t loadingPercent(uint64_t done, uint64_t total) { return total == 0 ? 0 : done * 100 / total; }

void drawLoadingScreen(const ScreenContext& c, std::string_view title, uint64_t percent, bool showBar) {
    const GuiPass pass;
    drawMenuBackground(c);
    const GuiScale& s = c.scale;
    const float centre = centreOf(s), middle = std::floor(s.heightCeil / 2);
    if (showBar) {
        // One percent is one unit of the 100-unit track: 37 fills from centre - 50 to centre - 13.
        // Values from 0 to 100 pass through the casts unchanged, and nothing here clamps larger
        // ones.
        const auto units = float(static_cast<int32_t>(static_cast<uint32_t>(percent)));
        MeshBuilder bar(c.memory);
        addSolidRect(bar, s, {centre - 50, middle + 16, centre + 50, middle + 18}, kTrackColor);
        // Added after the track so that the green lies over the grey.
        addSolidRect(bar, s, {centre - 50, middle + 16, centre - 50 + units, middle + 18}, kFillColor);
        drawPlainMesh(bar, c.shader);
    }
    MeshBuilder text(c.memory);
    const auto centredC = [&](std::string_view line, float y) {
        const float x = std::floor((s.widthCeil - float(textWidth(c.font.widths, line))) / 2);
        drawShadowedText(text, c.font, line, x, y, kWhite, s);
    };
    centredC(title, middle - 20);
    centredC("Building terrain", middle + 4);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace quarrow
