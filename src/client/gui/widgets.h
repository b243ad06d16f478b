// The widgets every menu is built from, drawn anew each frame: the button,
// the tiled menu background, the dim in-game background, and the pieces of
// a scrolling list of 36-unit rows (bands, edge shadows, scroll bar) with
// its scroll arithmetic. A screen's draw and its click handler compute the
// same layout from the frame's scale and test the same rectangles.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/gui/font.h"
#include "client/gui/screen_context.h"

namespace quarrow {

inline constexpr float kButtonHeight = 20;

// Built on the fly by the screen that shows it, never kept.
struct Button {
    std::string_view label;
    float x = 0, y = 0; // top-left corner, GUI units
    float width = 200;
    bool enabled = true; // a disabled button is greyed and ignores clicks
};

// The three faces of "gui/gui.png", one under the other.
enum class ButtonFace : uint8_t { Disabled = 0, Normal = 1, Hovered = 2 };

// The mouse lies on an enabled button: it is drawn hovered and takes a click.
bool buttonHovered(const Button& button, GuiPoint mouse);

// The face's two halves: its left `width / 2` columns and its right ones,
// so a narrow button drops the middle of the 200-column face.
void drawButtonBackground(MeshBuilder& sheet, float x, float y, float width, ButtonFace face, const GuiScale& scale);
// The face and the label centred on it, shadowed, into the font builder.
void drawButton(MeshBuilder& sheet, MeshBuilder& text, const Font& font, const Button& button, bool hovered,
                const GuiScale& scale);

// A rectangle on the white texel of "gui/gui.png" whose colour runs from
// its top edge to its bottom edge, into a builder drawn with that sheet.
void addGradientRect(MeshBuilder& builder, const GuiScale& scale, GuiRect rect, uint32_t topArgb, uint32_t bottomArgb);

// "gui/background.png" over the whole screen, once every 32 units, dimmed;
// drawn at once.
void drawMenuBackground(const ScreenContext& context);
// In game the scene stays visible under a dark gradient; otherwise the menu
// background. Drawn at once.
enum class InGame : bool { No, Yes };
void drawScreenBackground(const ScreenContext& context, InGame inGame);

// A scrolling list: content of C units shown in a view from y 32 to its
// bottom b (V = b - 32 units high).
struct ListScroll {
    float content = 0; // C
    float view = 0;    // V
};
inline constexpr float kListTop = 32;
inline constexpr float kListRowHeight = 36;
inline constexpr float kScrollBarWidth = 6;

// M = C - (V - 4): how far the list scrolls; not above 0 when it fits.
float listScrollLimit(ListScroll list);
// Into 0..M; a list that does not fill its view gets M / 2 (truncated), a
// negative scroll that centres its rows.
float clampListScroll(ListScroll list, float scroll);
// One wheel event: `step` units a notch toward the top for a positive
// amount, then the clamp.
float wheelListScroll(ListScroll list, float scroll, float wheelY, float step);
// The thumb's height: V * V / C, at most V - 8, at least 32.
float scrollThumbHeight(ListScroll list);
// A drag of dy GUI units moves the scroll by dy * M / (V - thumb), within 0..M;
// a list without a bar (M <= 0) keeps its scroll.
float dragListScroll(ListScroll list, float scroll, float dyUnits);
// The bar's strip, x from left to left + 6 and y from 32 to b, both edges
// included; only a list with a bar has one.
bool onScrollBar(ListScroll list, float barLeft, GuiPoint mouse);

// The top band (0 to 32) and the bottom band (b to H) in the background's
// pattern, lined up with a full-screen tiling; drawn at once.
void drawListBands(const ScreenContext& context, float listBottom);
// 4-unit shadows inside the bands' edges, into the sheet builder.
void drawListShadows(MeshBuilder& sheet, const GuiScale& scale, float listBottom);
// The track, the thumb and its highlight, into the sheet builder; nothing
// for a list without a bar.
void drawListScrollBar(MeshBuilder& sheet, const GuiScale& scale, ListScroll list, float scroll, float barLeft);

} // namespace quarrow
