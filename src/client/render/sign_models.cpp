/*
 * Turns paintings, arrows and signs into textured quads appended to the caller's mesh builders.
 * Each position is made relative by its batch, and the corners are then rotated here on the CPU,
 * so nothing depends on a model matrix. Paintings and arrows are written white and darkened
 * afterwards, from the index of their first vertex on; a sign's board gets its grey through the
 * lighting colour instead, and its text is plain black. renderWorldSigns walks the sign records
 * and hands the board and text builders the same id, metadata and block position, which keeps the
 * letters on the board.
 */
#include "client/render/sign_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "client/gui/screen_text.h"
#include "client/render/entity_renderers.h"
#include "client/render/lit_boxes.h"
#include "core/entity/paintings.h"
#include "core/registry/block_ids.h"
#include "core/sine_table.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr std::array<uint32_t, 4> kWhiteCorners{kWhite, kWhite, kWhite, kWhite};
constexpr uint32_t kBlack = 0xFF000000;

// Painting coordinates are in pixels and are divided by this to give texture coordinates.
constexpr float kPaintingTexture = 256;
constexpr float kPaintingHalfDepth = 0.03125f; // the painting is 1/16 block thick

// This equals kSignScale / 60, so a change of the board's scale needs the same change here for the
// text to keep fitting.
constexpr float kTextUnit = 0.011111112f; // one glyph texel on the board
constexpr float kSignScale = 0.6666667f;
// The four extra bytes hold the "> " and " <" around a full line.
constexpr size_t kMarkedLineBytes = kSignLineBytes + 4;

// The mask keeps the table index within 0 to 15.
float lightAt(World& world, BlockPos at) { return world.brightness[size_t(effectiveLightValueAt(world, at) & 15)]; }

// Rounds down where a plain cast would round towards zero: -0.5 gives block -1, not 0.
int32_t floorInt(double v) { return int32_t(std::floor(v)); }

// The light block of a painting tile whose centre lies cx along the
// painting and cy up from its centre.
BlockPos paintingTileLight(Vec3 p, uint8_t facing, double cx, double cy) {
    // The axes and signs below must match the rotation in renderPainting. At facing 1 the sine is
    // 1, so moving along the painting lowers z, hence p.z - cx.
    const int32_t y = floorInt(p.y + cy);
    switch (facing) {
    case 0: return {floorInt(p.x + cx), y, floorInt(p.z)};
    case 1: return {floorInt(p.x), y, floorInt(p.z - cx)};
    case 2: return {floorInt(p.x - cx), y, floorInt(p.z)};
    default: return {floorInt(p.x), y, floorInt(p.z + cx)};
    }
}

} // namespace

