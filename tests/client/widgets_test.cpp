// The widgets' geometry as the builders receive it: faces, labels, the
// text field and its cursor, list scroll bars. No window is needed to see
// what a draw would send.
#include "client/gui/widgets.h"

#include <gtest/gtest.h>

#include "client/gui/text_field.h"

namespace quarrow {
namespace {

const GuiScale kScale = computeGuiScale(WindowSize{854, 480}, 0);

struct GuiCorner {
    float x, y, u, v;
};
// Vertex k of the builder in GUI units and sheet pixels.
GuiCorner corner(const MeshBuilder& b, size_t k, float sheet = 256) {
    const Vertex& v = b.vertices.at(k);
    return {(v.x + 1) * kScale.width / 2, (1 - v.y) * kScale.height / 2, v.u * sheet, v.v * sheet};
}

Font testFont() {
    Font f;
    f.widths.fill(6);
    return f;
}

TEST(Button, ANarrowFaceShowsTheFacesTwoEnds) {
    const struct {
        float width;
        float rightU0;
    } cases[] = {{70, 165}, {200, 100}, {98, 151}};
    for (const auto& c : cases) {
        MeshBuilder sheet;
        drawButtonBackground(sheet, 10, 20, c.width, ButtonFace::Normal, kScale);
        ASSERT_EQ(sheet.vertices.size(), 8u);
        const float half = c.width / 2;
        // Left quad: the first half columns; right quad: the last ones, up to column 200.
        EXPECT_FLOAT_EQ(corner(sheet, 0).u, 0);
        EXPECT_FLOAT_EQ(corner(sheet, 1).u, half);
        EXPECT_FLOAT_EQ(corner(sheet, 1).x, 10 + half);
        EXPECT_FLOAT_EQ(corner(sheet, 4).u, c.rightU0);
        EXPECT_FLOAT_EQ(corner(sheet, 5).u, 200);
        EXPECT_FLOAT_EQ(corner(sheet, 5).x, 10 + c.width);
        EXPECT_FLOAT_EQ(corner(sheet, 0).v, 66);
        EXPECT_FLOAT_EQ(corner(sheet, 2).v, 86);
        EXPECT_FLOAT_EQ(corner(sheet, 2).y, 40);
    }
}

TEST(Button, ADisabledButtonUnderTheMouseIsGreyAndTakesNoClick) {
    const Font font = testFont();
    const Button on{.label = "Go", .x = 100, .y = 50, .width = 200, .enabled = true};
    Button off = on;
    off.enabled = false;
    const GuiPoint inside{150, 60};
    EXPECT_TRUE(buttonHovered(on, inside));
    EXPECT_FALSE(buttonHovered(off, inside));
    EXPECT_FALSE(buttonHovered(on, {300, 60})) << "the right edge is outside";
    EXPECT_FALSE(buttonHovered(on, {150, 70}));
    const struct {
        const Button* button;
        bool hovered;
        float faceTop;
        std::array<uint8_t, 4> label; // the text over its shadow: the second half of the quads
    } cases[] = {{&on, true, 86, {0xFF, 0xFF, 0xA0, 0xFF}},
                 {&on, false, 66, {0xE0, 0xE0, 0xE0, 0xFF}},
                 {&off, true, 46, {0xA0, 0xA0, 0xA0, 0xFF}}};
    for (const auto& c : cases) {
        MeshBuilder sheet, text;
        drawButton(sheet, text, font, *c.button, c.hovered, kScale);
        EXPECT_FLOAT_EQ(corner(sheet, 0).v, c.faceTop);
        ASSERT_EQ(text.vertices.size(), 16u); // two glyphs, shadow then text
        EXPECT_EQ(text.vertices[8].color, c.label);
        EXPECT_EQ(text.vertices[0].color, (std::array<uint8_t, 4>{uint8_t(c.label[0] / 4), uint8_t(c.label[1] / 4),
                                                                  uint8_t(c.label[2] / 4), 0xFF}));
        // Centred: 100 + 100 - 12 / 2, six units down.
        EXPECT_FLOAT_EQ(corner(text, 8).x, 194);
        EXPECT_FLOAT_EQ(corner(text, 8).y, 56);
    }
}

TEST(ScrollList, AListThatDoesNotFillItsViewSitsCentredWithoutABar) {
    // H 240 and a list bottom 64 above it: a view of 144.
    const struct {
        size_t rows;
        float clamped;
        bool bar;
    } cases[] = {{3, -16, false}, {0, -70, false}, {4, 4, true}, {5, 40, true}};
    for (const auto& c : cases) {
        const ListScroll list{.content = float(c.rows) * kListRowHeight, .view = 240 - 64 - kListTop};
        EXPECT_FLOAT_EQ(clampListScroll(list, 40), c.clamped) << c.rows;
        MeshBuilder sheet;
        drawListScrollBar(sheet, kScale, list, 0, 337);
        EXPECT_EQ(!sheet.empty(), c.bar) << c.rows;
        EXPECT_EQ(onScrollBar(list, 337, {337, 32}), c.bar);
    }
    // Content that fills the view exactly (M = 0) neither scrolls nor has a bar.
    const ListScroll exact{.content = 140, .view = 144};
    EXPECT_FLOAT_EQ(clampListScroll(exact, 40), 0);
    EXPECT_FALSE(onScrollBar(exact, 337, {340, 100}));
    // Five rows scroll by 40 with a thumb of 115.2.
    const ListScroll five{.content = 180, .view = 144};
    EXPECT_FLOAT_EQ(scrollThumbHeight(five), 115.2f);
    EXPECT_TRUE(onScrollBar(five, 337, {343, 176})) << "both edges belong to the strip";
    EXPECT_FALSE(onScrollBar(five, 337, {343.5f, 100}));
    EXPECT_FALSE(onScrollBar(five, 337, {340, 176.5f}));
    MeshBuilder sheet;
    drawListScrollBar(sheet, kScale, five, 40, 337);
    ASSERT_EQ(sheet.vertices.size(), 12u);
    EXPECT_FLOAT_EQ(corner(sheet, 4).y, 32 + 144 - 115.2f) << "the thumb at the bottom at full scroll";
}

TEST(TextField, TheCursorBlinksOnlyInAFocusedField) {
    const Font font = testFont();
    const struct {
        bool focused;
        uint32_t blink;
        uint64_t length;
        bool cursor;
    } cases[] = {{true, 0, 0, true},          {true, 5, 0, true},   {true, 6, 0, false},
                 {true, 11, 0, false},        {true, 12, 3, true},  {false, 0, 0, false},
                 {false, 12, 3, false},       {true, 0, 128, true}, {true, 4294967291u, 0, false},
                 {true, 4294967295u, 0, true}};
    for (const auto& c : cases) {
        TextField field;
        field.focused = c.focused;
        field.blinkTicks = c.blink;
        field.longMode = true;
        field.length = c.length;
        field.text.fill('a');
        std::array<char, kTextFieldBytes + 1> buffer;
        const std::string_view shown = textFieldShownText(field, buffer);
        EXPECT_EQ(shown.size(), c.length + (c.cursor ? 1 : 0)) << c.blink;
        if (c.cursor) {
            EXPECT_EQ(shown.back(), '_');
        }
    }
    // The cursor of an empty field stands at the text's place: 4 in and 6 down.
    TextField empty;
    empty.focused = true;
    MeshBuilder sheet, text;
    drawTextField(sheet, text, font, empty, 50, 80, 200, kScale);
    ASSERT_EQ(text.vertices.size(), 8u); // its shadow, then the "_"
    EXPECT_FLOAT_EQ(corner(text, 4).x, 54);
    EXPECT_FLOAT_EQ(corner(text, 4).y, 86);
    EXPECT_FLOAT_EQ(corner(text, 0).x, 55);
    ASSERT_EQ(sheet.vertices.size(), 8u); // the grey frame and the black box
    EXPECT_FLOAT_EQ(corner(sheet, 0).x, 49);
    EXPECT_FLOAT_EQ(corner(sheet, 2).x, 251);
    EXPECT_FLOAT_EQ(corner(sheet, 2).y, 101);
    EXPECT_EQ(sheet.vertices[4].color, (std::array<uint8_t, 4>{0, 0, 0, 0xFF}));
}

} // namespace
} // namespace quarrow
