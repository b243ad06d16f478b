/*
 * Draws the pack list with its bands, buttons and hint, and finds the pack row under a point. Rows
 * are placed from the scroll by one helper, and the hit test inverts the same arithmetic, so the
 * two have to change together. The list is drawn first and the bands over it; title, buttons and
 * scroll bar are collected separately and drawn last.
 */
#include "client/gui/texture_pack_screen.h"

#include <cmath>

#include "client/gui/gui_draw.h"

namespace quarrow {

namespace {

constexpr float kBackgroundTile = 32;
constexpr float kIconSize = 32;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF808080;

float centreX(const GuiScale& s) { return std::floor(s.widthCeil / 2); }
// With 36-unit rows and scroll 50, row 2 starts at 36 - 50 + 72 = 58.
float rowTop(size_t i, float scroll) { return 36 - scroll + kListRowHeight * float(i); }
// A row that starts above 0 can be left out, since its 32-unit icon and its texts end before the
// list area begins at 32.
bool rowShown(float y, const GuiScale& s) { return y >= 0 && y <= packListBottom(s.heightCeil); }

// The whole screen's tile, then the list area darker, its pattern moving with the list.
void drawBackgrounds(const ScreenContext& c, float scroll) {
    const GuiScale& s = c.scale;
    const float u = s.widthCeil / kBackgroundTile, bottom = packListBottom(s.heightCeil);
    MeshBuilder builder(c.memory);
    addGuiQuad(builder, s, {0, 0, s.widthCeil, s.heightCeil}, {0, 0, u, s.heightCeil / kBackgroundTile}, 0xFF404040);
    addGuiQuad(builder, s, {0, kListTop, s.widthCeil, bottom},
               {0, (kListTop + scroll) / kBackgroundTile, u, (bottom + scroll) / kBackgroundTile}, 0xFF202020);
    drawTexturedBuilder(builder, c.shader, c.texture(TextureId::Background).id);
}

// The black box is 1 unit smaller on each side than the grey one, which leaves a 1-unit frame. Its
// fill would hide the row's contents, so this has to be drawn before the icons and texts.
void drawSelectionMark(const ScreenContext& c, float left, float y) {
    MeshBuilder builder(c.memory);
    addSolidRect(builder, c.scale, {left, y - 2, left + 220, y + 34}, kGrey);
    addSolidRect(builder, c.scale, {left + 1, y - 1, left + 219, y + 33}, 0xFF000000);
    drawTexturedBuilder(builder, c.shader, c.texture(TextureId::Gui).id);
}

// Each icon is its own texture: one draw a shown row.
void drawIcons(const ScreenContext& c, std::span<const Texture> icons, size_t count, float left, float scroll) {
    // Both bounds are checked, so if there are fewer icons than entries the remaining rows just
    // have no icon.
    for (size_t i = 0; i < count && i < icons.size(); ++i) {
        const float y = rowTop(i, scroll);
        if (!rowShown(y, c.scale)) continue;
        MeshBuilder builder(c.memory);
        addGuiQuad(builder, c.scale, {left + 2, y, left + 2 + kIconSize, y + kIconSize}, {0, 0, 1, 1}, kWhite);
        drawTexturedBuilder(builder, c.shader, icons[i].id);
    }
}

// The rows share the font texture, so their texts go into one builder and one draw.
void drawRowTexts(const ScreenContext& c, std::span<const TexturePackEntry> entries, float left, float scroll) {
    MeshBuilder text(c.memory);
    for (size_t i = 0; i < entries.size(); ++i) {
        const float y = rowTop(i, scroll);
        if (!rowShown(y, c.scale)) continue;
        drawShadowedText(text, c.font, entries[i].name, left + 36, y + 1, kWhite, c.scale);
        drawShadowedText(text, c.font, entries[i].line1, left + 36, y + 12, kGrey, c.scale);
        drawShadowedText(text, c.font, entries[i].line2, left + 36, y + 22, kGrey, c.scale);
    }
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace

ListScroll packListScroll(size_t entries, float heightCeil) {
    // The 83 units are the 32 above the list and the 51 below it. Three packs give a content of
    // 108 units.
    return {.content = kListRowHeight * float(entries), .view = heightCeil - 83};
}

float packListBottom(float heightCeil) { return heightCeil - 51; }

std::optional<size_t> packRowAt(GuiPoint p, float scroll, size_t entries, const GuiScale& s) {
    const float cx = centreX(s);
    if (p.x < cx - kPackListHalfWidth || p.x > cx + kPackListHalfWidth) return std::nullopt;
    if (p.y < kListTop || p.y >= packListBottom(s.heightCeil)) return std::nullopt;
    // Measured from the top of row 0, 4 units below the list's top edge. With scroll 50 a point at
    // y 100 gives 114, which is row 3, drawn from y 94.
    const float offset = scroll + (p.y - kListTop) - 4;
    // Covers the 4-unit margin above the first row, and has to come before the cast, which is
    // undefined for a negative value.
    if (offset < 0) return std::nullopt;
    const auto row = size_t(std::floor(offset / kListRowHeight));
    if (row >= entries) return std::nullopt;
    return row;
}

Button openPackFolderButton(const GuiScale& s) {
    return {"Open texture pack folder", centreX(s) - 154, s.heightCeil - 48, 150, true};
}
Button packScreenDoneButton(const GuiScale& s) { return {"Done", centreX(s) + 4, s.heightCeil - 48, 150, true}; }
float packScrollBarLeft(const GuiScale& s) { return centreX(s) + 124; }

void drawTexturePackScreen(const ScreenContext& c, std::span<const TexturePackEntry> entries,
                           std::span<const Texture> icons, std::optional<size_t> selected, float scroll) {
    const GuiScale& s = c.scale;
    const float cx = centreX(s), left = cx - kPackListHalfWidth, bottom = packListBottom(s.heightCeil);
    const GuiPass pass;
    drawBackgrounds(c, scroll);
    // The selection may be absent or point past the list, so the index is tested before its row is
    // used.
    if (selected && *selected < entries.size() && rowShown(rowTop(*selected, scroll), s))
        drawSelectionMark(c, left, rowTop(*selected, scroll));
    drawIcons(c, icons, entries.size(), left, scroll);
    drawRowTexts(c, entries, left, scroll);
    // Drawn over the rows to cover the parts that stick out of the list at either edge.
    drawListBands(c, bottom);

    // New builders, flushed after the bands, so that the title and buttons are not covered by
    // them. The sheet goes before the text to keep labels on top of their buttons.
    MeshBuilder sheet(c.memory), text(c.memory);
    drawListShadows(sheet, s, bottom);
    drawListScrollBar(sheet, s, packListScroll(entries.size(), s.heightCeil), scroll, packScrollBarLeft(s));
    const GuiPoint mouse = mouseGuiPoint(c.mouseX, c.mouseY, s);
    for (const Button& b : {openPackFolderButton(s), packScreenDoneButton(s)})
        drawButton(sheet, text, c.font, b, buttonHovered(b, mouse), s);
    constexpr std::string_view kTitle = "Select Texture Pack";
    drawShadowedText(text, c.font, kTitle, centredTextX(c.font, kTitle, cx), 16, kWhite, s);
    constexpr std::string_view kHint = "(Place texture pack files here)";
    drawShadowedText(text, c.font, kHint, cx - 77 - float(textWidth(c.font.widths, kHint) / 2), s.heightCeil - 26,
                     kGrey, s);
    drawTexturedBuilder(sheet, c.shader, c.texture(TextureId::Gui).id);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace quarrow
