/*
 * Builds the picture of an item stack from quads: a flat tile, or a block projected to three
 * visible faces per shape box, then the count and the wear bar. drawItemStack sorts the quads into
 * four builders by the texture they need, so many slots can share one set. drawItemStackBuilders
 * then submits the set, and its order does the layering, since the vertices have no depth. The
 * tile, tint and durability choices are functions of the stack and the registry tables, with no
 * state kept here.
 */
#include "client/gui/item_icons.h"

#include <array>
#include <charconv>
#include <cmath>

#include "client/render/block_tint.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/registry/item_table.h"

namespace quarrow {

namespace {

constexpr float kTile = 1.0f / 16;
constexpr uint32_t kCountColor = 0xFFFFFFFF;

// Seen from the south-east and above, 10 GUI units per block unit.
constexpr float kIsoX = 7.071068f;
// The view is turned by 45 degrees and tilted by 30: this is sin 45 times sin 30, the height
// factor below is cos 30, and kIsoX is 10 times cos 45.
constexpr float kIsoDepth = 0.35355338f;
constexpr float kIsoHeight = 0.8660254f;
constexpr float kIsoUnits = 10;

// The corners run clockwise on the screen from the one that takes the tile's bottom left. uAxis
// and vAxis name the block axes along which the tile's u and v run, and insetAxis the one along
// which the face is pulled inward.
struct IsoFace {
    std::array<std::array<uint8_t, 3>, 4> corners; // 0: the box minimum on that axis, 1: the maximum
    float shade;
    int insetAxis; // -1: none
    int uAxis, vAxis;
};
constexpr IsoFace kTopFace{{{{0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}}}, 1.0f, -1, 0, 2};
constexpr IsoFace kSouthFace{{{{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}}}, 0.742996991f, 2, 0, 1};
constexpr IsoFace kEastFace{{{{1, 0, 1}, {1, 1, 1}, {1, 1, 0}, {1, 0, 0}}}, 0.848029017f, 0, 2, 1};

constexpr uint32_t kSpruceLeaves = 0x619961;
constexpr uint32_t kBirchLeaves = 0x80A755;
constexpr uint32_t kOakLeaves = 0x48B518;

// White leaves the tile's own colours. Bit 0 is tested first, so damage 3 gives the spruce colour.
uint32_t iconTint(uint8_t id, uint16_t damage) {
    if (id != block::kLeaves) return 0xFFFFFF;
    if ((damage & 1) != 0) return kSpruceLeaves;
    if ((damage & 2) != 0) return kBirchLeaves;
    return kOakLeaves;
}

// White at the south face's shade gives 255 * 0.743 = 189.46, rounded to 189 in each channel;
// alpha is full.
uint32_t shadedColor(uint32_t rgb, float shade) {
    auto ch = [&](int shift) { return uint32_t(std::lround(float(rgb >> shift & 0xFF) * shade)) & 0xFF; };
    return 0xFF000000u | ch(16) << 16 | ch(8) << 8 | ch(0);
}

// Just the top-left corner is filled in; callers add kTile themselves. Tile 20 is column 4, row 1,
// at (0.25, 0.0625).
UvRect tileUv(uint8_t tile) { return {float(tile % 16) * kTile, float(tile / 16) * kTile, 0, 0}; }

void addTileQuad(MeshBuilder& builder, const GuiScale& scale, float x, float y, uint8_t tile) {
    const UvRect t = tileUv(tile);
    addGuiQuad(builder, scale, {x, y, x + 16, y + 16}, {t.u0, t.v0, t.u0 + kTile, t.v0 + kTile}, 0xFFFFFFFF);
}

float boxMin(const ShapeBox& b, int axis) { return axis == 0 ? b.minX : axis == 1 ? b.minY : b.minZ; }
float boxMax(const ShapeBox& b, int axis) { return axis == 0 ? b.maxX : axis == 1 ? b.maxY : b.maxZ; }

// Projects one face of a box around the slot's centre, (x + 8, y + 8). A full cube reaches from
// about 0.93 to 15.07 across and from 0.13 to 15.87 down, so it just fits the 16-unit slot.
void drawIsoBlockFace(MeshBuilder& builder, const IsoFace& face, const ShapeBox& box, float inset, uint8_t tile,
                      uint32_t tint, float x, float y, const GuiScale& scale) {
    const UvRect t = tileUv(tile);
    const float uL = t.u0, uR = t.u0 + kTile, vT = t.v0, vB = t.v0 + kTile;
    std::array<Float3, 4> positions;
    std::array<Float2, 4> uvs;
    for (size_t i = 0; i < 4; ++i) {
        std::array<float, 3> p;
        std::array<float, 3> fraction;
        for (int axis = 0; axis < 3; ++axis) {
            const bool atMax = face.corners[i][size_t(axis)] != 0;
            p[size_t(axis)] = atMax ? boxMax(box, axis) : boxMin(box, axis);
            // How far the corner lies inside the full block, as a share of the tile to cut off. A
            // box with maxY 0.5 cuts half at the top of its side faces, which then show the lower
            // half of the tile.
            fraction[size_t(axis)] = atMax ? 1 - boxMax(box, axis) : boxMin(box, axis);
        }
        // Applied after the fractions are taken, so the face moves inward while its texture stays
        // put.
        if (face.insetAxis >= 0) p[size_t(face.insetAxis)] -= inset;
        const float a = p[0] - 0.5f, b = p[1] - 0.5f, c = p[2] - 0.5f;
        positions[i] =
            guiVertex(scale, x + 8 + kIsoX * (a - c), y + 8 + kIsoUnits * (kIsoDepth * (a + c) - kIsoHeight * b));
        const float fu = fraction[size_t(face.uAxis)] * kTile, fv = fraction[size_t(face.vAxis)] * kTile;
        // Corners 1 and 2 lie on the tile's left edge, 2 and 3 on its top.
        const float u = i < 2 ? uL + fu : uR - fu;
        const float v = (i == 1 || i == 2) ? vT + fv : vB - fv;
        uvs[i] = {u, v};
    }
    const uint32_t c = vertexColor(shadedColor(tint, face.shade));
    addQuad(builder, positions, uvs, {c, c, c, c});
}

void drawBlockIcon(MeshBuilder& builder, const ItemStack& stack, float x, float y, const GuiScale& scale) {
    const auto id = static_cast<uint8_t>(stack.id);
    const BlockInfo& row = blockInfo(id);
    if (blockIconKind(row.renderType) == BlockIcon::Sprite) {
        const uint8_t tile = row.renderType == RenderType::Cross
                                 ? spriteTextureIndex(id, static_cast<uint8_t>(stack.damage))
                                 : row.faceTextures[0];
        addTileQuad(builder, scale, x, y, tile);
        return;
    }
    const IsoTiles tiles = isoBlockTiles(id, stack.damage);
    const uint32_t tint = iconTint(id, stack.damage);
    // Boxes are appended in table order, and with no depth test a later box covers an earlier one
    // where they overlap.
    for (const ShapeBox& box : row.itemShapeBoxes) {
        drawIsoBlockFace(builder, kTopFace, box, 0, tiles.top, tint, x, y, scale);
        drawIsoBlockFace(builder, kSouthFace, box, row.inset, tiles.south, tint, x, y, scale);
        drawIsoBlockFace(builder, kEastFace, box, row.inset, tiles.east, tint, x, y, scale);
    }
}

// The durability of a row that names none, by its tool or armour class.
std::optional<int32_t> classMaxDamage(const ItemInfo& row) {
    if (row.tool) {
        switch (row.tool->material) {
        case ToolMaterial::Wood: return 59;
        case ToolMaterial::Stone: return 131;
        case ToolMaterial::Iron: return 250;
        case ToolMaterial::Diamond: return 1561;
        case ToolMaterial::Gold: return 32;
        }
    }
    if (row.armor) {
        int32_t base = 0, level = 0;
        switch (row.armor->slot) {
        case ArmorSlot::Helmet: base = 33; break;
        case ArmorSlot::Chestplate: base = 48; break;
        case ArmorSlot::Leggings: base = 45; break;
        case ArmorSlot::Boots: base = 39; break;
        }
        switch (row.armor->material) {
        case ArmorMaterial::Leather: level = 0; break;
        case ArmorMaterial::Chain: level = 1; break;
        case ArmorMaterial::Iron: level = 2; break;
        case ArmorMaterial::Diamond: level = 3; break;
        case ArmorMaterial::Gold: level = 1; break;
        }
        // Each level doubles the base: an iron chestplate has 48 << 2 = 192, a diamond helmet 33
        // << 3 = 264.
        return base << level;
    }
    return std::nullopt;
}

void drawCount(MeshBuilder& text, const Font& font, uint8_t count, float x, float y, const GuiScale& scale) {
    // A uint8_t has at most three digits; to_chars writes no terminator, so the label takes its
    // length from the end pointer.
    std::array<char, 4> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), count).ptr;
    const std::string_view label(digits.data(), size_t(end - digits.data()));
    const auto width = float(textWidth(font.widths, label));
    // The width includes the last glyph's spacing column, so starting at 17 - width puts the last
    // visible column against the slot's right edge, at x + 16.
    drawShadowedText(text, font, label, x + 17 - width, y + 9, kCountColor, scale);
}

