// GUI geometry without a window: where quads land, their texture corners
// and colours, and the text helpers on the built-in font's widths.
#include <gtest/gtest.h>

#include <numbers>

#include "client/gui/font.h"
#include "client/gui/font_widths.h"
#include "client/render/png_image.h"
#include "client/render/texture_set.h"

namespace quarrow {
namespace {

// Builds text and rectangles into a MeshBuilder with no window and compares the finished vertices
// with corners computed through guiVertex on the same GuiScale. The text tests take their glyph
// widths from builtinWidthsFont, which decodes the built-in font sheet and measures its pixels. If
// the sheet can't be decoded, the font keeps its default widths, so a broken sheet shows up as
// failed width sums and not as an error here. Vertices are read by position in the buffer: four to
// a quad, clockwise from the top left.
Font builtinWidthsFont() {
    auto sheet = decodePng(builtinImage(kFontSheetImage.name));
    Font font;
    if (sheet) font.widths = measureGlyphWidths(sheet->pixels, sheet->width, sheet->height);
    return font;
}

const GuiScale kScale = computeGuiScale(WindowSize{854, 480}, 0); // 427 x 240 units

TEST(GuiDraw, GuiPointsMapOntoTheViewportWithExactQuotients) {
    const GuiScale s = computeGuiScale(WindowSize{1366, 768}, 0);
    // The far corner of the scaled screen must reach the viewport's edge, x = 1 and y = -1,
    // because GUI y grows downwards and viewport y upwards.
    const Float3 right = guiVertex(s, s.width, s.height);
    EXPECT_FLOAT_EQ(right.x, 1);
    EXPECT_FLOAT_EQ(right.y, -1);
    const Float3 origin = guiVertex(s, 0, 0);
    EXPECT_EQ(origin.x, -1);
    EXPECT_EQ(origin.y, 1);
    EXPECT_EQ(origin.z, 0);
}

TEST(GuiDraw, QuadCornersRunClockwiseFromTopLeftWithScreenColours) {
    MeshBuilder b;
    // The rectangle is left, top, right, bottom and not a size: {10, 20, 30, 40} gives x 10 and
    // 30, y 20 and 40. The colour is packed as alpha, red, green, blue.
    addGuiQuad(b, kScale, {10, 20, 30, 40}, {0.1f, 0.2f, 0.3f, 0.4f}, 0x80112233);
    ASSERT_EQ(b.vertices.size(), 4u);
    const float xs[] = {10, 30, 30, 10}, ys[] = {20, 20, 40, 40}, us[] = {0.1f, 0.3f, 0.3f, 0.1f},
                vs[] = {0.2f, 0.2f, 0.4f, 0.4f};
    for (size_t i = 0; i < 4; ++i) {
        const Vertex& v = b.vertices[i];
        const Float3 p = guiVertex(kScale, xs[i], ys[i]);
        EXPECT_EQ(v.x, p.x) << i;
        EXPECT_EQ(v.y, p.y) << i;
        EXPECT_EQ(v.u, us[i]) << i;
        EXPECT_EQ(v.v, vs[i]) << i;
        EXPECT_EQ(v.color, (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x80})) << i; // bytes R, G, B, A
    }
    MeshBuilder solid;
    addSolidRect(solid, kScale, {0, 0, 5, 5}, 0xFFFFFFFF);
    for (const Vertex& v : solid.vertices) {
        // All corners of a solid rectangle share one texture point, the middle of texel (201, 65)
        // on a 256-texel sheet, so the fill takes a single texel's colour whatever its size.
        EXPECT_EQ(v.u * 256, 201.5f);
        EXPECT_EQ(v.v * 256, 65.5f);
    }
}

TEST(GuiDraw, MouseHitsAreHalfOpen) {
    const GuiPoint p = mouseGuiPoint(200, 41, kScale); // (100, 20.5)
    EXPECT_EQ(p.x, 100);
    // The last two arguments are a width and a height. The point lies exactly on the left edge,
    // which counts as inside.
    EXPECT_TRUE(insideRect(p, 100, 20, 200, 20));
    // Here the same point lies on the right and bottom edges, 0 + 100 and 0 + 20.5, which count as
    // outside. Two rectangles that touch therefore never both take a click.
    EXPECT_FALSE(insideRect(p, 0, 0, 100, 20.5f));
    EXPECT_FALSE(insideRect(p, 101, 0, 10, 40));
}

TEST(FontText, GlyphsAdvanceByTheirWidthsFromTheirCells) {
    const Font font = builtinWidthsFont();
    MeshBuilder b;
    drawText(b, font, "Done", 10, 5, 0xFFE0E0E0, kScale);
    ASSERT_EQ(b.vertices.size(), 16u);
    EXPECT_EQ(b.indices.size(), 24u);
    float x = 10;
    for (size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<uint8_t>("Done"[i]);
        EXPECT_EQ(b.vertices[i * 4].x, guiVertex(kScale, x, 5).x) << i;
        EXPECT_EQ(b.vertices[i * 4 + 2].y, guiVertex(kScale, x + 7.99f, 5 + 7.99f).y) << i;
        // The sheet has 16 cells a row, each 8 texels wide, on 128 texels. 'D' is byte 68, column
        // 4 and row 4, so its u is 32 / 128 = 0.25.
        EXPECT_EQ(b.vertices[i * 4].u, float(8 * (byte % 16)) / 128) << i;
        // Vertex 2 of a glyph is its bottom right corner. The cell is cut at 7.99 texels, just
        // short of the next one.
        EXPECT_EQ(b.vertices[i * 4 + 2].v, (float(8 * (byte / 16)) + 7.99f) / 128) << i;
        x += float(font.widths[byte]);
    }
    EXPECT_EQ(x, 34); // "Done" is 24 units
    MeshBuilder empty;
    drawText(empty, font, "", 0, 0, 0xFFFFFFFF, kScale);
    EXPECT_TRUE(empty.empty());
    // A byte above 127 draws the sheet's lower half: one glyph per byte.
    MeshBuilder high;
    // 0xC3 is 195, row 12 of the sheet, so v is 96 / 128. The byte must be read as unsigned to
    // find that row.
    drawText(high, font, "\xc3\xa9", 0, 0, 0xFFFFFFFF, kScale);
    ASSERT_EQ(high.vertices.size(), 8u);
    EXPECT_EQ(high.vertices[0].v, 96.0f / 128);
}

TEST(FontText, ShadowIsAQuarterOfTheColourUnderTheText) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0xFFE0E0E0, 0xFF383838}, {0xFFFFFFA0, 0xFF3F3F28},
                                                   {0xFFFFFFFF, 0xFF3F3F3F}, {0xFF505050, 0xFF141414},
                                                   {0xFFFFFF00, 0xFF3F3F00}, {0x80A0A0A0, 0x80282828}};
    // Each colour channel is divided by four and rounded down while alpha is kept: 0xE0 is 224, a
    // quarter is 56 or 0x38, and 0x80 alpha stays 0x80.
    for (auto [colour, shadow] : cases) EXPECT_EQ(shadowColor(colour), shadow) << std::hex << colour;
    const Font font = builtinWidthsFont();
    MeshBuilder b;
    drawShadowedText(b, font, "A", 20, 30, 0xFFFFFFA0, kScale);
    ASSERT_EQ(b.vertices.size(), 8u);
    // The shadow's quad comes first in the buffer, one unit right and down, so the text's quad at
    // vertex 4 is drawn over it.
    EXPECT_EQ(b.vertices[0].x, guiVertex(kScale, 21, 31).x);
    EXPECT_EQ(b.vertices[0].color, (std::array<uint8_t, 4>{0x3F, 0x3F, 0x28, 0xFF}));
    EXPECT_EQ(b.vertices[4].x, guiVertex(kScale, 20, 30).x);
    EXPECT_EQ(b.vertices[4].color, (std::array<uint8_t, 4>{0xFF, 0xFF, 0xA0, 0xFF}));
}

