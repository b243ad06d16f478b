// Paintings, arrows, signs and the sign editor's layout, without a GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <string_view>

#include "client/gui/sign_editor_screen.h"
#include "client/mesher_fixture.h"
#include "client/render/sign_models.h"
#include "core/blocks/tile_entity.h"
#include "core/entity/paintings.h"
#include "core/registry/block_ids.h"
#include "core/sine_table.h"

namespace quarrow {
namespace {

// Builds the geometry of paintings, arrows and signs into mesh builders in memory and compares
// vertex counts, corners, texture coordinates and colours with values worked out by hand. Tests
// that need blocks or light use the SignModels fixture; those of angles, boards, text and the
// editor pass everything as arguments. A batch stores positions relative to its camera, so a test
// that checks them puts the camera on the object or its corner. The counts rest on four vertices a
// quad, six quads a box or painting tile, and one quad a glyph.
ModelBatch emptyBatch(Vec3 camera = {}) { return ModelBatch{MeshBuilder(), camera}; }

// With all widths 6, glyph i of a line starts 6 * i text units in, which keeps the expected
// positions simple.
Font evenFont() {
    Font font;
    font.widths.fill(6);
    return font;
}

// The caller must keep to the sign's four lines of 15 bytes, as nothing is checked here. Lines not
// given stay empty.
SignTile signOf(std::initializer_list<std::string_view> lines) {
    SignTile sign;
    size_t k = 0;
    for (std::string_view line : lines) {
        std::copy(line.begin(), line.end(), sign.lines[k].begin());
        sign.lineLengths[k++] = uint8_t(line.size());
    }
    return sign;
}

// Takes any direction and art, so that numbers outside the tables can be built too.
PaintingEntity painting(Vec3 pos, uint8_t direction, uint8_t art) {
    PaintingEntity p;
    p.pos = pos;
    p.direction = direction;
    p.art = art;
    return p;
}

// Starts inside out, so the first vertex sets both ends. Over no vertices it stays that way, with
// min above max.
struct Extent {
    Float3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};
// Covers the vertices from first up to but not including end. A sign's board is drawn before its
// post, so 0 to 24 is the board alone.
Extent extentOf(const MeshBuilder& b, size_t first = 0, size_t end = SIZE_MAX) {
    Extent e;
    for (size_t i = first; i < std::min(end, b.vertices.size()); ++i) {
        const Vertex& v = b.vertices[i];
        e.min = {std::min(e.min.x, v.x), std::min(e.min.y, v.y), std::min(e.min.z, v.z)};
        e.max = {std::max(e.max.x, v.x), std::max(e.max.y, v.y), std::max(e.max.z, v.z)};
    }
    return e;
}

class SignModels : public ::testing::Test {
protected:
    SignModels() { blocks.around(0, 0); }
    World& world() { return blocks.world(); }
    // Cuts the fraction off as the drawn colour does; rounding here could be one off in an exact
    // comparison.
    uint8_t grey(uint8_t sky) { return uint8_t(255.0f * world().brightness[sky]); }
    test::BlockWorld blocks;
};

TEST_F(SignModels, PaintingsAreCutIntoLitTilesOfSixQuads) {
    struct Case {
        uint8_t art;
        size_t tiles;
    };
    // A tile is 16 x 16 pixels. Art 7 is 32 x 16 and makes two tiles, so 2 * 6 * 4 = 48 vertices.
    for (const Case& c : {Case{0, 1}, Case{7, 2}, Case{12, 2}, Case{19, 8}, Case{23, 12}, Case{24, 12}}) {
        ModelBatch batch = emptyBatch();
        renderPainting(batch, world(), painting({0.5, 70, 0.5}, 0, c.art));
        EXPECT_EQ(batch.builder.vertices.size(), c.tiles * 6 * 4) << int(c.art);
    }
    // Facing 0 turns nothing: the front lies 1/32 toward -z, its first corner
    // the right bottom one, cut from the right bottom of the art.
    ModelBatch batch = emptyBatch({0.5, 70, 0.5});
    renderPainting(batch, world(), painting({0.5, 70, 0.5}, 0, 0));
    const auto quads = test::quadsOf(batch.builder);
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_FLOAT_EQ(quads[0].corners[0].x, 0.5f);
    EXPECT_FLOAT_EQ(quads[0].corners[0].y, -0.5f);
    EXPECT_FLOAT_EQ(quads[0].corners[0].z, -0.03125f);
    // The texture is 256 pixels wide and art 0 fills its first 16 x 16, so the far edge is at 16 /
    // 256.
    EXPECT_EQ(quads[0].uvs[0], (Float2{0, 16.0f / 256}));
    EXPECT_EQ(quads[0].uvs[2], (Float2{16.0f / 256, 0}));
    EXPECT_FLOAT_EQ(quads[1].corners[0].z, 0.03125f); // the back
    // The back has its own place in the texture, starting at pixel 192: 192 / 256 = 0.75.
    EXPECT_EQ(quads[1].uvs[0], (Float2{0.75f, 0}));
}

TEST_F(SignModels, EachPaintingTileTakesTheLightAtItsOwnCentreAlongTheFacing) {
    // A 32 x 16 art centred on a block edge: its two tiles lie half a block
    // either side, in blocks of light 15 and 5.
    struct Case {
        uint8_t facing;
        Vec3 pos;
        BlockPos lit15, lit5; // the first and second tile's blocks
    };
    // With facing 0 at x = 8, the tile centres are at 7.5 and 8.5, so the first tile takes its
    // light from block 7 and the second from block 8. Facing 2 looks the other way and swaps them;
    // 1 and 3 do the same along z.
    const std::initializer_list<Case> cases{
        {0, {8.0, 70.5, 0.5}, {7, 70, 0}, {8, 70, 0}},
        {1, {0.5, 70.5, 8.0}, {0, 70, 8}, {0, 70, 7}}, // along -z
        {2, {8.0, 70.5, 0.5}, {8, 70, 0}, {7, 70, 0}},
        {3, {0.5, 70.5, 8.0}, {0, 70, 7}, {0, 70, 8}}, // along +z
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.facing));
        blocks.light(c.lit15, 15, 0);
        blocks.light(c.lit5, 5, 0);
        ModelBatch batch = emptyBatch();
        renderPainting(batch, world(), painting(c.pos, c.facing, 7));
        ASSERT_EQ(batch.builder.vertices.size(), 48u);
        for (size_t i = 0; i < 48; ++i) {
            // The first tile's six quads are vertices 0 to 23.
            const uint8_t g = i < 24 ? grey(15) : grey(5);
            EXPECT_EQ(batch.builder.vertices[i].color, (std::array<uint8_t, 4>{g, g, g, 255})) << i;
        }
        // Evens the light out again, since facings 0 and 2 use the same two blocks with the levels
        // swapped, as do 1 and 3.
        blocks.light(c.lit15, 15, 0);
        blocks.light(c.lit5, 15, 0);
    }
}