void renderPainting(ModelBatch& batch, World& world, const PaintingEntity& painting) {
    // Both values index or select below, so an unknown art or facing has to stop here, before the
    // table is read.
    if (painting.art >= kPaintingArtCount || painting.direction > 3) return;
    const PaintingArt& art = paintingArts[painting.art];
    const float W = art.width, H = art.height, U = art.u, V = art.v;
    const float angle = float(painting.direction) * 90 * kDegrees;
    const float s = std::sin(angle), c = std::cos(angle);
    const Float3 P = batch.relative(painting.pos);
    // h along the painting and v up, in pixels; front or back plane.
    const auto at = [&](float h, float v, bool front) {
        // At facing 0 the front plane lies towards negative z, half the thickness from the
        // painting's centre.
        const float d = front ? -kPaintingHalfDepth : kPaintingHalfDepth;
        return Float3{P.x + c * h / 16 + d * s, P.y + v / 16, P.z - s * h / 16 + d * c};
    };
    const auto uv = [](float u, float v) { return Float2{u / kPaintingTexture, v / kPaintingTexture}; };
    // The back is the 16 x 16 pixel cell at (192, 0): 192 / 256 = 0.75 and 208 / 256 = 0.8125. The
    // rims sample the middle of that cell's first row or column, 0.5 / 256 = 0.001953125, so a
    // thin side shows one line of pixels without bleeding into its neighbour.
    constexpr Float2 kBack0{0.75f, 0}, kBack1{0.8125f, 0}, kBack2{0.8125f, 0.0625f}, kBack3{0.75f, 0.0625f};
    constexpr Float2 kEdge0{0.75f, 0.001953125f}, kEdge1{0.8125f, 0.001953125f};
    constexpr Float2 kSide0{0.7519531f, 0}, kSide1{0.7519531f, 0.0625f};
    MeshBuilder& out = batch.builder;
    for (int i = 0; i < art.width / 16; ++i) {
        for (int j = 0; j < art.height / 16; ++j) {
            // Tiles are laid out from the centre. An art 32 pixels wide has tiles from -16 to 0
            // and from 0 to 16.
            const float hl = -W / 2 + float(16 * i), hr = hl + 16, vb = -H / 2 + float(16 * j), vt = vb + 16;
            // Taken before the tile's six quads, so that the dimming below covers this tile alone.
            const size_t first = out.vertices.size();
            // The front is seen from the side where h grows to the viewer's left, so u runs
            // against h: with W = 32, tile 0 spans U + 32 down to U + 16. The image's v grows
            // downwards, so the bottom tile takes the largest v.
            const float uRight = U + W - float(16 * (i + 1)), uLeft = U + W - float(16 * i);
            const float vBottom = V + H - float(16 * j), vTop = V + H - float(16 * (j + 1));
            addQuad(out, {at(hr, vb, true), at(hl, vb, true), at(hl, vt, true), at(hr, vt, true)},
                    {uv(uRight, vBottom), uv(uLeft, vBottom), uv(uLeft, vTop), uv(uRight, vTop)}, kWhiteCorners);
            addQuad(out, {at(hr, vt, false), at(hl, vt, false), at(hl, vb, false), at(hr, vb, false)},
                    {kBack0, kBack1, kBack2, kBack3}, kWhiteCorners);
            addQuad(out, {at(hr, vt, true), at(hl, vt, true), at(hl, vt, false), at(hr, vt, false)},
                    {kEdge0, kEdge1, kEdge1, kEdge0}, kWhiteCorners);
            addQuad(out, {at(hr, vb, false), at(hl, vb, false), at(hl, vb, true), at(hr, vb, true)},
                    {kEdge0, kEdge1, kEdge1, kEdge0}, kWhiteCorners);
            addQuad(out, {at(hr, vt, false), at(hr, vb, false), at(hr, vb, true), at(hr, vt, true)},
                    {kSide0, kSide1, kSide1, kSide0}, kWhiteCorners);
            addQuad(out, {at(hl, vt, true), at(hl, vb, true), at(hl, vb, false), at(hl, vt, false)},
                    {kSide0, kSide1, kSide1, kSide0}, kWhiteCorners);
            // Pixels become blocks here: the tile from -16 to 0 has its centre at -0.5. The light
            // lookup needs the painting's world position, not the relative P.
            const double cx = double((hl + hr) / 2 / 16), cy = double((vb + vt) / 2 / 16);
            dimVertices(out, first, lightAt(world, paintingTileLight(painting.pos, painting.direction, cx, cy)));
        }
    }
}

float arrowWobble(int32_t shake, float partialTick) {
    // The swing is at most k degrees, so it dies away as k shrinks. Shake 2 at partial tick 0.5
    // gives k = 1.5 and about 1.47 degrees; a shake of 0 gives none.
    const float k = float(shake) - partialTick;
    return k > 0 ? -tableSin(k * 3) * k : 0;
}

