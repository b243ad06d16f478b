/*
 * Builds the quads of a model box, a sprite slab and a block's box, leaving positions in the
 * shape's own space. Each face gets one colour, worked out from its normal and the caller's
 * lighting and given to all four vertices. The functions only append to the builder and keep
 * nothing between calls, so a caller can gather several shapes in one mesh.
 */
#include "client/render/lit_boxes.h"

namespace quarrow {

namespace {

constexpr float kTexel = 1.0f / 256;
// A hundredth of a texel short of 16, so the high edge does not reach into the next tile.
constexpr float kTileSpan = 15.99f / 256;
constexpr float kSlab = 0.0625f;
constexpr float kHalfTexel = 1.0f / 512;

} // namespace

void addLitModelBox(MeshBuilder& builder, const ModelBox& box, Float3 offset, const ModelLighting& lighting) {
    for (const ModelBoxFace& face : modelBoxFaces(box, 64, 32)) {
        std::array<Float3, 4> corners;
        for (size_t i = 0; i < 4; ++i) {
            const Float3 c = face.corners[i];
            corners[i] = {(c.x + offset.x) / 16, (c.y + offset.y) / 16, (c.z + offset.z) / 16};
        }
        const uint32_t color = shadeColor(lighting.color, modelFaceShade(lighting, face.normal));
        addQuad(builder, corners, face.uvs, {color, color, color, color});
    }
}

void addExtrudedSprite(MeshBuilder& builder, uint8_t tile, const ModelLighting& lighting) {
    // Tile 21 is column 5 of row 1, so uLow is 80/256 and vLow is 16/256.
    const float uLow = float(tile % 16) * 16 * kTexel, vLow = float(tile / 16) * 16 * kTexel;
    const float uHigh = uLow + kTileSpan, vHigh = vLow + kTileSpan;
    // x = 0 shows uHigh and x = 1 uLow; y = 0 shows vHigh and y = 1 vLow.
    const auto u = [&](float x) { return uHigh + (uLow - uHigh) * x; };
    const auto v = [&](float y) { return vHigh + (vLow - vHigh) * y; };
    const auto shaded = [&](Float3 n) {
        const uint32_t c = shadeColor(lighting.color, modelFaceShade(lighting, n));
        return std::array<uint32_t, 4>{c, c, c, c};
    };
    const auto front = shaded({0, 0, 1}), back = shaded({0, 0, -1});
    const auto west = shaded({-1, 0, 0}), east = shaded({1, 0, 0});
    const auto up = shaded({0, 1, 0}), down = shaded({0, -1, 0});
    const float z1 = -kSlab;
    addQuad(builder, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
            {{{u(0), v(0)}, {u(1), v(0)}, {u(1), v(1)}, {u(0), v(1)}}}, front);
    addQuad(builder, {{{0, 1, z1}, {1, 1, z1}, {1, 0, z1}, {0, 0, z1}}},
            {{{u(0), v(1)}, {u(1), v(1)}, {u(1), v(0)}, {u(0), v(0)}}}, back);
    for (int i = 0; i < 16; ++i) {
        const float a = float(i) / 16, b = a + kSlab;
        // Steps back from the texel's high edge to near its middle: for i = 0 the column lies at
        // 15.99 - 0.5 = 15.49 texels, inside the last one. Held constant across the depth, it
        // gives a strip the colours and clear parts of the texels it borders.
        const float column = u(a) - kHalfTexel, row = v(a) - kHalfTexel;
        // West strips stand at a and east strips at b, the two sides of one texel column, so they
        // share its u; the up and down strips share a row likewise.
        addQuad(builder, {{{a, 0, z1}, {a, 0, 0}, {a, 1, 0}, {a, 1, z1}}},
                {{{column, v(0)}, {column, v(0)}, {column, v(1)}, {column, v(1)}}}, west);
        addQuad(builder, {{{b, 1, z1}, {b, 1, 0}, {b, 0, 0}, {b, 0, z1}}},
                {{{column, v(1)}, {column, v(1)}, {column, v(0)}, {column, v(0)}}}, east);
        addQuad(builder, {{{0, b, 0}, {1, b, 0}, {1, b, z1}, {0, b, z1}}},
                {{{u(0), row}, {u(1), row}, {u(1), row}, {u(0), row}}}, up);
        addQuad(builder, {{{1, a, 0}, {0, a, 0}, {0, a, z1}, {1, a, z1}}},
                {{{u(1), row}, {u(0), row}, {u(0), row}, {u(1), row}}}, down);
    }
}

void addLitBlockBox(MeshBuilder& builder, float scale, const ShapeBounds& box, const FaceTiles& tiles, float inset,
                    const ModelLighting& lighting) {
    for (int face = 0; face < 6; ++face) {
        const FaceInfo& info = kFaceTable[size_t(face)];
        FaceVertices f = boxFaceVertices(box, {-0.5f, -0.5f, -0.5f}, face, tiles[info.slot], {});
        // Faces 2 to 5 are the sides; the top and bottom keep their place and full size whatever
        // the inset.
        const bool side = face >= 2;
        for (Float3& p : f.positions) {
            if (side) {
                p.x -= float(info.normal[0]) * inset;
                p.z -= float(info.normal[2]) * inset;
            }
            // Scaling last keeps the inset in block units: with an inset of 1/16 and scale 0.25,
            // an x of 0.5 becomes 0.4375, then 0.109375.
            p = {p.x * scale, p.y * scale, p.z * scale};
        }
        const Float3 n{float(info.normal[0]), float(info.normal[1]), float(info.normal[2])};
        const uint32_t c = shadeColor(lighting.color, modelFaceShade(lighting, n));
        addQuad(builder, f.positions, f.uvs, {c, c, c, c});
    }
}

} // namespace quarrow
