// The shapes made of free quads: crossed plant planes, crops, torches,
// fire, ladders, rails and redstone wire. Thin planes come in pairs, one
// for each side.
#include <algorithm>

#include "client/render/block_shapes.h"
#include "client/render/block_tint.h"
#include "client/render/mesher_detail.h"
#include "core/registry/block_table.h"
#include "core/world/light.h"

namespace quarrow {

using namespace mesher;

namespace {

inline uint32_t grey(float factor) { return shadeColor(factor, kWhite); }

// The override tile, when switched on, replaces whatever tile the shape chose. Crops, torches and
// ladders take a bare tile number and draw it as given, without passing through here.
inline uint8_t tileOf(const ShapeBlock& b, uint8_t tile) {
    return b.settings.overrideTileOn ? b.settings.overrideTile : tile;
}

inline float brightnessOf(const ShapeBlock& b) {
    return brightnessAt(b.cache, b.worldPos, blockLightEmission(b.id) & 15);
}

void quad(MeshBuilder& builder, const std::array<Float3, 4>& p, const std::array<Float2, 4>& uv, uint32_t color) {
    addQuad(builder, p, uv, {color, color, color, color});
}

// The same quad seen from behind: vertices and texture corners reversed.
void backQuad(MeshBuilder& builder, const std::array<Float3, 4>& p, const std::array<Float2, 4>& uv, uint32_t color) {
    // Points and corners are reversed together, so every point keeps its texel and only the
    // winding flips. Seen from behind, the picture is therefore mirrored.
    quad(builder, {p[3], p[2], p[1], p[0]}, {uv[3], uv[2], uv[1], uv[0]}, color);
}

// Texture corners of the tile for vertices 0 to 3, top-left first going down.
inline std::array<Float2, 4> downFirst(const TileRect& t) {
    return {{{t.uMin, t.vMin}, {t.uMin, t.vMax}, {t.uMax, t.vMax}, {t.uMax, t.vMin}}};
}
// Starts at the top right and goes down, which is downFirst mirrored left to right. In both,
// vertices 0 and 3 take the top edge of the tile.
inline std::array<Float2, 4> patternA(const TileRect& t) {
    return {{{t.uMax, t.vMin}, {t.uMax, t.vMax}, {t.uMin, t.vMax}, {t.uMin, t.vMin}}};
}

// A block that holds fire up and wire to its side: opaque material drawn as a cube.
inline bool solidCube(uint8_t id) { return isNormalCube(id); }

} // namespace

// Draws two upright planes along the cell's diagonals, each with a front and a back. Tint and
// light are worked out once and shared by all four quads. The anaglyph mix is applied to the tint
// before shading, so brightness scales the mixed colour.
void meshCrossPlanes(const ShapeBlock& b, const ColorMaps& maps, double temperature, double humidity) {
    const uint8_t tile = tileOf(b, spriteTextureIndex(b.id, b.metadata));
    Rgb tint = blockFaceColor(maps, b.id, b.metadata, 1, temperature, humidity);
    if (b.settings.anaglyph3d) tint = anaglyphMix(tint);
    const uint32_t color = shadeColor(brightnessOf(b), tint);
    const TileRect t = tileRect(tile);
    const auto uv = downFirst(t);
    const float x = b.localPos.x, y = b.localPos.y, z = b.localPos.z;
    const float a = 0.05f, c = 0.95f;
    const std::array<Float3, 4> first = {
        {{x + a, y + 1, z + a}, {x + a, y, z + a}, {x + c, y, z + c}, {x + c, y + 1, z + c}}};
    const std::array<Float3, 4> second = {
        {{x + a, y + 1, z + c}, {x + a, y, z + c}, {x + c, y, z + a}, {x + c, y + 1, z + a}}};
    quad(b.builder, first, uv, color);
    // The backs list their own points but keep the same corner order, so the picture reads the
    // same way round from both sides. backQuad would mirror it.
    quad(b.builder, {{{x + c, y + 1, z + c}, {x + c, y, z + c}, {x + a, y, z + a}, {x + a, y + 1, z + a}}}, uv, color);
    quad(b.builder, second, uv, color);
    quad(b.builder, {{{x + c, y + 1, z + a}, {x + c, y, z + a}, {x + a, y, z + c}, {x + a, y + 1, z + c}}}, uv, color);
}

// Places two planes across x and two across z, a quarter of a block in from the cell's sides, each
// drawn from both sides. The planes keep their full height of one block but sit 1/16 lower, so
// their foot dips below the cell's floor.
void meshCrops(MeshBuilder& builder, uint8_t tile, float brightness, Float3 at) {
    const uint32_t color = grey(brightness);
    const auto uv = downFirst(tileRect(tile));
    const float x = at.x, z = at.z, bottom = at.y - 1.0f / 16.0f, top = at.y + 15.0f / 16.0f;
    for (float px : {x + 0.25f, x + 0.75f}) {
        const std::array<Float3, 4> p = {{{px, top, z}, {px, bottom, z}, {px, bottom, z + 1}, {px, top, z + 1}}};
        quad(builder, p, uv, color);
        backQuad(builder, p, uv, color);
    }
    for (float pz : {z + 0.25f, z + 0.75f}) {
        const std::array<Float3, 4> p = {{{x, top, pz}, {x, bottom, pz}, {x + 1, bottom, pz}, {x + 1, top, pz}}};
        quad(builder, p, uv, color);
        backQuad(builder, p, uv, color);
    }
}

void meshTorch(MeshBuilder& builder, uint8_t tile, uint8_t metadata, Float3 at, uint32_t color) {
    constexpr float kSide = 0.5f - 0.4f; // as the placement computes it
    float sx = 0, sy = 0, sz = 0, rx = 0, rz = 0;
    switch (metadata) {
    case 1: sx = -kSide, sy = 0.2f, rx = -0.4f; break;
    case 2: sx = kSide, sy = 0.2f, rx = 0.4f; break;
    case 3: sz = -kSide, sy = 0.2f, rz = -0.4f; break;
    case 4: sz = kSide, sy = 0.2f, rz = 0.4f; break;
    default: break;
    }
    const float cx = at.x + 0.5f + sx, cz = at.z + 0.5f + sz, b = at.y + sy, t = b + 1;
    const TileRect r = tileRect(tile);
    const float e = 1.0f / 16.0f;
    {
        // The cap lies 0.625 up, which is 0.375 of the way from top to foot, so it takes that
        // share of the lean to stay on the axis. For metadata 1 its centre is x + 0.4 - 0.15 = x +
        // 0.25. It shows only the 2 by 2 texels starting at column 7, row 6.
        const float mx = cx + 0.375f * rx, mz = cz + 0.375f * rz, y = b + 0.625f;
        const auto texel = [&](float col, float row) { return Float2{r.uMin + col / 256.0f, r.vMin + row / 256.0f}; };
        quad(builder, {{{mx - e, y, mz - e}, {mx - e, y, mz + e}, {mx + e, y, mz + e}, {mx + e, y, mz - e}}},
             {texel(7, 6), texel(7, 8), texel(9, 8), texel(9, 6)}, color);
    }
    const auto uv = downFirst(r);
    quad(builder,
         {{{cx - e, t, cz - 0.5f},
           {cx - e + rx, b, cz - 0.5f + rz},
           {cx - e + rx, b, cz + 0.5f + rz},
           {cx - e, t, cz + 0.5f}}},
         uv, color);
    quad(builder,
         {{{cx + e, t, cz + 0.5f},
           {cx + e + rx, b, cz + 0.5f + rz},
           {cx + e + rx, b, cz - 0.5f + rz},
           {cx + e, t, cz - 0.5f}}},
         uv, color);
    quad(builder,
         {{{cx - 0.5f, t, cz + e},
           {cx - 0.5f + rx, b, cz + e + rz},
           {cx + 0.5f + rx, b, cz + e + rz},
           {cx + 0.5f, t, cz + e}}},
         uv, color);
    quad(builder,
         {{{cx + 0.5f, t, cz - e},
           {cx + 0.5f + rx, b, cz - e + rz},
           {cx - 0.5f + rx, b, cz - e + rz},
           {cx - 0.5f, t, cz - e}}},
         uv, color);
}

// Fire on a solid or flammable floor gets eight leaning sheets and ends there, whatever its
// neighbours are. Otherwise it clings to each flammable neighbour at the sides and above, and with
// none of these it adds no quads. The second tile is derived after the override, so an override
// shifts both.
void meshFire(const ShapeBlock& b) {
    const uint8_t t1 = tileOf(b, blockInfo(b.id).faceTextures[0]);
    const auto t2 = static_cast<uint8_t>(t1 + 16); // the tile below it, within the atlas
    const uint32_t color = grey(brightnessOf(b));
    const float x = b.localPos.x, y = b.localPos.y, z = b.localPos.z;
    const BlockPos p = b.worldPos;
    const uint8_t below = idAt(b.cache, p.offset(0, -1, 0));
    const auto flammable = [&](BlockPos q) { return blockInfo(idAt(b.cache, q)).flammable; };
    if (solidCube(below) || blockInfo(below).flammable) {
        const TileRect r1 = tileRect(t1), r2 = tileRect(t2);
        const auto A1 = patternA(r1), A2 = patternA(r2), E1 = downFirst(r1), E2 = downFirst(r2);
        const float top = y + 1.4f;
        // The first four sheets cross inside the cell, leaning by half a block. The four after
        // them start on the cell's sides and lean inward by 0.1.
        quad(b.builder, {{{x + 0.2f, top, z + 1}, {x + 0.7f, y, z + 1}, {x + 0.7f, y, z}, {x + 0.2f, top, z}}}, A1,
             color);
        quad(b.builder, {{{x + 0.8f, top, z}, {x + 0.3f, y, z}, {x + 0.3f, y, z + 1}, {x + 0.8f, top, z + 1}}}, A1,
             color);
        quad(b.builder, {{{x + 1, top, z + 0.8f}, {x + 1, y, z + 0.3f}, {x, y, z + 0.3f}, {x, top, z + 0.8f}}}, A2,
             color);
        quad(b.builder, {{{x, top, z + 0.2f}, {x, y, z + 0.7f}, {x + 1, y, z + 0.7f}, {x + 1, top, z + 0.2f}}}, A2,
             color);
        quad(b.builder, {{{x + 0.1f, top, z}, {x, y, z}, {x, y, z + 1}, {x + 0.1f, top, z + 1}}}, E2, color);
        quad(b.builder, {{{x + 0.9f, top, z + 1}, {x + 1, y, z + 1}, {x + 1, y, z}, {x + 0.9f, top, z}}}, E2, color);
        quad(b.builder, {{{x, top, z + 0.9f}, {x, y, z + 1}, {x + 1, y, z + 1}, {x + 1, top, z + 0.9f}}}, E1, color);
        quad(b.builder, {{{x + 1, top, z + 0.1f}, {x + 1, y, z}, {x, y, z}, {x, top, z + 0.1f}}}, E1, color);
        return;
    }
    // By the block's place in the world, so every mesh of it agrees.
    const bool odd = ((p.x + p.y + p.z) & 1) != 0;
    TileRect side = tileRect(odd ? t2 : t1);
    // Halving the coordinates makes the mirroring change at a different rhythm from the tile
    // choice, which varies the pattern between neighbours. At (2, 0, 0) the sum is even, giving
    // t1, and the halves sum to 1, so it is mirrored; at (1, 0, 0) it is t2, unmirrored.
    if (((p.x / 2 + p.y / 2 + p.z / 2) & 1) != 0) std::swap(side.uMin, side.uMax);
    const auto A = patternA(side), E = downFirst(side);
    const float foot = y + 1.0f / 16.0f, top = y + 1.4f + 1.0f / 16.0f;
    // Side sheets are drawn from both sides. They start 1/16 above the floor at the burning
    // neighbour's face and lean 0.2 into the cell.
    const auto both = [&](const std::array<Float3, 4>& q, const std::array<Float2, 4>& uv) {
        quad(b.builder, q, uv, color);
        backQuad(b.builder, q, uv, color);
    };
    if (flammable(p.offset(-1, 0, 0)))
        both({{{x + 0.2f, top, z + 1}, {x, foot, z + 1}, {x, foot, z}, {x + 0.2f, top, z}}}, A);
    if (flammable(p.offset(1, 0, 0)))
        both({{{x + 0.8f, top, z}, {x + 1, foot, z}, {x + 1, foot, z + 1}, {x + 0.8f, top, z + 1}}}, E);
    if (flammable(p.offset(0, 0, -1)))
        both({{{x, top, z + 0.2f}, {x, foot, z}, {x + 1, foot, z}, {x + 1, top, z + 0.2f}}}, A);
    if (flammable(p.offset(0, 0, 1)))
        both({{{x + 1, top, z + 0.8f}, {x + 1, foot, z + 1}, {x, foot, z + 1}, {x, top, z + 0.8f}}}, E);
    if (flammable(above(p))) {
        const auto A1 = patternA(tileRect(t1)), A2 = patternA(tileRect(t2));
        const float lo = y + 0.8f, hi = y + 1;
        // Parity also picks the slope: the two crossing sheets under the ceiling tilt along z for
        // even cells and along x for odd ones. They are single quads facing down.
        if (!odd) {
            quad(b.builder, {{{x, lo, z + 1}, {x, hi, z}, {x + 1, hi, z}, {x + 1, lo, z + 1}}}, A1, color);
            quad(b.builder, {{{x + 1, lo, z}, {x + 1, hi, z + 1}, {x, hi, z + 1}, {x, lo, z}}}, A2, color);
        } else {
            quad(b.builder, {{{x, lo, z}, {x + 1, hi, z}, {x + 1, hi, z + 1}, {x, lo, z + 1}}}, A1, color);
            quad(b.builder, {{{x + 1, lo, z + 1}, {x, hi, z + 1}, {x, hi, z}, {x + 1, lo, z}}}, A2, color);
        }
    }
}

// Draws one quad 0.05 in from the side the metadata names, facing the middle of the cell. There is
// no back, so reversing the vertex order would turn it toward the wall. Any metadata other than 2,
// 3 or 4 uses the low x side.
void meshLadder(MeshBuilder& builder, uint8_t tile, uint8_t metadata, float brightness, Float3 at) {
    const uint32_t color = grey(brightness);
    const TileRect t = tileRect(tile);
    const float x = at.x, y = at.y, z = at.z;
    const std::array<Float2, 4> down = downFirst(t);
    // For the quads whose first vertex is at the foot: the bottom edge of the tile comes first,
    // which keeps the picture upright.
    const std::array<Float2, 4> up = {{{t.uMax, t.vMax}, {t.uMax, t.vMin}, {t.uMin, t.vMin}, {t.uMin, t.vMax}}};
    switch (metadata) {
    case 2:
        quad(builder, {{{x + 1, y + 1, z + 0.95f}, {x + 1, y, z + 0.95f}, {x, y, z + 0.95f}, {x, y + 1, z + 0.95f}}},
             down, color);
        return;
    case 3:
        quad(builder, {{{x + 1, y, z + 0.05f}, {x + 1, y + 1, z + 0.05f}, {x, y + 1, z + 0.05f}, {x, y, z + 0.05f}}},
             up, color);
        return;
    case 4:
        quad(builder, {{{x + 0.95f, y, z + 1}, {x + 0.95f, y + 1, z + 1}, {x + 0.95f, y + 1, z}, {x + 0.95f, y, z}}},
             up, color);
        return;
    default:
        quad(builder, {{{x + 0.05f, y + 1, z + 1}, {x + 0.05f, y, z + 1}, {x + 0.05f, y, z}, {x + 0.05f, y + 1, z}}},
             down, color);
        return;
    }
}

void meshRail(const ShapeBlock& b) {
    const uint8_t m = b.metadata;
    // Only the plain rail uses all four bits as a shape. On the others bit 8 is not part of the
    // shape, and on the powered rail it selects the tile: metadata 10 gives shape 2 with tile 179.
    const int s = b.id == block::kRail ? (m & 15) : (m & 7);
    uint8_t tile;
    if (b.id == block::kDetectorRail) {
        tile = 195;
    } else if (b.id == block::kPoweredRail) {
        tile = (m & 8) != 0 ? 179 : 163;
    } else {
        tile = s >= 6 ? 112 : 128;
    }
    const TileRect t = tileRect(tileOf(b, tile));
    // Light is read straight from the cache, without the block's own emission that brightnessOf
    // passes along.
    const uint32_t color = grey(b.cache.brightness[renderLight(b.cache, b.worldPos)]);
    const float x = b.localPos.x, z = b.localPos.z;
    const float low = b.localPos.y + 1.0f / 16.0f, high = b.localPos.y + 1.0f + 1.0f / 16.0f;
    // Corners (x, z) of vertices 0..3, and which of them are raised.
    std::array<Float2, 4> c;
    bool raised[4] = {false, false, false, false};
    // Here u and v hold x and z. Combined with patternA, alongZ runs the tile from top to bottom
    // along x, and alongX runs it along z.
    const std::array<Float2, 4> alongZ = {{{1, 1}, {0, 1}, {0, 0}, {1, 0}}};
    const std::array<Float2, 4> alongX = {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}};
    // Slopes lift the two corners on one side by a full block: shape 2 rises toward x + 1, 3
    // toward x, 4 toward z and 5 toward z + 1. Curves 6 to 9 start one corner further round each
    // time, turning the same tile by quarter turns; 6 falls to the default.
    switch (s) {
    case 1:
    case 7: c = alongZ; break;
    case 2: c = alongZ, raised[0] = raised[3] = true; break;
    case 3: c = alongZ, raised[1] = raised[2] = true; break;
    case 4: c = alongX, raised[0] = raised[3] = true; break;
    case 5: c = alongX, raised[1] = raised[2] = true; break;
    case 8: c = {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}}; break;
    case 9: c = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}; break;
    default: c = alongX; break;
    }
    std::array<Float3, 4> p;
    for (size_t i = 0; i < 4; ++i) p[i] = {x + c[i].u, raised[i] ? high : low, z + c[i].v};
    const std::array<Float2, 4> uv = patternA(t);
    quad(b.builder, p, uv, color);
    backQuad(b.builder, p, uv, color);
}