void renderArrow(ModelBatch& batch, World& world, const ArrowEntity& arrow, float partialTick) {
    const float p = partialTick;
    const Float3 P = batch.relative(lerpPosition(arrow.base.prevPos, arrow.base.pos, p));
    // The angles are blended as plain numbers, so the previous and current yaw must stay on the
    // same turn, or the arrow would sweep the long way round. The 90 subtracted makes yaw 0 point
    // the head, at positive model x, towards positive z.
    const float t = (arrow.prevYaw + p * (arrow.yaw - arrow.prevYaw) - 90) * kDegrees;
    const float q = (arrow.prevPitch + p * (arrow.pitch - arrow.prevPitch) + arrowWobble(arrow.shake, p)) * kDegrees;
    const float ct = std::cos(t), st = std::sin(t), cq = std::cos(q), sq = std::sin(q);
    // Pitch is applied first, in the model's x-y plane, and yaw second, around the vertical;
    // swapping them would tilt the arrow about the wrong axis.
    const auto place = [&](float x, float y, float z) {
        const float x1 = x * cq - y * sq, y1 = x * sq + y * cq;
        return Float3{P.x + x1 * ct - z * st, P.y + y1, P.z - (x1 * st + z * ct)};
    };
    MeshBuilder& out = batch.builder;
    const size_t first = out.vertices.size();
    // Lengths are multiples of 0.05625: the tail square sits 11 units behind the origin, and the
    // shaft runs from 12 behind to 4 ahead, 2 units to either side.
    constexpr float kTail = -0.61875f, e = 0.159099f;
    constexpr std::array<Float2, 4> kTailUv{{{0, 0.15625f}, {0.15625f, 0.15625f}, {0.15625f, 0.3125f}, {0, 0.3125f}}};
    addQuad(out, {place(kTail, 0, e), place(kTail, -e, 0), place(kTail, 0, -e), place(kTail, e, 0)}, kTailUv,
            kWhiteCorners);
    // The same square with its corners reversed, so that it faces the other way.
    addQuad(out, {place(kTail, e, 0), place(kTail, 0, -e), place(kTail, -e, 0), place(kTail, 0, e)}, kTailUv,
            kWhiteCorners);
    constexpr float w = 0.1125f, kBack = -0.675f, kHead = 0.225f;
    constexpr std::array<Float2, 4> kShaftUv{{{0, 0}, {0.5f, 0}, {0.5f, 0.15625f}, {0, 0.15625f}}};
    // The angles are 135, 225, 315 and 405 degrees. Steps two apart share a plane but face
    // opposite ways, which gives two crossed planes with both sides covered.
    for (int k = 1; k <= 4; ++k) {
        const double a = k * std::numbers::pi / 2 + std::numbers::pi / 4;
        const float y = w * float(std::cos(a)), z = w * float(std::sin(a));
        addQuad(out, {place(kBack, -y, -z), place(kHead, -y, -z), place(kHead, y, z), place(kBack, y, z)}, kShaftUv,
                kWhiteCorners);
    }
    dimVertices(out, first, entityBrightness(world, arrow.base.pos, arrow.base.height));
}

float signAngleDegrees(uint8_t blockId, uint8_t metadata) {
    // Metadata 4 turns a post by -90 degrees, the same as metadata 4 of a wall sign.
    if (blockId == block::kSignPost) return -float(metadata & 15) * 22.5f;
    switch (metadata) {
    case 2: return -180;
    case 4: return -90;
    case 5: return 90;
    default: return 0;
    }
}

void renderSignBoard(MeshBuilder& builder, float brightness, uint8_t blockId, uint8_t metadata, Float3 corner) {
    const size_t first = builder.vertices.size();
    const bool standing = blockId == block::kSignPost;
    const float angle = signAngleDegrees(blockId, metadata) * kDegrees;
    const float c = std::cos(angle), s = std::sin(angle);
    ModelLighting lighting;
    // This is the rotation of the vertex loop below without its scale. The two must agree, or the
    // faces would be lit as if the sign were turned another way.
    lighting.matrix = {{{c, 0, -s}, {0, -1, 0}, {-s, 0, -c}}};
    // The brightness must not be negative. The multiplication copies the grey into three channels:
    // 0.5 gives 127, so the colour is 0xFF7F7F7F.
    const uint32_t g = uint32_t(std::min(brightness * 255, 255.0f));
    lighting.color = 0xFF000000u | g * 0x010101u;
    const ModelBox board{{-12, -14, -1}, {24, 12, 2}, 0, 0, 0, false, {}, {}, 0};
    addLitModelBox(builder, board, {}, lighting);
    if (standing) {
        const ModelBox post{{-1, -2, -1}, {2, 14, 2}, 0, 14, 0, false, {}, {}, 0};
        addLitModelBox(builder, post, {}, lighting);
    }
    // Starts at this sign's first vertex, because the builder may already hold others that are in
    // place.
    for (size_t i = first; i < builder.vertices.size(); ++i) {
        Vertex& v = builder.vertices[i];
        // The model's y points down, so y and z are both negated, a half turn about x that leaves
        // the winding intact.
        float x = kSignScale * v.x, y = -kSignScale * v.y, z = -kSignScale * v.z;
        // A wall sign is lowered and pushed back before the turn, so the shift follows its facing:
        // metadata 5 puts the board's middle at x 0.0625 in the block.
        if (!standing) {
            y += -0.3125f;
            z += -0.4375f;
        }
        v.x = c * x + s * z + corner.x + 0.5f;
        v.y = y + corner.y + 0.5f;
        v.z = -s * x + c * z + corner.z + 0.5f;
    }
}

