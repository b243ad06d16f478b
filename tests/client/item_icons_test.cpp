// Item stacks in their slots as the four builders receive them: which tile
// an icon samples, where an isometric block's corners land, the count's
// place and the damage bar's length and colours.
#include "client/gui/item_icons.h"

#include <gtest/gtest.h>

#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"

namespace quarrow {
namespace {

// A stack is drawn at a fixed place into fresh builders, and the vertices are then read back and
// turned into GUI units and texels for comparison. Drawing and reading back must use this same
// scale, or the positions would not match. A quad takes four vertices, so 4 * q is the first
// corner of quad q, and the fixed indices also check the drawing order: shadow before digits,
// background before bar, top face before south and east. Tile choice is checked through its own
// functions as well.
const GuiScale kScale = computeGuiScale(WindowSize{854, 480}, 0);
// Two different non-zero values, so swapped axes or a lost offset would change the results.
constexpr float kX = 100, kY = 50;

struct GuiCorner {
    float x, y, u, v;
};
GuiCorner corner(const MeshBuilder& b, size_t k) {
    const Vertex& v = b.vertices.at(k);
    // Undoes the projection: x from -1 to 1 becomes 0 to the width, while y is flipped, so 1 is
    // the top edge. Texture coordinates are scaled to an image 256 texels wide and high.
    return {(v.x + 1) * kScale.width / 2, (1 - v.y) * kScale.height / 2, v.u * 256, v.v * 256};
}
std::array<uint8_t, 3> rgb(const MeshBuilder& b, size_t k) {
    const auto& c = b.vertices.at(k).color;
    return {c[0], c[1], c[2]};
}

Font testFont() {
    Font f;
    // With one width for every glyph, a count of n digits is 6 * n wide.
    f.widths.fill(6);
    return f;
}

struct Drawn {
    ItemStackBuilders b{std::pmr::get_default_resource()};
    explicit Drawn(const ItemStack& stack) { drawItemStack(b, testFont(), stack, kX, kY, kScale); }
    // Whole quads only: the division drops an incomplete one.
    size_t quads(const MeshBuilder& m) const { return m.vertices.size() / 4; }
};

TEST(ItemStackIcons, CountIsDrawnFromTwoUpEndingAtTheSlotsRightEdge) {
    const struct {
        uint8_t count;
        size_t glyphs; // without the shadow's
    } cases[] = {{1, 0}, {2, 1}, {64, 2}, {255, 3}};
    for (const auto& c : cases) {
        const Drawn d(ItemStack::of(item::kApple, c.count));
        // Twice the digits, because each is drawn once for the shadow and once for the number
        // itself.
        ASSERT_EQ(d.quads(d.b.text), 2 * c.glyphs) << int(c.count);
        if (c.glyphs == 0) continue;
        // For 64 this is 100 + 17 - 12 = 105, with the shadow one unit further right at 106. The
        // shadow takes the first eight vertices, so the white digits begin at vertex 8.
        const float left = kX + 17 - 6 * float(c.glyphs);
        EXPECT_FLOAT_EQ(corner(d.b.text, 0).x, left + 1) << "shadow first";
        EXPECT_FLOAT_EQ(corner(d.b.text, 4 * c.glyphs).x, left);
        EXPECT_FLOAT_EQ(corner(d.b.text, 4 * c.glyphs).y, kY + 9);
        EXPECT_EQ(rgb(d.b.text, 0), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x3F}));
        EXPECT_EQ(rgb(d.b.text, 4 * c.glyphs), (std::array<uint8_t, 3>{255, 255, 255}));
    }
}

TEST(ItemStackIcons, WornDiamondSwordHasABarSevenLongOverItsBackground) {
    EXPECT_FALSE(damageBar(ItemStack::of(item::kDiamondSword, 1)).has_value());
    const Drawn d(ItemStack::of(item::kDiamondSword, 1, 780));
    const auto bar = damageBar(ItemStack::of(item::kDiamondSword, 1, 780));
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(bar->length, 7);
    EXPECT_EQ(bar->green, 128);
    ASSERT_EQ(d.quads(d.b.bars), 3u);
    // From back to front: a black area 13 by 2, a dark strip 12 by 1 and the bar, 7 by 1. They
    // share the top left corner, so the right and bottom edges tell them apart. The bar's red of
    // 127 is 255 less its green of 128.
    const struct {
        float right, bottom;
        std::array<uint8_t, 3> colour;
    } quads[] = {{kX + 15, kY + 15, {0, 0, 0}}, {kX + 14, kY + 14, {31, 63, 0}}, {kX + 9, kY + 14, {127, 128, 0}}};
    for (size_t q = 0; q < 3; ++q) {
        EXPECT_FLOAT_EQ(corner(d.b.bars, 4 * q).x, kX + 2) << q;
        EXPECT_FLOAT_EQ(corner(d.b.bars, 4 * q).y, kY + 13) << q;
        EXPECT_FLOAT_EQ(corner(d.b.bars, 4 * q + 2).x, quads[q].right) << q;
        EXPECT_FLOAT_EQ(corner(d.b.bars, 4 * q + 2).y, quads[q].bottom) << q;
        EXPECT_EQ(rgb(d.b.bars, 4 * q), quads[q].colour) << q;
        // The half places the sample in the middle of a texel, away from its neighbours' colours.
        EXPECT_FLOAT_EQ(corner(d.b.bars, 4 * q).u, 201.5f) << "the white texel";
    }
    EXPECT_EQ(d.quads(d.b.items), 1u);
    EXPECT_TRUE(d.b.text.empty());
}