// Tells whether wire joins the block at pos, where direction is the way from the wire to that
// cell. Most parts join from every side. Repeaters join only along their facing and only if the
// caller allows them, which meshRedstoneWire does just for cells on its own level.
bool wireConnectsTo(const ChunkCache& cache, BlockPos pos, int direction, bool repeaters) {
    const uint8_t id = idAt(cache, pos);
    switch (id) {
    case block::kDetectorRail:
    case block::kRedstoneWire:
    case block::kLever:
    case block::kStonePlate:
    case block::kWoodPlate:
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn:
    case block::kButton: return true;
    case block::kRepeaterOff:
    case block::kRepeaterOn: {
        // The upper metadata bits are masked off before the lookup. Metadata 5 gives index 1 and
        // so direction 3, the neighbour at x + 1.
        static constexpr int kFacing[4] = {2, 3, 0, 1};
        return repeaters && direction == kFacing[cachedMetadata(cache, pos) & 3];
    }
    default: return false;
    }
}

// Unpowered wire is a dim red of 0.3, and power 1 jumps to 0.44 so the two can be told apart.
// Green stays at 0 up to power 12 and reaches 0.2 at 15. The clamps matter because the squared
// terms go negative at low power.
std::array<float, 3> wireColor(uint8_t power) {
    const int p = power & 15;
    const float f = static_cast<float>(p) / 15.0f;
    const float r = p > 0 ? f * 0.6f + 0.4f : 0.3f;
    const float g = std::max(0.0f, f * f * 0.7f - 0.5f);
    const float bl = std::max(0.0f, f * f * 0.6f - 0.7f);
    return {r, g, bl};
}