void renderSignText(MeshBuilder& builder, const Font& font, uint8_t blockId, uint8_t metadata, Float3 corner,
                    const SignTile& sign, SignEditState edit) {
    const bool standing = blockId == block::kSignPost;
    // A wall sign's text shares the board's shifts: 0.046666667 - 0.4375 = -0.39083332.
    const float d = standing ? 0.046666667f : -0.39083332f, o = standing ? 0 : -0.3125f;
    const float angle = signAngleDegrees(blockId, metadata) * kDegrees;
    const float c = std::cos(angle), s = std::sin(angle);
    for (size_t k = 0; k < size_t(kSignLines); ++k) {
        const size_t length = std::min<size_t>(sign.lineLengths[k], kSignLineBytes);
        std::string_view text(reinterpret_cast<const char*>(sign.lines[k].data()), length);
        // Must outlive the branch below, since the marked text may point into it.
        std::array<char, kMarkedLineBytes> buffer;
        if (edit.marks && edit.line == k) {
            // If formatting fails, the line is drawn unmarked.
            if (auto marked = formatSelectedLabel(buffer, text)) text = *marked;
        }
        if (text.empty()) continue;
        float pen = -float(textWidth(font.widths, text)) / 2;
        // Lines are 10 texels apart, at -20, -10, 0 and 10, so they straddle the text's middle.
        const float m = float(10 * int(k) - 20);
        const float top = corner.y + 0.5f + 0.33333334f - m * kTextUnit + o;
        const float bottom = corner.y + 0.5f + 0.33333334f - (m + 7.99f) * kTextUnit + o;
        const auto at = [&](float h, float y) {
            return Float3{corner.x + 0.5f + c * h + s * d, y, corner.z + 0.5f - s * h + c * d};
        };
        for (const char ch : text) {
            // Unsigned, so bytes above 127 still index the widths and the glyph grid.
            const auto b = static_cast<uint8_t>(ch);
            const float hl = pen * kTextUnit, hr = (pen + 7.99f) * kTextUnit;
            // The font is a 16 x 16 grid of 8-texel cells: 'A' (65) is column 1, row 4, so u0 =
            // 0.0625 and v0 = 0.25. Using 7.99 instead of 8 stops short of the next cell.
            const float u0 = float(8 * (b & 15)) / 128, v0 = float(8 * (b >> 4)) / 128;
            const float u1 = (float(8 * (b & 15)) + 7.99f) / 128, v1 = (float(8 * (b >> 4)) + 7.99f) / 128;
            addQuad(builder, {at(hl, top), at(hr, top), at(hr, bottom), at(hl, bottom)},
                    {{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}}, {kBlack, kBlack, kBlack, kBlack});
            // Every quad covers a whole cell, but the pen moves only by the glyph's own width.
            pen += float(font.widths[b]);
        }
    }
}

void renderWorldSigns(ModelBatch& boards, ModelBatch& text, World& world, const Font& font) {
    for (const auto& [pos, sign] : world.signTiles) {
        if (pos.y >= kWorldHeight) continue;
        const uint8_t id = blockIdAt(world, pos);
        // A record can outlast its block, so the block itself decides whether a sign is drawn.
        if (id != block::kSignPost && id != block::kWallSign) continue;
        const uint8_t metadata = blockMetadataAt(world, pos);
        const Float3 corner = boards.relative({double(pos.x), double(pos.y), double(pos.z)});
        renderSignBoard(boards.builder, lightAt(world, pos), id, metadata, corner);
        // The position is made relative again because each batch applies its own origin.
        renderSignText(text.builder, font, id, metadata, text.relative({double(pos.x), double(pos.y), double(pos.z)}),
                       sign, {});
    }
}

} // namespace quarrow