TEST(FontText, CentredTextStartsHalfItsWidthRoundedDownLeft) {
    const Font font = builtinWidthsFont();
    // Half the width is taken from the centre: 100 - 24 / 2 = 88.
    EXPECT_EQ(centredTextX(font, "Done", 100), 88);      // 24 wide
    EXPECT_EQ(centredTextX(font, "Quit Game", 100), 77); // 46 wide
    EXPECT_EQ(centredTextX(font, "!", 100), 99);         // 2 wide
    EXPECT_EQ(centredTextX(font, "Do!", 100), 93);       // 14 wide
}

TEST(FontText, RotatedGlyphsTurnAboutTheCentre) {
    const Font font = builtinWidthsFont();
    MeshBuilder b;
    // A quarter turn clockwise on the screen at twice the size.
    drawRotatedText(b, font, "AB", 0, 0, 0xFFFFFF00,
                    {.centreX = 100, .centreY = 50, .scale = 2, .angle = std::numbers::pi_v<float> / 2}, kScale);
    ASSERT_EQ(b.vertices.size(), 8u);
    // The text starts at (0, 0), the point it turns about, so the first corner stays on the centre
    // at whatever angle and scale.
    const Float3 start = guiVertex(kScale, 100, 50);
    EXPECT_FLOAT_EQ(b.vertices[0].x, start.x);
    EXPECT_FLOAT_EQ(b.vertices[0].y, start.y);
    // The top-right corner of the first glyph lies 2 x 7.99 below the centre.
    const Float3 right = guiVertex(kScale, 100, 50 + 2 * 7.99f);
    EXPECT_NEAR(b.vertices[1].x, right.x, 1e-5);
    EXPECT_NEAR(b.vertices[1].y, right.y, 1e-5);
    // The second glyph starts the first's unscaled width along, scaled.
    const Float3 second = guiVertex(kScale, 100, 50 + 2 * float(font.widths['A']));
    // After the quarter turn the advance runs down the screen, so the second glyph is told apart
    // by y and not by x.
    EXPECT_NEAR(b.vertices[4].y, second.y, 1e-5);
    MeshBuilder empty;
    drawRotatedText(empty, font, "", 0, 0, 0xFFFFFFFF, {}, kScale);
    EXPECT_TRUE(empty.empty());
}

} // namespace
} // namespace quarrow