TEST_F(SignModels, PaintingsOutsideTheTablesAreNotDrawn) {
    // Directions run from 0 to 3 and arts from 0 to 24; 4 and 25 are the first numbers past the
    // tables.
    for (const auto& [direction, art] : {std::pair<uint8_t, uint8_t>{4, 0}, {255, 0}, {0, 25}, {0, 255}}) {
        ModelBatch batch = emptyBatch();
        renderPainting(batch, world(), painting({0.5, 70, 0.5}, direction, art));
        EXPECT_TRUE(batch.builder.empty()) << int(direction) << " " << int(art);
    }
}

TEST_F(SignModels, AnArrowQuiversWhileItsShakeLasts) {
    struct Case {
        int32_t shake;
        float partialTick, wobble;
    };
    // With r = shake - partialTick, the wobble is -sin(3r) * r: shake 7 at half a tick gives r =
    // 6.5 and the sine of 19.5. It is zero once r reaches 0, as for shake 1 at partial tick 1. The
    // expected values use the table sine, because std::sin would differ slightly.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 0.5f, 0}, Case{1, 1, 0}, Case{7, 0.5f, -tableSin(19.5f) * 6.5f},
                          Case{7, 0, -tableSin(21) * 7}})
        EXPECT_FLOAT_EQ(arrowWobble(c.shake, c.partialTick), c.wobble) << c.shake << " " << c.partialTick;

    // The wobble turns the arrow as that much more pitch would.
    ArrowEntity arrow;
    arrow.base = newEntityBase({0.5, 70, 0.5}, 0.5, 0.5);
    // Previous and current position and angles are equal, so drawing at half a tick interpolates
    // nothing and only the shake makes a difference.
    arrow.base.prevPos = arrow.base.pos;
    arrow.yaw = arrow.prevYaw = 30;
    arrow.pitch = arrow.prevPitch = 10;
    arrow.shake = 7;
    ModelBatch shaking = emptyBatch({0, 69, 0});
    renderArrow(shaking, world(), arrow, 0.5f);
    arrow.shake = 0;
    // Adds the wobble to the pitch by hand, with no shake left; both batches must then agree.
    arrow.pitch = arrow.prevPitch = 10 + arrowWobble(7, 0.5f);
    ModelBatch tilted = emptyBatch({0, 69, 0});
    renderArrow(tilted, world(), arrow, 0.5f);
    ASSERT_EQ(shaking.builder.vertices.size(), 6u * 4);
    for (size_t i = 0; i < 24; ++i) {
        EXPECT_NEAR(shaking.builder.vertices[i].x, tilted.builder.vertices[i].x, 1e-5);
        EXPECT_NEAR(shaking.builder.vertices[i].y, tilted.builder.vertices[i].y, 1e-5);
    }
    // Yaw 90 and pitch 0 point the head along +x, 0.225 from the centre.
    arrow.yaw = arrow.prevYaw = 90;
    arrow.pitch = arrow.prevPitch = 0;
    ModelBatch level = emptyBatch({0.5, 70, 0.5});
    renderArrow(level, world(), arrow, 0);
    const Extent e = extentOf(level.builder);
    EXPECT_NEAR(e.max.x, 0.225f, 1e-6);
    // The tail reaches 0.675 back, so the arrow is 0.9 long and its position lies a quarter of the
    // length behind the head.
    EXPECT_NEAR(e.min.x, -0.675f, 1e-6);
}

