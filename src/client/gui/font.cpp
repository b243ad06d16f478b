/*
 * Loads the glyph sheet into a texture and a table of advances, and turns strings into quads in a
 * caller's mesh builder. Loading fills both parts of the Font together, and the draws then just
 * read them. A draw walks the bytes with a moving pen, taking the cell from the byte value and the
 * step from the table. The quads reach the screen when the caller draws the builder with the
 * font's texture.
 */
#include "client/gui/font.h"

#include <array>
#include <cmath>

#include "client/gui/font_widths.h"
#include "client/render/gl_procs.h"
#include "client/render/png_image.h"
#include "client/render/texture_set.h"

namespace quarrow {

namespace {

// Short of a whole cell, so nearest sampling never takes a neighbour's column.
constexpr float kGlyphSize = 7.99f;

// Byte 65 is in column 1, row 4, so its cell starts at pixel (8, 32), which is (0.0625, 0.25) of
// the sheet.
UvRect glyphUv(uint8_t b) {
    const float left = float(8 * (b % 16)), top = float(8 * (b / 16));
    constexpr float kSheet = kFontSheetSize;
    return {left / kSheet, top / kSheet, (left + kGlyphSize) / kSheet, (top + kGlyphSize) / kSheet};
}

} // namespace

Result<Font> loadFont(bool anaglyph) {
    auto image = decodePng(builtinImage(kFontSheetImage.name));
    if (!image) return std::unexpected(image.error());
    if (image->width < kFontSheetSize || image->height < kFontSheetSize) return std::unexpected(Error::DamagedData);
    Font font;
    // Measured before the next statement moves the image, and its pixels, away.
    font.widths = measureGlyphWidths(image->pixels, image->width, image->height);
    font.texture = createTextureFromImage(std::move(*image), TextureSampling::NearestClamp, anaglyph).id;
    return font;
}

// The reset leaves texture 0, so a second call deletes nothing.
void deleteFont(Font& font) {
    if (font.texture != 0) gl().DeleteTextures(1, &font.texture);
    font = {};
}

void drawText(MeshBuilder& builder, const Font& font, std::string_view text, float x, float y, uint32_t argb,
              const GuiScale& scale) {
    for (char c : text) {
        // char may be signed; the cast keeps bytes above 127 from becoming negative table indices.
        const auto b = static_cast<uint8_t>(c);
        addGuiQuad(builder, scale, {x, y, x + kGlyphSize, y + kGlyphSize}, glyphUv(b), argb);
        x += float(font.widths[b]);
    }
}

void drawShadowedText(MeshBuilder& builder, const Font& font, std::string_view text, float x, float y, uint32_t argb,
                      const GuiScale& scale) {
    drawText(builder, font, text, x + 1, y + 1, shadowColor(argb), scale);
    drawText(builder, font, text, x, y, argb, scale);
}

float centredTextX(const Font& font, std::string_view text, float centre) {
    return centre - float(textWidth(font.widths, text) / 2);
}

void drawRotatedText(MeshBuilder& builder, const Font& font, std::string_view text, float x, float y, uint32_t argb,
                     const TextTransform& t, const GuiScale& scale) {
    const float c = std::cos(t.angle), s = std::sin(t.angle);
    // Corners are offsets from the centre, scaled, turned, then moved: at scale 2 and angle 0, a
    // centre of (100, 50) puts (-10, 0) at (80, 50).
    auto corner = [&](float lx, float ly) {
        return guiVertex(scale, t.centreX + t.scale * lx * c - t.scale * ly * s,
                         t.centreY + t.scale * lx * s + t.scale * ly * c);
    };
    const uint32_t colour = vertexColor(argb);
    for (char ch : text) {
        const auto b = static_cast<uint8_t>(ch);
        const UvRect uv = glyphUv(b);
        addQuad(builder,
                {corner(x, y), corner(x + kGlyphSize, y), corner(x + kGlyphSize, y + kGlyphSize),
                 corner(x, y + kGlyphSize)},
                {Float2{uv.u0, uv.v0}, Float2{uv.u1, uv.v0}, Float2{uv.u1, uv.v1}, Float2{uv.u0, uv.v1}},
                {colour, colour, colour, colour});
        x += float(font.widths[b]);
    }
}

} // namespace quarrow
