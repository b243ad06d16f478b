// The texture-pack screen: the packs in a scrolling list of 36-unit rows,
// each with its icon, name and two description lines, a frame on the pack
// in use, "Open texture pack folder" and "Done". The list and its icons
// exist only while the screen is open; the draw and the click handler
// (app/texture_pack_menu.h) share the geometry below.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "client/gui/widgets.h"
#include "client/render/texture_pack_list.h"
#include "client/render/texture_set.h"

namespace quarrow {

struct TexturePackScreenState {
    std::vector<TexturePackEntry> entries; // entry 0 the built-in "Default"
    std::vector<Texture> icons;            // one per entry, same order
    float scroll = 0;                      // GUI units; 0 shows the first row at the top
    bool listDrag = false;                 // the scroll bar follows the mouse
};

inline constexpr float kPackListHalfWidth = 110; // the list spans cx - 110 .. cx + 110, both included

// The list area runs from y 32 to H - 51; its scroll is the world list's
// arithmetic with a view of H - 83 units.
ListScroll packListScroll(size_t entries, float heightCeil);
float packListBottom(float heightCeil);
// The row under the point, none outside the list area, above the first
// row or below the last.
std::optional<size_t> packRowAt(GuiPoint point, float scroll, size_t entries, const GuiScale& scale);

Button openPackFolderButton(const GuiScale& scale);
Button packScreenDoneButton(const GuiScale& scale);
float packScrollBarLeft(const GuiScale& scale);

// One frame; `selected` is the entry whose name is the skin option, and
// `scroll` is already clamped.
void drawTexturePackScreen(const ScreenContext& context, std::span<const TexturePackEntry> entries,
                           std::span<const Texture> icons, std::optional<size_t> selected, float scroll);

} // namespace quarrow
