/*
 * Appends the quads of buttons, gradients and scrolling lists to mesh builders, and works out how
 * wheel, drag and thumb move a list. Functions that take a MeshBuilder only add to it, so the
 * caller picks the layer order and draws it with the matching texture. Those that take a
 * ScreenContext build their own mesh and draw it before they return. Nothing is kept between
 * calls: a scroll goes in as an argument and the new one comes back. Clamp, drag and bar all rest
 * on listScrollLimit, so they agree on when a list can scroll.
 */
#include "client/gui/widgets.h"

#include <algorithm>
#include <cmath>

#include "client/render/shader_program.h"

namespace quarrow {

namespace {

constexpr float kSheet = 256;         // "gui/gui.png" is 256 x 256
constexpr float kFaceTop = 46;        // the disabled face's first row; each face is 20 rows
constexpr float kFaceColumns = 200;   // a face's width in the sheet
constexpr float kBackgroundTile = 32; // units one repeat of the background covers
constexpr uint32_t kBackgroundTint = 0xFF404040;
constexpr uint32_t kDimTop = 0xC0101010; // the in-game gradient
constexpr uint32_t kDimBottom = 0xD0101010;
constexpr float kShadowDepth = 4;
constexpr float kMinThumb = 32;

uint32_t labelColor(const Button& b, bool hovered) {
    if (!b.enabled) return 0xFFA0A0A0;
    return hovered ? 0xFFFFFFA0 : 0xFFE0E0E0;
}

} // namespace

void addGradientRect(MeshBuilder& builder, const GuiScale& s, GuiRect r, uint32_t topArgb, uint32_t bottomArgb) {
    const uint32_t top = vertexColor(topArgb), bottom = vertexColor(bottomArgb);
    const Float2 uv = kWhiteTexelUv;
    // Corners go clockwise from the top left, so the colours must be listed as two tops, then two
    // bottoms.
    addQuad(builder,
            {guiVertex(s, r.left, r.top), guiVertex(s, r.right, r.top), guiVertex(s, r.right, r.bottom),
             guiVertex(s, r.left, r.bottom)},
            {uv, uv, uv, uv}, {top, top, bottom, bottom});
}

bool buttonHovered(const Button& b, GuiPoint mouse) {
    return b.enabled && insideRect(mouse, b.x, b.y, b.width, kButtonHeight);
}

void drawButtonBackground(MeshBuilder& sheet, float x, float y, float width, ButtonFace face, const GuiScale& scale) {
    const float half = width / 2;
    // The enum's value picks the row in the sheet: Disabled starts at 46, Normal at 66, Hovered at
    // 86. Reordering ButtonFace would swap the faces.
    const float v0 = (kFaceTop + 20 * float(face)) / kSheet, v1 = v0 + 20 / kSheet;
    // A button 150 wide takes columns 0 to 75 here and 125 to 200 for its right half, so both end
    // borders survive.
    addGuiQuad(sheet, scale, {x, y, x + half, y + kButtonHeight}, {0, v0, half / kSheet, v1}, 0xFFFFFFFF);
    addGuiQuad(sheet, scale, {x + half, y, x + width, y + kButtonHeight},
               {(kFaceColumns - half) / kSheet, v0, kFaceColumns / kSheet, v1}, 0xFFFFFFFF);
}

void drawButton(MeshBuilder& sheet, MeshBuilder& text, const Font& font, const Button& b, bool hovered,
                const GuiScale& scale) {
    // Enabled is tested again, so a caller that passes hovered for a disabled button still gets
    // the grey face and label.
    const bool lit = b.enabled && hovered;
    const ButtonFace face = !b.enabled ? ButtonFace::Disabled : lit ? ButtonFace::Hovered : ButtonFace::Normal;
    drawButtonBackground(sheet, b.x, b.y, b.width, face, scale);
    const float x = b.x + std::floor(b.width / 2) - float(textWidth(font.widths, b.label) / 2);
    drawShadowedText(text, font, b.label, x, b.y + 6, labelColor(b, lit), scale);
}

void drawMenuBackground(const ScreenContext& c) {
    const GuiScale& s = c.scale;
    MeshBuilder builder(c.memory);
    // Texture coordinates run past 1, so the tiling needs a repeating texture: 320 units across
    // give 10 repeats.
    addGuiQuad(builder, s, {0, 0, s.widthCeil, s.heightCeil},
               {0, 0, s.widthCeil / kBackgroundTile, s.heightCeil / kBackgroundTile}, kBackgroundTint);
    drawTexturedBuilder(builder, c.shader, c.texture(TextureId::Background).id);
}

void drawScreenBackground(const ScreenContext& c, InGame inGame) {
    if (inGame == InGame::No) {
        drawMenuBackground(c);
        return;
    }
    // The gradient's texture coordinates point into the GUI sheet, so that texture must be bound
    // although no picture of it shows.
    MeshBuilder builder(c.memory);
    addGradientRect(builder, c.scale, {0, 0, c.scale.widthCeil, c.scale.heightCeil}, kDimTop, kDimBottom);
    drawTexturedBuilder(builder, c.shader, c.texture(TextureId::Gui).id);
}

// The 4 is the gap above the first row. Ten rows (360) in a view of 200 give 164, which puts the
// last row's end exactly on the view's bottom.
float listScrollLimit(ListScroll list) { return list.content - (list.view - 4); }

float clampListScroll(ListScroll list, float scroll) {
    const float m = listScrollLimit(list);
    // For a short list the upper bound is not above 0 and wins over any scroll: 72 units in a view
    // of 200 give -124, so the result is -62.
    return std::min(std::max(scroll, 0.0f), m >= 0 ? m : std::trunc(m / 2));
}

float wheelListScroll(ListScroll list, float scroll, float wheelY, float step) {
    return clampListScroll(list, scroll - wheelY * step);
}

float scrollThumbHeight(ListScroll list) {
    float thumb = list.view * list.view / list.content;
    if (!(thumb <= list.view - 8)) thumb = list.view - 8; // also for an empty list's 0 / 0
    // The minimum comes last, so in a view under 40 units it beats the V - 8 cap.
    return std::max(thumb, kMinThumb);
}

float dragListScroll(ListScroll list, float scroll, float dyUnits) {
    const float m = listScrollLimit(list);
    if (m <= 0) return scroll;
    // The thumb travels V - thumb while the list travels M. With V 200 and C 400 the thumb is 100
    // and M is 204, so a drag of 10 scrolls by 20.4 and the thumb stays under the mouse.
    return std::min(m, std::max(scroll + dyUnits * m / (list.view - scrollThumbHeight(list)), 0.0f));
}

bool onScrollBar(ListScroll list, float barLeft, GuiPoint p) {
    return listScrollLimit(list) > 0 && p.x >= barLeft && p.x <= barLeft + kScrollBarWidth && p.y >= kListTop &&
           p.y <= kListTop + list.view;
}

void drawListBands(const ScreenContext& c, float b) {
    const GuiScale& s = c.scale;
    const float u = s.widthCeil / kBackgroundTile;
    MeshBuilder builder(c.memory);
    addGuiQuad(builder, s, {0, 0, s.widthCeil, kListTop}, {0, 0, u, 1}, kBackgroundTint);
    addGuiQuad(builder, s, {0, b, s.widthCeil, s.heightCeil},
               {0, b / kBackgroundTile, u, s.heightCeil / kBackgroundTile}, kBackgroundTint);
    drawTexturedBuilder(builder, c.shader, c.texture(TextureId::Background).id);
}

void drawListShadows(MeshBuilder& sheet, const GuiScale& s, float b) {
    // Both colours are black, so only the opacity fades, from the band's edge into the list.
    addGradientRect(sheet, s, {0, kListTop, s.widthCeil, kListTop + kShadowDepth}, 0xFF000000, 0x00000000);
    addGradientRect(sheet, s, {0, b - kShadowDepth, s.widthCeil, b}, 0x00000000, 0xFF000000);
}

void drawListScrollBar(MeshBuilder& sheet, const GuiScale& s, ListScroll list, float scroll, float x) {
    const float m = listScrollLimit(list);
    if (m <= 0) return;
    const float thumb = scrollThumbHeight(list);
    // At scroll M the thumb's foot meets the track's foot. The max keeps it on the track if the
    // scroll is negative.
    const float top = std::max(kListTop + (list.view - thumb) * scroll / m, kListTop);
    addSolidRect(sheet, s, {x, kListTop, x + kScrollBarWidth, kListTop + list.view}, 0xFF000000);
    addSolidRect(sheet, s, {x, top, x + kScrollBarWidth, top + thumb}, 0xFF808080);
    // One unit short at the right and the foot, so the darker grey below shows as an edge.
    addSolidRect(sheet, s, {x, top, x + kScrollBarWidth - 1, top + thumb - 1}, 0xFFC0C0C0);
}

} // namespace quarrow