TEST(SignAngles, WorldAndEditorTurnsByBlockAndMetadata) {
    struct Case {
        uint8_t id, metadata;
        float world, editor; // degrees
    };
    // A post turns 22.5 degrees a step: metadata 4 gives -90 and 15 gives -337.5. Only the low
    // four bits count, so 20 is the same as 4. A wall sign knows 2, 4 and 5, and other values are
    // as 3, unturned. The editor's angle is 180 minus the world's: 180 - (-337.5) = 517.5.
    const std::initializer_list<Case> cases{
        {block::kSignPost, 0, 0, 180},    {block::kSignPost, 4, -90, 270},  {block::kSignPost, 15, -337.5f, 517.5f},
        {block::kSignPost, 20, -90, 270}, {block::kWallSign, 2, -180, 360}, {block::kWallSign, 3, 0, 180},
        {block::kWallSign, 4, -90, 270},  {block::kWallSign, 5, 90, 90},    {block::kWallSign, 0, 0, 180},
        {block::kWallSign, 1, 0, 180},    {block::kWallSign, 6, 0, 180},    {block::kWallSign, 15, 0, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.id) << " " << int(c.metadata));
        EXPECT_FLOAT_EQ(signAngleDegrees(c.id, c.metadata), c.world);
        EXPECT_NEAR(signEditorAngle(c.id, c.metadata), c.editor * std::numbers::pi_v<float> / 180, 1e-5);
    }
}