// Finds which of the four sides connect, lays one flat quad on the floor for the resulting shape,
// then adds a quad up each solid neighbour that carries wire. The arrays share one index order, so
// an entry in one must match the same side in the others.
void meshRedstoneWire(const ShapeBlock& b) {
    const BlockPos p = b.worldPos;
    // x - 1, x + 1, z - 1, z + 1 and their direction indices.
    static constexpr int kDx[4] = {-1, 1, 0, 0}, kDz[4] = {0, 0, -1, 1}, kDirection[4] = {1, 3, 2, 0};
    const bool openAbove = !solidCube(idAt(b.cache, above(p)));
    bool connected[4];
    bool sideSolid[4];
    for (int i = 0; i < 4; ++i) {
        const BlockPos side = p.offset(kDx[i], 0, kDz[i]);
        sideSolid[i] = solidCube(idAt(b.cache, side));
        // Wire also steps down to the level below, but only where the neighbour is not solid, as a
        // solid block would stand in the way. Stepping up needs the opposite: a solid neighbour
        // and an open cell above this one.
        connected[i] = wireConnectsTo(b.cache, side, kDirection[i], true) ||
                       (!sideSolid[i] && wireConnectsTo(b.cache, side.offset(0, -1, 0), kDirection[i], false));
    }
    if (openAbove) {
        for (int i = 0; i < 4; ++i) {
            if (sideSolid[i] && wireConnectsTo(b.cache, p.offset(kDx[i], 1, kDz[i]), kDirection[i], false)) {
                connected[i] = true;
            }
        }
    }
    const bool xm = connected[0], xp = connected[1], zm = connected[2], zp = connected[3];
    const bool alongX = (xm || xp) && !zm && !zp;
    const bool alongZ = (zm || zp) && !xm && !xp;
    const bool straight = alongX || alongZ;
    const uint8_t lineTile = tileOf(b, 165);
    TileRect t = tileRect(straight ? lineTile : tileOf(b, 164));
    const std::array<float, 3> c = wireColor(b.metadata);
    const float light = b.cache.brightness[renderLight(b.cache, p)];
    // The cast to a byte needs a product from 0 to 255, so light must not exceed 1. Red goes in
    // the lowest byte and alpha is full.
    const auto channel = [&](float v) { return static_cast<uint32_t>(static_cast<uint8_t>(v * light * 255.0f)); };
    const uint32_t color = channel(c[0]) | channel(c[1]) << 8 | channel(c[2]) << 16 | 0xFF000000u;
    float x0 = b.localPos.x, x1 = x0 + 1, z0 = b.localPos.z, z1 = z0 + 1;
    // Bends and junctions lose the arms that lead nowhere. Each unconnected side is cut by 5/16 of
    // a block and its texture by 5 texels, so the remaining part is not stretched: with only the
    // low x and low z sides joined, an 11/16 square is left. Lone wire keeps the whole cross.
    if (!straight && (xm || xp || zm || zp)) {
        constexpr float kTrim = 5.0f / 16.0f, kTexels = 5.0f / 256.0f;
        if (!xm) x0 += kTrim, t.uMin += kTexels;
        if (!xp) x1 -= kTrim, t.uMax -= kTexels;
        if (!zm) z0 += kTrim, t.vMin += kTexels;
        if (!zp) z1 -= kTrim, t.vMax -= kTexels;
    }
    // Raised 1/64 so the wire does not lie in the same plane as the floor and flicker.
    const float y = b.localPos.y + 1.0f / 64.0f;
    const std::array<Float3, 4> flat = {{{x1, y, z1}, {x1, y, z0}, {x0, y, z0}, {x0, y, z1}}};
    // The line tile runs along u, so a line along z needs the corners turned by a quarter. Every
    // other shape maps u to x and v to z, which the trimming above relies on.
    if (alongZ) {
        quad(b.builder, flat, {{{t.uMax, t.vMax}, {t.uMin, t.vMax}, {t.uMin, t.vMin}, {t.uMax, t.vMin}}}, color);
    } else {
        quad(b.builder, flat, {{{t.uMax, t.vMax}, {t.uMax, t.vMin}, {t.uMin, t.vMin}, {t.uMin, t.vMax}}}, color);
    }
    if (!openAbove) return;
    // Up the faces of solid neighbours with wire on top, the line running upward.
    const TileRect up = tileRect(lineTile);
    // The top passes the neighbour's upper face by 0.021875, a little over the 1/64 at which the
    // wire up there lies, so the two meet without a gap.
    const float bx = b.localPos.x, by = b.localPos.y, bz = b.localPos.z, top = by + 1.021875f;
    constexpr float kGap = 1.0f / 64.0f;
    for (int i = 0; i < 4; ++i) {
        // Stricter than the connection test: a lever or torch on the neighbour connects the flat
        // part, but only real wire up there is given a climbing quad.
        if (!sideSolid[i] || idAt(b.cache, p.offset(kDx[i], 1, kDz[i])) != block::kRedstoneWire) continue;
        std::array<Float3, 4> q;
        // Wound to face away from the solid block.
        switch (i) {
        case 0:
            q = {{{bx + kGap, top, bz + 1}, {bx + kGap, by, bz + 1}, {bx + kGap, by, bz}, {bx + kGap, top, bz}}};
            break;
        case 1:
            q = {{{bx + 1 - kGap, top, bz},
                  {bx + 1 - kGap, by, bz},
                  {bx + 1 - kGap, by, bz + 1},
                  {bx + 1 - kGap, top, bz + 1}}};
            break;
        case 2:
            q = {{{bx, top, bz + kGap}, {bx, by, bz + kGap}, {bx + 1, by, bz + kGap}, {bx + 1, top, bz + kGap}}};
            break;
        default:
            q = {{{bx + 1, top, bz + 1 - kGap},
                  {bx + 1, by, bz + 1 - kGap},
                  {bx, by, bz + 1 - kGap},
                  {bx, top, bz + 1 - kGap}}};
            break;
        }
        quad(b.builder, q, {{{up.uMax, up.vMin}, {up.uMin, up.vMin}, {up.uMin, up.vMax}, {up.uMax, up.vMax}}}, color);
    }
}

} // namespace quarrow