TEST(ItemStackIcons, ItemsSampleTheirTileOfTheItemsImage) {
    const struct {
        ItemStack stack;
        std::optional<uint8_t> tile;
    } cases[] = {
        {ItemStack::of(item::kDye, 1, 1), 94},
        {ItemStack::of(item::kDye, 1, 8), 79},
        {ItemStack::of(item::kDiamondSword, 1), 67},
        {ItemStack::of(2000, 5), std::nullopt}, // an id the table does not define
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemIconTile(c.stack), c.tile) << c.stack.id;
        const Drawn d(c.stack);
        EXPECT_TRUE(d.b.blocks.empty());
        if (!c.tile) {
            EXPECT_TRUE(d.b.items.empty()) << "only the count";
            // The count of 5 is one digit and its shadow, so an unknown id still shows how many
            // there are.
            EXPECT_EQ(d.quads(d.b.text), 2u);
            continue;
        }
        ASSERT_EQ(d.quads(d.b.items), 1u);
        // Tiles lie sixteen to a row, each 16 texels wide: tile 94 is column 14 of row 5, so it
        // starts at u 224 and v 80.
        EXPECT_FLOAT_EQ(corner(d.b.items, 0).u, float(*c.tile % 16 * 16));
        EXPECT_FLOAT_EQ(corner(d.b.items, 0).v, float(*c.tile / 16 * 16));
        EXPECT_FLOAT_EQ(corner(d.b.items, 2).x, kX + 16);
        EXPECT_FLOAT_EQ(corner(d.b.items, 2).y, kY + 16);
    }
}

TEST(ItemStackIcons, FlatBlocksAreOneTileOfTheTerrain) {
    const struct {
        uint8_t id;
        uint16_t damage;
        uint8_t tile;
    } cases[] = {
        {block::kTorch, 0, blockInfo(block::kTorch).faceTextures[0]},
        {block::kSapling, 0, 15},
        {block::kSapling, 1, 63}, // the sprite follows the damage
        {block::kTallGrass, 2, 56},
    };
    for (const auto& c : cases) {
        const Drawn d(ItemStack::of(c.id, 1, c.damage));
        // Flat blocks go to the blocks builder, unlike items, since their sprite is cut from the
        // terrain image. Tile 63, for example, starts at u 240 and v 48.
        ASSERT_EQ(d.quads(d.b.blocks), 1u) << int(c.id);
        EXPECT_FLOAT_EQ(corner(d.b.blocks, 0).u, float(c.tile % 16 * 16)) << int(c.id);
        EXPECT_FLOAT_EQ(corner(d.b.blocks, 0).v, float(c.tile / 16 * 16)) << int(c.id);
        EXPECT_FLOAT_EQ(corner(d.b.blocks, 0).x, kX);
        EXPECT_FLOAT_EQ(corner(d.b.blocks, 2).x, kX + 16);
    }
}