TEST(SignBoard, StandingOnAPostOrAgainstTheWallTurnedByMetadata) {
    // Three different numbers, so that a mix-up of axes would show.
    const Float3 corner{10, 20, 30};
    MeshBuilder standing, turned, wall;
    renderSignBoard(standing, 1, block::kSignPost, 0, corner);
    renderSignBoard(turned, 1, block::kSignPost, 4, corner);
    renderSignBoard(wall, 1, block::kWallSign, 3, corner);
    ASSERT_EQ(standing.vertices.size(), 12u * 4); // board and post
    ASSERT_EQ(wall.vertices.size(), 6u * 4);
    // The board: 24 x 12 x 2 units at 2/3 size, across x, its top 0.5 + 7/12 up.
    const Extent board = extentOf(standing, 0, 24);
    EXPECT_NEAR(board.min.x, 10, 1e-5);
    // 24 units * 2/3 / 16 is just one block, so the board spans the block's full width; the 2
    // units of depth become 1/12.
    EXPECT_NEAR(board.max.x, 11, 1e-5);
    EXPECT_NEAR(board.max.y, 20 + 0.5f + 14.0f / 24, 1e-5);
    EXPECT_NEAR(board.max.z - board.min.z, 1.0f / 12, 1e-5);
    EXPECT_NEAR(extentOf(standing).min.y, 20, 1e-5); // the post stands on the block's floor
    // Metadata 4 turns it a quarter: across z.
    const Extent quarter = extentOf(turned, 0, 24);
    EXPECT_NEAR(quarter.min.z, 30, 1e-5);
    EXPECT_NEAR(quarter.max.z, 31, 1e-5);
    EXPECT_NEAR(quarter.max.x - quarter.min.x, 1.0f / 12, 1e-5);
    // A wall sign hangs lower, against the block's -z side.
    const Extent hung = extentOf(wall);
    // The board's middle is moved 0.4375 back, and half its 1/12 thickness is 1/24. That leaves it
    // 1/48 clear of the wall behind.
    EXPECT_NEAR(hung.min.z, 30 + 0.5f - 0.4375f - 1.0f / 24, 1e-5);
    EXPECT_NEAR(hung.max.y, 20 + 0.5f + 14.0f / 24 - 0.3125f, 1e-5);
    // Metadata 0 and 1 draw it unturned, as 3 does.
    for (uint8_t metadata : {0, 1}) {
        MeshBuilder same;
        renderSignBoard(same, 1, block::kWallSign, metadata, corner);
        ASSERT_EQ(same.vertices.size(), wall.vertices.size());
        for (size_t i = 0; i < same.vertices.size(); ++i) EXPECT_EQ(same.vertices[i].x, wall.vertices[i].x);
    }
    // Brightness greys the board.
    MeshBuilder dim;
    renderSignBoard(dim, 0.5f, block::kSignPost, 0, corner);
    EXPECT_LT(dim.vertices[0].color[0], standing.vertices[0].color[0]);
    EXPECT_EQ(dim.vertices[0].color[3], 255);
}

TEST(SignText, LinesMarksAndTheFifteenByteRule) {
    const Font font = evenFont();
    struct Case {
        const char* name;
        SignTile sign;
        SignEditState edit;
        size_t glyphs;
    };
    SignTile tooLong = signOf({"abc"});
    tooLong.lineLengths[1] = 200; // as a damaged level file might hold
    // Spaces count as glyphs, so the marks "> " and " <" add four: 2 + 4 = 6 for "Hi", and 15 + 4
    // = 19 for a full line, which the marks must not shorten. An empty edited line still shows its
    // four marks beside the other line's two glyphs. For the damaged length it is 3 + 15 = 18.
    const std::initializer_list<Case> cases{
        {"four lines", signOf({"a", "bc", "def", "ghij"}), {}, 10},
        {"edited line marked", signOf({"Hi"}), {0, true}, 6},
        {"marks off", signOf({"Hi"}), {0, false}, 2},
        {"empty edited line", signOf({"Hi"}), {2, true}, 6},
        {"fifteen bytes marked", signOf({"123456789012345"}), {0, true}, 19},
        {"length over 15", tooLong, {}, 18},
        {"empty", SignTile{}, {}, 0},
    };
    for (const Case& c : cases) {
        MeshBuilder text;
        renderSignText(text, font, block::kSignPost, 0, {}, c.sign, c.edit);
        EXPECT_EQ(text.vertices.size(), c.glyphs * 4) << c.name;
    }
    // "> Hi <": the marks around the line, centred on the board.
    MeshBuilder text;
    renderSignText(text, font, block::kSignPost, 0, {}, signOf({"Hi"}), {0, true});
    const auto quads = test::quadsOf(text);
    ASSERT_EQ(quads.size(), 6u);
    const std::string_view marked = "> Hi <";
    for (size_t i = 0; i < quads.size(); ++i) {
        const auto b = uint8_t(marked[i]);
        // The font texture is 128 pixels wide, with 16 cells of 8 pixels a row. 'H' is 0x48, so
        // column 8 and row 4, which gives 0.5 and 0.25.
        EXPECT_EQ(quads[i].uvs[0], (Float2{float(8 * (b & 15)) / 128, float(8 * (b >> 4)) / 128})) << i;
        // Six glyphs of width 6 are 36 units, so the line starts at -18; 'H', the third glyph,
        // starts at -18 + 12 = -6.
        EXPECT_NEAR(quads[i].corners[0].x, 0.5f + (-18.0f + 6 * float(i)) * 0.011111112f, 1e-6) << i;
        EXPECT_EQ(quads[i].colors[0], (std::array<uint8_t, 4>{0, 0, 0, 255}));
    }
    // Line 0 of a standing sign: the top edge 20 text units over 0.5 + 1/3,
    // just in front of the board.
    EXPECT_NEAR(quads[0].corners[0].y, 0.5f + 0.33333334f + 20 * 0.011111112f, 1e-6);
    EXPECT_NEAR(quads[0].corners[0].z, 0.5f + 0.046666667f, 1e-6);
    // On a wall sign the lines sit lower and nearer the wall.
    MeshBuilder wall;
    renderSignText(wall, font, block::kWallSign, 3, {}, signOf({"Hi"}), {});
    EXPECT_NEAR(wall.vertices[0].y, 0.5f + 0.33333334f + 20 * 0.011111112f - 0.3125f, 1e-6);
    // The same 0.0467 in front of the board's middle as on a post, but with that middle 0.4375
    // further back: 0.4375 - 0.0467 = 0.3908.
    EXPECT_NEAR(wall.vertices[0].z, 0.5f - 0.39083332f, 1e-6);
}

