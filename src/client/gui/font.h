// The one bitmap font: the built-in sheet of 16 by 16 glyph cells of 8 by 8
// pixels, one per byte value. Text is drawn byte by byte, one quad a byte,
// advancing by the glyph's width; no decoding, wrapping or colour codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/gui/gui_draw.h"
#include "core/error.h"
#include "core/player/chat.h"

namespace quarrow {

struct Font {
    uint32_t texture = 0; // GL name of the glyph sheet
    GlyphWidths widths{}; // advance of each byte, in GUI units
};

// The sheet as a texture, recoloured in anaglyph mode; the widths come from
// its alpha, before any recolouring.
Result<Font> loadFont(bool anaglyph);
void deleteFont(Font& font);

// Appends one glyph quad per byte at the pen (x, y), in colour 0xAARRGGBB;
// the builder is drawn with the font's texture.
void drawText(MeshBuilder& builder, const Font& font, std::string_view text, float x, float y, uint32_t argb,
              const GuiScale& scale);

// The shadow of a text colour: red, green and blue divided by 4, alpha kept.
constexpr uint32_t shadowColor(uint32_t argb) { return (argb & 0xFF000000u) | (argb >> 2 & 0x003F3F3Fu); }
// The shadow one unit right and down first, then the text over it.
void drawShadowedText(MeshBuilder& builder, const Font& font, std::string_view text, float x, float y, uint32_t argb,
                      const GuiScale& scale);

// The left edge of a text centred on `centre`: centre - floor(width / 2).
float centredTextX(const Font& font, std::string_view text, float centre);

// Each glyph corner of a pen position is scaled and turned about a centre,
// in GUI units; a negative angle turns counter-clockwise on the screen.
struct TextTransform {
    float centreX = 0, centreY = 0;
    float scale = 1;
    float angle = 0; // radians
};
void drawRotatedText(MeshBuilder& builder, const Font& font, std::string_view text, float x, float y, uint32_t argb,
                     const TextTransform& transform, const GuiScale& scale);

} // namespace quarrow
