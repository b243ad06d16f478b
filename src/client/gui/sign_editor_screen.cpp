/*
 * Draws the sign editor: the title, the "Done" button and a large view of the sign with its text
 * and blinking marks. The board and the text are first built as ordinary sign geometry in block
 * units, then each vertex is turned by the sign's angle and moved to viewport coordinates in
 * place. The angle comes from the block id and metadata, so the sign faces the viewer whichever
 * way it stands in the world.
 */
#include "client/gui/sign_editor_screen.h"

#include <cmath>
#include <numbers>

#include "client/render/gl_procs.h"
#include "client/render/sign_models.h"
#include "core/registry/block_ids.h"

namespace quarrow {

namespace {

constexpr std::string_view kTitle = "Edit sign message:";
constexpr float kSignSize = 93.75f; // GUI units per block
constexpr uint32_t kBlinkHalf = 6;

// Every vertex from block units about the sign's centre to the viewport.
void placeOnScreen(MeshBuilder& builder, float angle, const GuiScale& scale) {
    // Overwrites the vertices, so it must run exactly once for a builder, after all its geometry
    // is in. Depth is taken straight from signEditorPoint, as guiVertex handles only x and y.
    for (Vertex& v : builder.vertices) {
        const Float3 p = signEditorPoint({v.x, v.y, v.z}, angle, scale);
        const Float3 n = guiVertex(scale, p.x, p.y);
        v.x = n.x;
        v.y = n.y;
        v.z = p.z;
    }
}

} // namespace

Button signDoneButton(const GuiScale& s) {
    return Button{.label = "Done",
                  .x = std::floor(s.widthCeil * 0.5f) - 100,
                  .y = std::floor(s.heightCeil * 0.25f) + 120,
                  .width = 200,
                  .enabled = true};
}

float signEditorAngle(uint8_t blockId, uint8_t metadata) {
    float degrees = 0;
    if (blockId == block::kSignPost) {
        // The low four bits count sixteenths of a turn: metadata 4 gives 90 degrees, and 270 once
        // the half turn below is added.
        degrees = float(metadata & 15) * 22.5f;
    } else {
        // A wall sign has four facings; any metadata other than 2, 4 or 5 keeps 0 degrees.
        switch (metadata) {
        case 2: degrees = 180; break;
        case 4: degrees = 90; break;
        case 5: degrees = -90; break;
        default: break;
        }
    }
    return degrees * std::numbers::pi_v<float> / 180 + std::numbers::pi_v<float>;
}

// Shown for ticks 0 to 5, hidden for 6 to 11, shown again from 12.
bool signEditorMarksShown(uint32_t blinkTicks) { return blinkTicks / kBlinkHalf % 2 == 0; }

Float3 signEditorPoint(Float3 v, float angle, const GuiScale& scale) {
    const float c = std::cos(angle), s = std::sin(angle);
    // A turn about the vertical axis; height is not affected.
    const float x = v.x * c + v.z * s, z = v.z * c - v.x * s;
    // Screen y grows downward, so v.y is subtracted: 1.0625 lands on the top edge and 0 about 99.6
    // units below it. At an angle of pi the turn and the mirroring cancel out, and v.x = 0.5 lies
    // 46.875 units right of the middle. The small factor keeps depth close to 0.
    return {std::floor(scale.width * 0.5f) - kSignSize * x, kSignSize * (1.0625f - v.y), 0.001f * z};
}

void drawSignEditScreen(const ScreenContext& c, const SignEditorView& view) {
    const GuiPass pass;
    const GuiScale& s = c.scale;
    drawScreenBackground(c, InGame::Yes);
    MeshBuilder sheet(c.memory), text(c.memory);
    const Button done = signDoneButton(s);
    drawButton(sheet, text, c.font, done, buttonHovered(done, mouseGuiPoint(c.mouseX, c.mouseY, s)), s);
    const float titleX = std::floor(s.widthCeil * 0.5f) - std::floor(float(textWidth(c.font.widths, kTitle)) * 0.5f);
    // The dark copy, one unit right and down, goes in first so that the white title covers it.
    drawText(text, c.font, kTitle, titleX + 1, 41, 0xFF3F3F3F, s);
    drawText(text, c.font, kTitle, titleX, 40, 0xFFFFFFFF, s);

    const float angle = signEditorAngle(view.blockId, view.metadata);
    // Shifts the block so that the turn runs through its middle in x and z. Board and text must
    // get the same corner, or the lines would slide off the board.
    constexpr Float3 kCorner{-0.5f, -0.75f, -0.5f};
    MeshBuilder board(c.memory), lines(c.memory);
    renderSignBoard(board, 1.0f, view.blockId, view.metadata, kCorner);
    renderSignText(lines, c.font, view.blockId, view.metadata, kCorner, view.sign,
                   {view.line, signEditorMarksShown(view.blinkTicks)});
    placeOnScreen(board, angle, s);
    placeOnScreen(lines, angle, s);
    // The depth test is off, so the board's hidden faces are culled instead;
    // x is mirrored on the way to the screen, so its faces toward the viewer
    // keep their usual winding there.
    const GlProcs& g = gl();
    g.Enable(GL_CULL_FACE);
    drawTexturedBuilder(board, c.shader, c.texture(TextureId::Sign).id);
    // Culling is meant for the board alone, so it ends before the text and the button are drawn.
    g.Disable(GL_CULL_FACE);
    // With no depth test, order decides what is on top: the lines must follow the board, and the
    // button's label its face.
    drawTexturedBuilder(lines, c.shader, c.font.texture);
    drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Gui).id);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace quarrow