TEST(ItemStackIcons, IsometricBlockFacesAreProjectedShadedAndTextured) {
    const Drawn stone(ItemStack::of(block::kStone, 1));
    ASSERT_EQ(stone.quads(stone.b.blocks), 3u); // top, south, east
    // The top face's corners: its back corner at the top, its front one low.
    EXPECT_NEAR(corner(stone.b.blocks, 1).x, kX + 8, 1e-4);
    // The block is drawn at ten units a side, turned by 45 degrees and tilted by 30. Half its
    // height gives 0.5 * cos 30, and the back corner's distance of 0.7071 gives sin 30 of that,
    // 0.3536. Together they put the corner about 7.87 above the centre, near y 50.13.
    EXPECT_NEAR(corner(stone.b.blocks, 1).y, kY + 8 - 10 * (0.35355338f + 0.8660254f * 0.5f), 1e-4);
    EXPECT_NEAR(corner(stone.b.blocks, 0).x, kX + 8 - 2 * 7.071068f * 0.5f, 1e-4);
    // The whole tile: corner 2 at its top-left texel, corner 4 at its bottom right.
    const uint8_t top = blockInfo(block::kStone).faceTextures[1];
    EXPECT_FLOAT_EQ(corner(stone.b.blocks, 1).u, float(top % 16 * 16));
    EXPECT_FLOAT_EQ(corner(stone.b.blocks, 1).v, float(top / 16 * 16));
    EXPECT_FLOAT_EQ(corner(stone.b.blocks, 3).u, float(top % 16 * 16 + 16));
    EXPECT_FLOAT_EQ(corner(stone.b.blocks, 3).v, float(top / 16 * 16 + 16));
    EXPECT_EQ(rgb(stone.b.blocks, 0), (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(rgb(stone.b.blocks, 4), (std::array<uint8_t, 3>{189, 189, 189})) << "south shade";
    EXPECT_EQ(rgb(stone.b.blocks, 8), (std::array<uint8_t, 3>{216, 216, 216})) << "east shade";

    const Drawn stairs(ItemStack::of(block::kWoodStairs, 1));
    EXPECT_EQ(stairs.quads(stairs.b.blocks), 6u) << "two boxes of three faces";
    // The full-height box's south face shows the whole tile, the low box's its lower half.
    EXPECT_FLOAT_EQ(corner(stairs.b.blocks, 4).v - corner(stairs.b.blocks, 5).v, 16);
    // Vertex 16 is past the first box's twelve and the second box's top face. A side half as high
    // must show 8 texels, not a squeezed whole tile.
    EXPECT_FLOAT_EQ(corner(stairs.b.blocks, 16).v - corner(stairs.b.blocks, 17).v, 8);

    // A cactus draws its sides one sixteenth inside the box.
    const Drawn cactus(ItemStack::of(block::kCactus, 1));
    ASSERT_EQ(cactus.quads(cactus.b.blocks), 3u);
    // The south side moves from 0.5 in to 0.4375, which puts its left corner near x 101.37. The
    // stone's corner, checked next, lies further out near 100.93.
    const float c = 1 - 0.0625f - 0.5f;
    EXPECT_NEAR(corner(cactus.b.blocks, 4).x, kX + 8 + 7.071068f * (-0.5f - c), 1e-4);
    EXPECT_NEAR(corner(stone.b.blocks, 4).x, kX + 8 + 7.071068f * (-1.0f), 1e-4);
}

TEST(ItemStackIcons, LeavesAreTintedByKindAndSlabsLogsAndWoolPickTheirTiles) {
    const struct {
        uint16_t damage;
        std::array<uint8_t, 3> top;
    } leaves[] = {{0, {0x48, 0xB5, 0x18}}, {1, {0x61, 0x99, 0x61}}, {2, {0x80, 0xA7, 0x55}}};
    for (const auto& c : leaves) {
        const Drawn d(ItemStack::of(block::kLeaves, 1, c.damage));
        // The top face has no shading of its own, as the stone's 255 shows, so the tint can be
        // compared unchanged.
        EXPECT_EQ(rgb(d.b.blocks, 0), c.top) << c.damage;
    }
    const struct {
        uint8_t id;
        uint16_t damage;
        IsoTiles tiles;
    } cases[] = {
        {block::kSlab, 1, {176, 192, 192}}, {block::kDoubleSlab, 3, {16, 16, 16}},
        {block::kSlab, 9, {6, 5, 5}},       {block::kLog, 2, {21, 117, 117}},
        {block::kWool, 0, {64, 64, 64}},    {block::kWool, 15, {113, 113, 113}}, // m = 0
        {block::kWool, 1, {210, 210, 210}},                                      // m = 14: 113 + 16 * 6 + 1
    };
    for (const auto& c : cases) {
        // Slab damage 9 is not wrapped round to 1: it gives 6 and 5 rather than 176 and 192. Wool
        // 0 is a case of its own as well, since the sum used for the other colours would give 113
        // + 16 * 7 + 1 = 226 for m = 15, not 64.
        const IsoTiles t = isoBlockTiles(c.id, c.damage);
        EXPECT_EQ(t.top, c.tiles.top) << int(c.id) << ":" << c.damage;
        EXPECT_EQ(t.south, c.tiles.south) << int(c.id) << ":" << c.damage;
        EXPECT_EQ(t.east, c.tiles.east) << int(c.id) << ":" << c.damage;
    }
}

} // namespace
} // namespace quarrow
