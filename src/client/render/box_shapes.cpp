// Shapes built of boxes inside the block cell. Most go through meshBox;
// door, bed and repeater draw their boxes face by face, and the lever's
// handle and the piston's rod are free quads.
#include <cmath>
#include <numbers>

#include "client/render/block_shapes.h"
#include "client/render/mesher_detail.h"
#include "core/registry/block_table.h"
#include "core/world/collision.h"
#include "core/world/light.h"

namespace quarrow {

using namespace mesher;

namespace {

inline uint32_t grey(float factor) { return shadeColor(factor, kWhite); }

// The mask holds emission to 0..15, the range of light levels; callers hand it to the lighting
// functions, for smooth lighting as the minimum.
inline uint8_t emissionOf(uint8_t id) { return blockLightEmission(id) & 15; }

inline float ownBrightness(const ShapeBlock& b) { return brightnessAt(b.cache, b.worldPos, emissionOf(b.id)); }

// The override replaces the tile before its rectangle is looked up, so cropping and turning apply
// to it just as to the block's own tile.
inline uint8_t tileOf(const ShapeBlock& b, uint8_t tile) {
    return b.settings.overrideTileOn ? b.settings.overrideTile : tile;
}

inline void addGreyQuad(MeshBuilder& builder, const std::array<Float3, 4>& positions, const std::array<Float2, 4>& uvs,
                        uint32_t color) {
    addQuad(builder, positions, uvs, {color, color, color, color});
}

FaceTiles rowTiles(uint8_t id) { return blockInfo(id).faceTextures; }

FaceTiles filledTiles(uint8_t tile) {
    FaceTiles t;
    t.fill(tile);
    return t;
}

// Facing 6 and 7 act as 5.
inline int facingOf(uint8_t metadata) { return std::min(metadata & 7, 5); }

constexpr float k16 = 1.0f / 16.0f;

// The block's own bounds, as collision and the selection outline have them.
ShapeBounds coreBounds(uint8_t id, uint8_t metadata) {
    const ShapeBox box = blockShapeBounds(id, metadata);
    return {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
}

// The pane's direction comes from its neighbours, not its metadata. A portal on either x side
// makes it span x and stay thin in z; otherwise it spans z, which is also what a lone portal gets.
ShapeBounds portalBox(const ShapeBlock& b) {
    const BlockPos p = b.worldPos;
    if (idAt(b.cache, p.offset(-1, 0, 0)) == block::kPortal || idAt(b.cache, p.offset(1, 0, 0)) == block::kPortal) {
        return {0, 0, 0.375f, 1, 1, 0.625f};
    }
    return {0.375f, 0, 0, 0.625f, 1, 1};
}

// Faces are paired as 0/1, 2/3 and 4/5, so facing ^ 1 is the opposite face. Metadata 9 is facing 1
// and extended: face 1 takes 110, face 0 takes 109 and the four sides 108. While extended, a
// sticky piston shows the same front as a plain one.
FaceTiles pistonBaseTiles(uint8_t id, uint8_t metadata) {
    const int facing = facingOf(metadata);
    FaceTiles tiles = filledTiles(108);
    tiles[static_cast<size_t>(facing ^ 1)] = 109;
    const bool extended = (metadata & 8) != 0;
    tiles[static_cast<size_t>(facing)] = extended ? 110 : id == block::kStickyPiston ? 106 : 107;
    return tiles;
}

// Corners of a face given as box corners (0 the minimum, 1 the maximum on
// each axis), wound so that the face looks away from the box's centre.
struct Vec3f {
    float x, y, z;
};
inline Vec3f operator-(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3f cross(Vec3f a, Vec3f b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3f toVec(Float3 p) { return {p.x, p.y, p.z}; }

// The cross product of the first two edges from corner 0 gives the current facing. If it points
// against the direction from centre to the quad's middle, swapping corners 1 and 3 reverses the
// winding while corner 0 stays. The uvs must swap with them, or the picture would no longer match
// its corners. The centre must lie off the quad's plane for the test to mean anything.
void addOutwardQuad(MeshBuilder& builder, std::array<Float3, 4> positions, std::array<Float2, 4> uvs, Float3 centre,
                    uint32_t color) {
    const Vec3f p0 = toVec(positions[0]);
    const Vec3f normal = cross(toVec(positions[1]) - p0, toVec(positions[2]) - p0);
    Vec3f middle{0, 0, 0};
    for (const Float3& p : positions) middle = {middle.x + p.x / 4, middle.y + p.y / 4, middle.z + p.z / 4};
    if (dot(normal, middle - toVec(centre)) < 0) {
        std::swap(positions[1], positions[3]);
        std::swap(uvs[1], uvs[3]);
    }
    addGreyQuad(builder, positions, uvs, color);
}

} // namespace

// Rows are selectors and columns are faces. Piston shapes pass their facing as the selector, which
// turns the side tiles to follow the piston's direction. Row 1 turns nothing, so facing 1 shows
// the tiles as they are stored. A negative selector, or a face outside 0..5, also gives no turn.
TurnCode boxTurnCode(int selector, int face) {
    static constexpr TurnCode kTable[6][6] = {
        {{0, false}, {0, false}, {2, false}, {2, false}, {2, false}, {2, false}},
        {{0, false}, {0, false}, {0, false}, {0, false}, {0, false}, {0, false}},
        {{0, false}, {0, false}, {0, false}, {0, false}, {3, false}, {3, true}},
        {{2, false}, {2, false}, {0, false}, {0, false}, {1, false}, {1, true}},
        {{3, false}, {3, false}, {3, true}, {3, false}, {0, false}, {0, false}},
        {{1, false}, {1, false}, {1, true}, {1, false}, {0, false}, {0, false}},
    };
    if (selector < 0 || face < 0 || face > 5) return {};
    return kTable[std::min(selector, 5)][face];
}

// Each corner of the face table picks the box's minimum or maximum on every axis, and the matching
// texture corner is moved inward by the same inset. Positions and uvs share the index i, so
// callers must keep the order of the two arrays together.
FaceVertices boxFaceVertices(const ShapeBounds& box, Float3 localPos, int face, uint8_t tile, TurnCode turn) {
    const FaceInfo& info = kFaceTable[static_cast<size_t>(face)];
    static constexpr float kBase[2][4][2] = {{{1, 1}, {1, 0}, {0, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}};
    const auto& base = kBase[info.bottom ? 1 : 0];
    const float origin[3] = {localPos.x, localPos.y, localPos.z};
    const TileRect rect = tileRect(tile);
    // The side of the cell a base value lies toward, moved inward by the box's inset.
    const auto inset = [&](float value, int axis, float corner) {
        const float mn = box[static_cast<size_t>(axis)], mx = box[static_cast<size_t>(axis) + 3];
        // A box that leaves the cell on this axis keeps the tile's full edge; its inset would be
        // negative and reach into the neighbouring tile.
        if (mn < 0 || mx > 1) return value;
        // The inset is measured from the side on which the corner lies. For an extent of 0 to 0.5,
        // a corner at the maximum has by = 0.5, so base value 0 becomes 0.5; a corner at the
        // minimum has by = 0, so base value 1 stays 1. Half of the tile is shown, unstretched.
        const float by = corner == 0 ? mn : 1 - mx;
        return value == 1 ? 1 - by : by;
    };
    FaceVertices out;
    for (size_t i = 0; i < 4; ++i) {
        const auto& c = info.corners[i];
        float p[3];
        for (int a = 0; a < 3; ++a) {
            p[a] = origin[a] +
                   (c[static_cast<size_t>(a)] != 0 ? box[static_cast<size_t>(a) + 3] : box[static_cast<size_t>(a)]);
        }
        out.positions[i] = {p[0], p[1], p[2]};
        float fu = inset(base[i][0], info.uAxis, c[info.uAxis]);
        float fv = inset(base[i][1], info.vAxis, c[info.vAxis]);
        // Mirroring comes before the turn. In the other order, a mirrored odd quarter turn would
        // flip the picture along the other axis.
        if (turn.mirrored) fu = 1 - fu;
        float u = fu, v = fv;
        // One quarter turn maps (u, v) to (v, 1 - u), and the other cases are that step repeated.
        // Corner (1, 0) goes to (0, 0), then (0, 1), then (1, 1). All results stay in 0..1, hence
        // inside the tile once divided by 16.
        switch (turn.quarterTurns & 3) {
        case 1: u = fv, v = 1 - fu; break;
        case 2: u = 1 - fu, v = 1 - fv; break;
        case 3: u = 1 - fv, v = fu; break;
        default: break;
        }
        out.uvs[i] = {rect.uMin + u / 16.0f, rect.vMin + v / 16.0f};
    }
    return out;
}

// Each face goes through culling, tile choice, texture turning and lighting in that order, so a
// culled face costs no light lookups. The block's own brightness is read once, ahead of the loop,
// for the inner faces.
void meshBox(const ShapeBlock& b, const ShapeBounds& box, const FaceTiles& tiles, int selector) {
    const uint8_t emission = emissionOf(b.id);
    const float own = brightnessAt(b.cache, b.worldPos, emission);
    // The entries follow the face order, so they must change together with kFaceTable. The
    // comparison is exact: a side that should touch the cell's boundary must be given as exactly 0
    // or 1. A plate 1/16 high has only its bottom on the boundary, so its top and sides are never
    // culled.
    const bool boundary[6] = {box[1] == 0, box[4] == 1, box[2] == 0, box[5] == 1, box[0] == 0, box[3] == 1};
    for (int face = 0; face < 6; ++face) {
        const FaceInfo& info = kFaceTable[static_cast<size_t>(face)];
        const BlockPos neighbour = faceNeighbour(b.worldPos, face);
        const bool onBoundary = boundary[face];
        if (onBoundary &&
            !shouldDrawFace(b.settings.fancyGraphics, b.settings.drawAllFaces, b.cache, b.id, neighbour, face)) {
            continue;
        }
        const uint8_t tile = tileOf(b, tiles[static_cast<size_t>(face)]);
        const FaceVertices v = boxFaceVertices(box, b.localPos, face, tile, boxTurnCode(selector, face));
        std::array<float, 4> factors;
        // Smooth lighting samples cells around the one in front of a full cube's face, so it fits
        // only faces on the boundary. An inner face takes one flat value instead.
        if (onBoundary && b.settings.ao) {
            factors = smoothFaceLight(b.cache, face, b.worldPos, emission);
            for (float& f : factors) f *= info.shade;
        } else {
            factors.fill(info.shade * (onBoundary ? brightnessAt(b.cache, neighbour, emission) : own));
        }
        addQuad(b.builder, v.positions, v.uvs,
                {grey(factors[0]), grey(factors[1]), grey(factors[2]), grey(factors[3])});
    }
}

// Sizes come from fixed ids such as kButton or kPiston rather than b.id, so every block with the
// same render type shares one geometry while its tiles may differ. A render type without a case
// here draws nothing.
void meshSimpleBoxes(const ShapeBlock& b) {
    const uint8_t m = b.metadata;
    switch (blockInfo(b.id).renderType) {
    case RenderType::Portal: meshBox(b, portalBox(b), rowTiles(b.id)); return;
    case RenderType::Button: meshBox(b, coreBounds(block::kButton, m), rowTiles(b.id)); return;
    case RenderType::PressurePlate: {
        // Only metadata of exactly 1 gives the pressed, thinner plate; any other value gives 1/16.
        const float h = m == 1 ? 1.0f / 32.0f : 1.0f / 16.0f;
        meshBox(b, {k16, 0, k16, 15 * k16, h, 15 * k16}, rowTiles(b.id));
        return;
    }
    case RenderType::Trapdoor: meshBox(b, coreBounds(block::kTrapdoor, m), rowTiles(b.id)); return;
    case RenderType::Stairs: {
        static constexpr float A[4] = {1, 1, 0.5f, 0.5f}, B[4] = {0.5f, 1, 0.5f, 1}, C[4] = {0.5f, 0.5f, 1, 1};
        static constexpr float D[4] = {0, 0, 0.5f, 0.5f}, E[4] = {0.5f, 0.5f, 0, 0}, F[4] = {1, 0.5f, 1, 0.5f};
        // Only the two low bits count. Metadata 0 gives i = 2: a half-high box over x 0..0.5 and a
        // full-high box over x 0.5..1, so the step rises toward +x. Metadata 1, 2 and 3 rise
        // toward -x, +z and -z. The two boxes fill the plan of the cell without overlapping.
        const int i = (m ^ 2) & 3;
        meshBox(b, {0, 0, 0, A[i], B[i], C[i]}, rowTiles(b.id));
        meshBox(b, {D[i], 0, E[i], 1, F[i], 1}, rowTiles(b.id));
        return;
    }
    case RenderType::Cake: {
        const int bites = m & 15;
        // A cake is eaten up after six bites; more from a damaged file keep a sliver.
        const float left = std::min(static_cast<float>(1 + 2 * bites) / 16.0f, 15 * k16);
        // Index 4 is the -x face, the one that bites cut into, so it alone changes tile.
        FaceTiles tiles = {124, 121, 122, 122, static_cast<uint8_t>(bites > 0 ? 123 : 122), 122};
        meshBox(b, {left, 0, k16, 15 * k16, 0.5f, 15 * k16}, tiles);
        return;
    }
    case RenderType::PistonBase:
        meshBox(b, coreBounds(block::kPiston, m), pistonBaseTiles(b.id, m), facingOf(m));
        return;
    default: return;
    }
}

// The plate goes through meshBox, but the rod is built by hand because it can reach out of the
// cell, where boxFaceVertices stops cropping the tile. All the rod's sides use the brightness of
// the head's own cell, even where they lie in the next one.
void meshPistonHead(const ShapeBlock& b, float rodLength) {
    const uint8_t m = b.metadata;
    const int facing = facingOf(m);
    FaceTiles tiles = filledTiles(108);
    tiles[static_cast<size_t>(facing ^ 1)] = 107;
    tiles[static_cast<size_t>(facing)] = (m & 8) != 0 ? 106 : 107;
    meshBox(b, coreBounds(block::kPistonHead, m), tiles, facing);
    // Written as a negation so that NaN is turned away along with zero and negative lengths.
    if (!(rodLength > 0)) return;
    const float L = rodLength;
    // The rod's box, and the axis it runs along.
    ShapeBounds rod = {0.375f, 0.375f, 0.375f, 0.625f, 0.625f, 0.625f};
    const int axis = facing <= 1 ? 1 : facing <= 3 ? 2 : 0;
    const bool fromLow = (facing & 1) == 0; // the plate lies at the low end
    // The rod starts a quarter block in from the plate's end and runs away from it. With L = 1 it
    // covers 0.25 to 1.25 when the plate is at the low end, and -0.25 to 0.75 when it is at the
    // high end.
    rod[static_cast<size_t>(axis)] = fromLow ? 0.25f : 0.75f - L;
    rod[static_cast<size_t>(axis) + 3] = fromLow ? 0.25f + L : 0.75f;
    const TileRect t = tileRect(tileOf(b, 108));
    const float own = ownBrightness(b);
    const float origin[3] = {b.localPos.x, b.localPos.y, b.localPos.z};
    for (int face = 0; face < 6; ++face) {
        const FaceInfo& info = kFaceTable[static_cast<size_t>(face)];
        const int normalAxis = face <= 1 ? 1 : face <= 3 ? 2 : 0;
        if (normalAxis == axis) continue; // the rod's ends
        float shade;
        if (axis == 1) {
            shade = normalAxis == 2 ? 0.8f : 0.6f;
        } else {
            shade = face == 0 ? 0.5f : face == 1 ? 1.0f : 0.6f;
        }
        // The axis numbers 0, 1 and 2 add up to 3, so subtracting two of them leaves the third.
        const int crossAxis = 3 - axis - normalAxis;
        std::array<Float3, 4> positions;
        std::array<Float2, 4> uvs;
        for (size_t i = 0; i < 4; ++i) {
            float p[3];
            for (int a = 0; a < 3; ++a) {
                const auto s = static_cast<size_t>(a);
                p[a] = origin[a] + (info.corners[i][s] != 0 ? rod[s + 3] : rod[s]);
            }
            positions[i] = {p[0], p[1], p[2]};
            // u along the rod from the plate, v across it.
            const float along = info.corners[i][static_cast<size_t>(axis)] != 0 ? 1.0f : 0.0f;
            const float fromPlate = fromLow ? along : 1 - along;
            const float across = info.corners[i][static_cast<size_t>(crossAxis)];
            // The texture keeps one texel per 1/16 block: L = 0.5 shows 8 texels along the rod,
            // and the rod's width of 0.25 shows 4. A longer rod uncovers more of the tile rather
            // than stretching it.
            uvs[i] = {t.uMin + fromPlate * L * 16.0f / 256.0f, t.vMin + across * 4.0f / 256.0f};
        }
        addGreyQuad(b.builder, positions, uvs, grey(own * shade));
    }
}

// Only blocks of the same id connect. The post is always drawn, then two rails at different
// heights along each connected axis.
void meshFence(const ShapeBlock& b) {
    const FaceTiles tiles = rowTiles(b.id);
    meshBox(b, {0.375f, 0, 0.375f, 0.625f, 1, 0.625f}, tiles);
    const BlockPos p = b.worldPos;
    bool xm = false, xp = false, zm = false, zp = false;
    if (p.y <= kWorldHeight - 1) {
        xm = idAt(b.cache, p.offset(-1, 0, 0)) == b.id;
        xp = idAt(b.cache, p.offset(1, 0, 0)) == b.id;
        zm = idAt(b.cache, p.offset(0, 0, -1)) == b.id;
        zp = idAt(b.cache, p.offset(0, 0, 1)) == b.id;
    }
    // On a side without a neighbour the rail ends at 0.4375 or 0.5625, inside the post, which
    // spans 0.375 to 0.625, so its end is hidden. With a fence only at x + 1 the rails run from
    // 0.4375 to 1 and meet that fence's rails at the cell's boundary.
    const float x0 = xm ? 0 : 0.4375f, x1 = xp ? 1 : 0.5625f;
    const float z0 = zm ? 0 : 0.4375f, z1 = zp ? 1 : 0.5625f;
    const auto xBar = [&](float y0, float y1) { meshBox(b, {x0, y0, 0.4375f, x1, y1, 0.5625f}, tiles); };
    const auto zBar = [&](float y0, float y1) { meshBox(b, {0.4375f, y0, z0, 0.5625f, y1, z1}, tiles); };
    const bool alongX = xm || xp, alongZ = zm || zp;
    if (alongX && alongZ) {
        xBar(0.75f, 0.9375f);
        zBar(0.75f, 0.9375f);
        xBar(0.375f, 0.5625f);
        zBar(0.375f, 0.5625f);
    } else if (alongZ) {
        zBar(0.75f, 0.9375f);
        zBar(0.375f, 0.5625f);
    } else {
        // A fence with no neighbours also comes here; its rails then lie wholly inside the post.
        xBar(0.75f, 0.9375f);
        xBar(0.375f, 0.5625f);
    }
}

namespace {

// line, normal and lean are unit vectors along the axes, perpendicular to one another. meshLever
// relies on this: turning normal toward lean keeps the handle's edges square and its size
// unchanged.
struct LeverHandle {
    Vec3f pivot;  // within the cell
    Vec3f line;   // the pivot line's direction
    Vec3f normal; // outward from the base
    Vec3f lean;   // the way it tilts when off
};

LeverHandle leverHandle(uint8_t metadata) {
    switch (metadata & 7) {
    case 1: return {{0.125f, 0.5f, 0.5f}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    case 2: return {{0.875f, 0.5f, 0.5f}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}};
    case 3: return {{0.5f, 0.5f, 0.125f}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    case 4: return {{0.5f, 0.5f, 0.875f}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    case 6: return {{0.5f, 0.125f, 0.5f}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    default: return {{0.5f, 0.125f, 0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // 5, 7 and the others
    }
}

} // namespace

void meshLever(const ShapeBlock& b) {
    static constexpr float kMinX[8] = {0.3125f, 0.3125f, 0.25f, 0.3125f, 0.3125f, 0, 0.8125f, 0.3125f};
    static constexpr float kMinY[8] = {0.25f, 0, 0, 0, 0, 0.25f, 0.25f, 0.25f};
    static constexpr float kMinZ[8] = {0.8125f, 0.25f, 0.3125f, 0.25f, 0.25f, 0.3125f, 0.3125f, 0};
    static constexpr float kMaxX[8] = {0.6875f, 0.6875f, 0.75f, 0.6875f, 0.6875f, 0.1875f, 1, 0.6875f};
    static constexpr float kMaxY[8] = {0.75f, 0.1875f, 0.1875f, 0.1875f, 0.1875f, 0.75f, 0.75f, 0.75f};
    static constexpr float kMaxZ[8] = {1, 0.75f, 0.6875f, 0.75f, 0.75f, 0.6875f, 0.6875f, 0.1875f};
    // The plate tables are stored in an order reached by flipping bit 2 of the position. Position
    // 1 reads entry 5, a plate at x 0..0.1875, which agrees with the pivot at x = 0.125 in
    // leverHandle. The two must stay in step, or the handle would leave its plate.
    const int k = (b.metadata & 7) ^ 4;
    meshBox(b, {kMinX[k], kMinY[k], kMinZ[k], kMaxX[k], kMaxY[k], kMaxZ[k]}, filledTiles(16));

    const LeverHandle h = leverHandle(b.metadata);
    // Bit 8 reverses the lean, so the handle swings to the other side of the normal. On a wall it
    // points up when the bit is clear and down when it is set.
    const float sign = (b.metadata & 8) != 0 ? -1.0f : 1.0f;
    const Vec3f lean{h.lean.x * sign, h.lean.y * sign, h.lean.z * sign};
    const auto angle = static_cast<float>(40.0 * std::numbers::pi / 180.0);
    const float c = std::cos(angle), s = std::sin(angle);
    // along is the normal tilted 40 degrees toward the lean, and toward is perpendicular to it in
    // the same plane. For position 1 with bit 8 clear, along is about (0.766, 0.643, 0) and toward
    // about (-0.643, 0.766, 0).
    const Vec3f along{h.normal.x * c + lean.x * s, h.normal.y * c + lean.y * s, h.normal.z * c + lean.z * s};
    const Vec3f toward{lean.x * c - h.normal.x * s, lean.y * c - h.normal.y * s, lean.z * c - h.normal.z * s};
    // Corner (n, l, w): n 0 at the pivot, 1 at the upper end; l toward the
    // lean; w across, along the pivot line.
    const auto corner = [&](int n, int l, int w) {
        const float dn = n != 0 ? 0.625f : 0.0f, dl = l != 0 ? 0.125f : 0.0f, dw = w != 0 ? k16 : -k16;
        return Float3{b.localPos.x + h.pivot.x + dn * along.x + dl * toward.x + dw * h.line.x,
                      b.localPos.y + h.pivot.y + dn * along.y + dl * toward.y + dw * h.line.y,
                      b.localPos.z + h.pivot.z + dn * along.z + dl * toward.z + dw * h.line.z};
    };
    // Half of the handle's length and half of its depth from the pivot. The width is symmetric
    // about the pivot line, so line adds nothing.
    const Float3 centre = {
        b.localPos.x + h.pivot.x + 0.3125f * along.x + 0.0625f * toward.x,
        b.localPos.y + h.pivot.y + 0.3125f * along.y + 0.0625f * toward.y,
        b.localPos.z + h.pivot.z + 0.3125f * along.z + 0.0625f * toward.z,
    };
    const TileRect t = tileRect(tileOf(b, 96));
    // The strip is 2 texels wide and 10 long, matching a handle 0.125 wide and 0.625 long; the end
    // caps take its top 2 by 2 texels.
    const float u0 = t.uMin + 7.0f / 256.0f, u1 = t.uMin + 9.0f / 256.0f;
    const float vTop = t.vMin + 6.0f / 256.0f, vEnd = t.vMin + 8.0f / 256.0f, vFoot = t.vMin + 16.0f / 256.0f;
    const uint32_t color = grey(b.cache.brightness[renderLight(b.cache, b.worldPos)]);
    // The four long sides: across the width u, along the length v (the top of the tile at the upper end).
    for (int side = 0; side < 4; ++side) {
        const bool acrossLean = side < 2; // sides at w = 0 / 1 span the lean, the others the line
        const int fixed = side & 1;
        std::array<Float3, 4> p;
        if (acrossLean) {
            p = {corner(1, 0, fixed), corner(0, 0, fixed), corner(0, 1, fixed), corner(1, 1, fixed)};
        } else {
            p = {corner(1, fixed, 0), corner(0, fixed, 0), corner(0, fixed, 1), corner(1, fixed, 1)};
        }
        // Reversing the lean mirrors the handle, which would flip the winding of any fixed corner
        // order. addOutwardQuad settles it for each quad from the centre instead.
        addOutwardQuad(b.builder, p, {{{u0, vTop}, {u0, vFoot}, {u1, vFoot}, {u1, vTop}}}, centre, color);
    }
    for (int n = 0; n < 2; ++n) {
        addOutwardQuad(b.builder, {corner(n, 0, 0), corner(n, 1, 0), corner(n, 1, 1), corner(n, 0, 1)},
                       {{{u0, vTop}, {u0, vEnd}, {u1, vEnd}, {u1, vTop}}}, centre, color);
    }
}

// Draws all six faces of a thin slab without asking shouldDrawFace, and lights each with one flat
// value even when ao is on.
void meshDoor(const ShapeBlock& b) {
    static constexpr float kXmin[4] = {0, 0, 0, 0.8125f}, kZmin[4] = {0.8125f, 0, 0, 0};
    static constexpr float kXmax[4] = {1, 0.1875f, 1, 1}, kZmax[4] = {1, 1, 0.1875f, 1};
    const int m = b.metadata;
    const int open = (m >> 2) & 1;
    // Opening adds one to the facing, which moves the slab a quarter turn. Metadata 0 gives a = 3
    // and j = 1, a slab at x 0..0.1875; metadata 4 gives a = 8 and j = 2, a slab at z 0..0.1875,
    // the same place as closed metadata 1.
    const int a = (m + open + 3) & 15;
    const int j = (a ^ 2) & 3;
    const ShapeBounds box = {kXmin[j], 0, kZmin[j], kXmax[j], 1, kZmax[j]};
    const bool iron = b.id == block::kIronDoor;
    const uint8_t lower = iron ? 98 : 97, upper = iron ? 82 : 81;
    static constexpr int kInnerFace[4] = {3, 4, 2, 5}; // by a & 3
    const uint8_t emission = emissionOf(b.id);
    const float own = brightnessAt(b.cache, b.worldPos, emission);
    for (int face = 0; face < 6; ++face) {
        const FaceInfo& info = kFaceTable[static_cast<size_t>(face)];
        // Picks the two broad sides, which lie across x or z depending on facing and open
        // together. Metadata 0 gives faces 4 and 5, metadata 4 gives faces 2 and 3. Narrow edges,
        // top and bottom keep the lower tile even in the upper half.
        const bool large = face >= 2 && (((m >> 2) ^ m ^ (face >> 2)) & 1) != 0;
        uint8_t tile = large && (m & 8) != 0 ? upper : lower;
        tile = tileOf(b, tile);
        // The two broad faces differ in the lowest bit of their index, so exactly one of them is
        // mirrored. Metadata 0 mirrors face 5 and not face 4; metadata 4 mirrors face 2 and not
        // face 3.
        const bool mirrored = large && ((((a ^ face) + (a >> 1)) ^ open) & 1) != 0;
        const FaceVertices v = boxFaceVertices(box, b.localPos, face, tile, {0, mirrored});
        // The inner face stands inside the cell, with no neighbour touching it, so it takes the
        // cell's own light.
        const float light =
            face == kInnerFace[a & 3] ? own : brightnessAt(b.cache, faceNeighbour(b.worldPos, face), emission);
        addGreyQuad(b.builder, v.positions, v.uvs, grey(info.shade * light));
    }
}

// Bottom and top are always added; only the sides are culled. The low bits give the facing and bit
// 8 tells head from foot, which selects the tile set and the side left out.
void meshBed(const ShapeBlock& b) {
    const int f = b.metadata & 3;
    const bool head = (b.metadata & 8) != 0;
    static constexpr uint8_t kFoot[6] = {134, 134, 134, 149, 150, 150};
    static constexpr uint8_t kHead[6] = {135, 135, 152, 135, 151, 151};
    static constexpr int kPerm[4][6] = {{1, 0, 3, 2, 5, 4}, {1, 0, 5, 4, 2, 3}, {1, 0, 2, 3, 4, 5}, {1, 0, 4, 5, 3, 2}};
    const uint8_t* pattern = head ? kHead : kFoot;
    const uint8_t emission = emissionOf(b.id);
    const float own = brightnessAt(b.cache, b.worldPos, emission);
    const Float3 at = b.localPos;
    // Bottom, raised to the legs' top.
    {
        const TileRect t = tileRect(tileOf(b, 4));
        const float y = at.y + 0.1875f;
        addGreyQuad(b.builder, {{{at.x + 1, y, at.z}, {at.x + 1, y, at.z + 1}, {at.x, y, at.z + 1}, {at.x, y, at.z}}},
                    {{{t.uMax, t.vMin}, {t.uMax, t.vMax}, {t.uMin, t.vMax}, {t.uMin, t.vMin}}}, grey(0.5f * own));
    }
    // Top, its picture turned by the facing.
    {
        static constexpr float kTop[4][4][2] = {
            {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
            {{0, 1}, {0, 0}, {1, 0}, {1, 1}},
            {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
            {{1, 0}, {1, 1}, {0, 1}, {0, 0}},
        };
        const TileRect t = tileRect(tileOf(b, pattern[0]));
        const float y = at.y + 0.5625f;
        std::array<Float2, 4> uvs;
        // Only the uvs depend on the facing. Each row of kTop begins the same cycle of corners one
        // step later, which turns the picture by a quarter.
        for (size_t i = 0; i < 4; ++i) uvs[i] = {t.uMin + kTop[f][i][0] / 16.0f, t.vMin + kTop[f][i][1] / 16.0f};
        addGreyQuad(b.builder, {{{at.x + 1, y, at.z + 1}, {at.x + 1, y, at.z}, {at.x, y, at.z}, {at.x, y, at.z + 1}}},
                    uvs, grey(brightnessAt(b.cache, above(b.worldPos), emission)));
    }
    static constexpr int kTowardOther[4] = {3, 4, 2, 5};
    static constexpr int kHeadTurn[4] = {2, 3, 0, 1};
    static constexpr int kMirrored[4] = {5, 3, 4, 2};
    // The side that meets the other half is left out. With facing 0 the foot skips face 3 (+z) and
    // the head skips face 2 (-z), so the two halves join without a wall between them.
    const int skipped = kTowardOther[head ? kHeadTurn[f] : f];
    const ShapeBounds body = {0, 0, 0, 1, 0.5625f, 1};
    for (int face = 2; face < 6; ++face) {
        if (face == skipped) continue;
        const BlockPos neighbour = faceNeighbour(b.worldPos, face);
        if (!shouldDrawFace(b.settings.fancyGraphics, b.settings.drawAllFaces, b.cache, b.id, neighbour, face)) {
            continue;
        }
        const FaceInfo& info = kFaceTable[static_cast<size_t>(face)];
        // The patterns are listed relative to the bed, and kPerm turns a world face into a place
        // in them. With facing 0, face 3 of the head reads place 2, tile 152, and face 2 of the
        // foot reads place 3, tile 149. The mirrored face is one of the two long sides.
        const uint8_t tile = tileOf(b, pattern[kPerm[f][face]]);
        const FaceVertices v = boxFaceVertices(body, at, face, tile, {0, face == kMirrored[f]});
        std::array<float, 4> factors;
        if (b.settings.ao) {
            factors = smoothFaceLight(b.cache, face, b.worldPos, emission);
            for (float& x : factors) x *= info.shade;
        } else {
            factors.fill(info.shade * brightnessAt(b.cache, neighbour, emission));
        }
        addQuad(b.builder, v.positions, v.uvs,
                {grey(factors[0]), grey(factors[1]), grey(factors[2]), grey(factors[3])});
    }
}

// Builds a slab 2/16 high without a bottom face, then two torches. The low two metadata bits turn
// the whole piece, and the next two set the distance between the torches.
void meshRepeater(const ShapeBlock& b) {
    const int f = b.metadata & 3;
    const int d = (b.metadata >> 2) & 3;
    const bool powered = b.id == block::kRepeaterOn;
    const uint8_t topTile = tileOf(b, powered ? 147 : 131), sideTile = tileOf(b, 5);
    const uint8_t torchTile = tileOf(b, powered ? 99 : 115);
    const uint8_t emission = emissionOf(b.id);
    const float own = brightnessAt(b.cache, b.worldPos, emission);
    const Float3 at = b.localPos;
    const ShapeBounds body = {0, 0, 0, 1, 0.125f, 1};
    for (int face = 2; face < 6; ++face) {
        const FaceVertices v = boxFaceVertices(body, at, face, sideTile, {});
        const float light = brightnessAt(b.cache, faceNeighbour(b.worldPos, face), emission);
        addGreyQuad(b.builder, v.positions, v.uvs, grey(kFaceTable[static_cast<size_t>(face)].shade * light));
    }
    {
        static constexpr float kSquare[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const TileRect t = tileRect(topTile);
        const float y = at.y + 0.125f;
        std::array<Float3, 4> positions;
        for (int k = 0; k < 4; ++k) {
            // Here the corners move and the uvs stay. The tile's (uMin, vMin) corner lies at x, z
            // = (0, 0) for facing 0 and at (1, 0) for facing 1; the mask wraps a negative k - f
            // back into 0..3.
            const auto& c = kSquare[(k - f) & 3];
            positions[static_cast<size_t>(k)] = {at.x + c[0], y, at.z + c[1]};
        }
        addGreyQuad(b.builder, positions, {{{t.uMin, t.vMin}, {t.uMin, t.vMax}, {t.uMax, t.vMax}, {t.uMax, t.vMin}}},
                    grey(brightnessAt(b.cache, above(b.worldPos), emission)));
    }
    // Offsets of the movable torch from the centre, 2/16 apart. The other torch stays at 5/16 on
    // the opposite side, so the gap grows from 0.25 at setting 0 to 0.625 at setting 3.
    static constexpr float kDelay[4] = {-0.0625f, 0.0625f, 0.1875f, 0.3125f};
    const float D = kDelay[d];
    Float2 first, second;
    switch (f) {
    case 0: first = {0, D}, second = {0, -0.3125f}; break;
    case 1: first = {-D, 0}, second = {0.3125f, 0}; break;
    case 2: first = {0, -D}, second = {0, 0.3125f}; break;
    default: first = {D, 0}, second = {-0.3125f, 0}; break;
    }
    // Halfway between the cell's brightness and full, so a brightness of 0.2 gives the torches
    // 0.6.
    const uint32_t torchColor = grey((own + 1.0f) * 0.5f);
    for (const Float2& o : {first, second}) {
        // Both torches are lowered by 3/16 of a block from where meshTorch would otherwise place
        // them, and share one tile and colour.
        meshTorch(b.builder, torchTile, 5, {at.x + o.u, at.y - 0.1875f, at.z + o.v}, torchColor);
    }
}

} // namespace quarrow