TEST_F(SignModels, TheWorldsSignsAreDrawnWhileTheirBlockIsASign) {
    const BlockPos at{2, 70, 3};
    blocks.set(at, block::kSignPost, 0);
    signAt(world(), at) = signOf({"Hi", "", "", "x"});
    signAt(world(), {40, 70, 40}) = signOf({"far"}); // chunk not loaded
    // In a loaded chunk, but with air at its position, so this record must add neither a board nor
    // glyphs.
    signAt(world(), {1, 70, 1}) = signOf({"air"});   // no block
    ModelBatch boards = emptyBatch({2, 70, 3}), text = emptyBatch({2, 70, 3});
    renderWorldSigns(boards, text, world(), evenFont());
    EXPECT_EQ(boards.builder.vertices.size(), 12u * 4);
    // "Hi" and "x" make three glyphs; the two empty lines add none.
    EXPECT_EQ(text.builder.vertices.size(), 3u * 4); // never the marks
    EXPECT_NEAR(extentOf(boards.builder).min.x, 0, 1e-5);

    blocks.set(at, block::kStone, 0); // the record stays, the sign is gone
    ModelBatch noBoards = emptyBatch(), noText = emptyBatch();
    renderWorldSigns(noBoards, noText, world(), evenFont());
    EXPECT_TRUE(noBoards.builder.empty());
    EXPECT_TRUE(noText.builder.empty());
}

TEST(SignEditor, MarksBlinkEverySixTicks) {
    // A cycle is 12 ticks: the marks show during 0 to 5 and are hidden during 6 to 11.
    for (uint32_t t = 0; t < 24; ++t) EXPECT_EQ(signEditorMarksShown(t), t % 12 < 6) << t;
}

TEST(SignEditor, TheSignCentresOnTheExactWidthTheButtonOnItsCeiling) {
    struct Case {
        float width, widthCeil;
        float signCentre, buttonLeft;
    };
    // 854 and 855 pixels wide at scale 2.
    for (const Case& c : {Case{427, 427, 213, 113}, Case{427.5f, 428, 213, 114}}) {
        const GuiScale scale{2, c.width, 240, c.widthCeil, 240};
        const Float3 centre = signEditorPoint({0, 0, 0}, 0, scale);
        EXPECT_FLOAT_EQ(centre.x, c.signCentre);
        EXPECT_FLOAT_EQ(centre.y, 93.75f * 1.0625f);
        EXPECT_FLOAT_EQ(signDoneButton(scale).x, c.buttonLeft);
        // A quarter of the height of 240, which is 60, plus 120.
        EXPECT_FLOAT_EQ(signDoneButton(scale).y, 60 + 120);
    }
    // Turned half round, +x lands right of the centre, mirrored back.
    const GuiScale scale{2, 427, 240, 427, 240};
    // One block is 93.75 pixels, so 0.5 lands 46.875 from the centre. Screen y grows downwards,
    // which is why a higher point has the smaller y.
    const Float3 p = signEditorPoint({0.5f, 0.25f, 0.1f}, std::numbers::pi_v<float>, scale);
    EXPECT_NEAR(p.x, 213 + 46.875f, 1e-4);
    EXPECT_NEAR(p.y, 93.75f * (1.0625f - 0.25f), 1e-4);
    EXPECT_NEAR(p.z, -0.0001f, 1e-7);
}

} // namespace
} // namespace quarrow