void drawDamageBar(MeshBuilder& bars, const DamageBar& bar, float x, float y, const GuiScale& scale) {
    const auto g = static_cast<uint32_t>(bar.green) & 0xFF;
    const uint32_t red = static_cast<uint32_t>(255 - bar.green) & 0xFF;
    // Later quads cover earlier ones: a black strip of 13 by 2, a dark one of 12 by 1, then the
    // coloured part over both. At length 13 the colour fills the whole upper row.
    addSolidRect(bars, scale, {x + 2, y + 13, x + 15, y + 15}, 0xFF000000);
    addSolidRect(bars, scale, {x + 2, y + 13, x + 14, y + 14}, 0xFF000000 | (red / 4) << 16 | 63 << 8);
    addSolidRect(bars, scale, {x + 2, y + 13, x + 2 + float(bar.length), y + 14}, 0xFF000000 | red << 16 | g << 8);
}

} // namespace

std::optional<uint8_t> itemIconTile(const ItemStack& stack) {
    // The lower three bits step down a column of the sheet and the next bit moves one column
    // right: damage 4 gives 78 + 64 = 142, damage 12 gives 143. The largest result, 191, fits a
    // uint8_t.
    if (stack.id == item::kDye) return uint8_t(78 + 16 * (stack.damage % 8) + (stack.damage / 8) % 2);
    return itemInfo(stack.id).icon;
}

std::optional<DamageBar> damageBar(const ItemStack& stack) {
    if (!stack.isItem || stack.damage == 0) return std::nullopt;
    const ItemInfo& row = itemInfo(stack.id);
    // A durability named by the row wins over the one from its class. A value of 0 yields no bar,
    // which also keeps the division below defined.
    const std::optional<int32_t> max = row.maxDamage ? std::optional<int32_t>(*row.maxDamage) : classMaxDamage(row);
    if (!max || *max == 0) return std::nullopt;
    const double f = double(stack.damage) / double(*max);
    // With 125 damage of 250, the length is 6.5 rounded to 7 and the green 127.5 rounded to 128,
    // so the bar's colour is (127, 128, 0).
    return DamageBar{.length = int32_t(std::round(13 - 13 * f)), .green = int32_t(std::round(255 - 255 * f))};
}

BlockIcon blockIconKind(RenderType type) {
    switch (type) {
    case RenderType::Cross:
    case RenderType::Fire:
    case RenderType::Torch:
    case RenderType::RedstoneDust:
    case RenderType::Rail:
    case RenderType::Lever:
    case RenderType::Ladder:
    case RenderType::Crops:
    case RenderType::Repeater: return BlockIcon::Sprite;
    case RenderType::Cube:
    case RenderType::Portal:
    case RenderType::Door:
    case RenderType::Trapdoor:
    case RenderType::Stairs:
    case RenderType::Cake:
    case RenderType::Bed:
    case RenderType::Sign:
    case RenderType::Button:
    case RenderType::Fence:
    case RenderType::PressurePlate:
    case RenderType::PistonBase:
    case RenderType::PistonHead:
    case RenderType::MovingPiston:
    case RenderType::PartialCube: return BlockIcon::Isometric;
    }
    // Reached for a value that matches no case above.
    return BlockIcon::Isometric;
}

IsoTiles isoBlockTiles(uint8_t id, uint16_t damage) {
    const BlockInfo& row = blockInfo(id);
    const int kind = damage % 16;
    switch (id) {
    case block::kDoubleSlab:
    case block::kSlab: {
        constexpr uint8_t kTops[] = {6, 176, 4, 16}, kSides[] = {5, 192, 4, 16};
        // The tables hold four kinds, so higher ones leave before the lookup, with the same tiles
        // as kind 0.
        if (kind >= 4) return {6, 5, 5};
        return {kTops[kind], kSides[kind], kSides[kind]};
    }
    case block::kLog: {
        const uint8_t side = kind == 1 ? 116 : kind == 2 ? 117 : 20;
        return {row.faceTextures[1], side, side};
    }
    case block::kWool: {
        if (kind == 0) return {64, 64, 64};
        // Kinds 1 to 15 run backwards through two columns of eight tiles: kind 15 gives 113, kind
        // 8 gives 225, and kind 7 starts the next column at 114.
        const int m = 15 - kind;
        const auto tile = uint8_t(113 + 16 * (m % 8) + m / 8);
        return {tile, tile, tile};
    }
    // Index 1 of faceTextures is the top, 3 the south side and 5 the east side.
    default: return {row.faceTextures[1], row.faceTextures[3], row.faceTextures[5]};
    }
}

void drawItemStack(ItemStackBuilders& out, const Font& font, const ItemStack& stack, float x, float y,
                   const GuiScale& scale) {
    if (stack.isItem) {
        if (const std::optional<uint8_t> tile = itemIconTile(stack)) addTileQuad(out.items, scale, x, y, *tile);
    } else {
        drawBlockIcon(out.blocks, stack, x, y, scale);
    }
    // A single item shows no number. The count is appended even when the item has no icon tile.
    if (stack.count >= 2) drawCount(out.text, font, stack.count, x, y, scale);
    if (const std::optional<DamageBar> bar = damageBar(stack)) drawDamageBar(out.bars, *bar, x, y, scale);
}

// Bars come after both icon meshes and text last, across every slot in the set, so a count is not
// hidden by a neighbour's icon. The caller provides the GuiPass.
void drawItemStackBuilders(const ItemStackBuilders& b, const ScreenContext& c) {
    drawTexturedBuilder(b.blocks, c.shader, c.texture(TextureId::Terrain).id);
    drawTexturedBuilder(b.items, c.shader, c.texture(TextureId::Items).id);
    drawPlainMesh(b.bars, c.shader);
    drawTexturedBuilder(b.text, c.shader, c.font.texture);
}

} // namespace quarrow
