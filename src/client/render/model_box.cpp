/*
 * Turns a cuboid in model units into lit, textured quads placed relative to the camera.
 * emitModelBox does the work for both renderModelBox overloads: it finds the sines of the angles,
 * places eight corners, shades the faces, takes outlines and texture coordinates from
 * modelBoxFaces and adds the quads that are not hidden. modelBoxPoint and modelBoxNormal run the
 * same turns on a single point or direction, so other geometry can follow a box. hideBoxFacesFrom
 * has to come before the boxes are added, because the batch's eye and opacity are read as each box
 * is emitted.
 */
#include "client/render/model_box.h"

#include <algorithm>
#include <cmath>

#include "client/render/back_faces.h"
#include "client/render/texel_opacity.h"

namespace quarrow {

namespace {

float dot(Float3 a, Float3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector has no direction and gives parts that are not numbers; lit later turns those into
// no light.
Float3 normalised(Float3 v) {
    const float length = std::sqrt(dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

// Not a number counts as no light.
float lit(float d) { return d > 0 ? d : 0; }

// One angle's cosine and sine. The default is the identity, and on says whether the step has to
// run at all.
struct Turn {
    float c = 1, s = 0;
    bool on = false;
};
// An angle of exactly 0, or -0, leaves the step off: it costs no sine, and the coordinates pass
// through without rounding.
Turn turnOf(float angle) { return angle == 0 ? Turn{} : Turn{std::cos(angle), std::sin(angle), true}; }

// The seven angles' sines, found once per box.
struct BoxTurns {
    Turn bx, by, bz, turnY, tiltX, roll, yaw;
};
BoxTurns boxTurns(const ModelBox& box, const EntityTransform& t) {
    BoxTurns r{turnOf(box.rotation.x), turnOf(box.rotation.y), turnOf(box.rotation.z), turnOf(t.turnY),
               turnOf(t.tiltX),        turnOf(t.roll),         turnOf(t.yaw)};
    r.yaw.on = true; // the yaw step places the point even at 0
    return r;
}

// The turns do not commute, so x, y, z is part of the model format. Each line builds the whole new
// point from the old one before assigning it. A quarter turn about x takes (0, 1, 0) to (0, 0, 1).
Float3 turnInBox(Float3 p, const BoxTurns& r) {
    if (r.bx.on) p = {p.x, p.y * r.bx.c - p.z * r.bx.s, p.z * r.bx.c + p.y * r.bx.s};
    if (r.by.on) p = {p.x * r.by.c + p.z * r.by.s, p.y, p.z * r.by.c - p.x * r.by.s};
    if (r.bz.on) p = {p.x * r.bz.c - p.y * r.bz.s, p.y * r.bz.c + p.x * r.bz.s, p.z};
    return p;
}

// From the entity's frame (y up) to camera-relative, without the translation.
Float3 turnInEntity(float X, float Y, float Z, const BoxTurns& r) {
    if (r.turnY.on) {
        // The new x waits in a temporary because the next line still needs the old one; the tilt
        // and the roll do the same.
        const float x = X * r.turnY.c - Z * r.turnY.s;
        Z = Z * r.turnY.c + X * r.turnY.s;
        X = x;
    }
    if (r.tiltX.on) {
        const float y = Y * r.tiltX.c - Z * r.tiltX.s;
        Z = Z * r.tiltX.c + Y * r.tiltX.s;
        Y = y;
    }
    if (r.roll.on) {
        const float x = X * r.roll.c - Y * r.roll.s;
        Y = X * r.roll.s + Y * r.roll.c;
        X = x;
    }
    // At yaw 0 this is (X, Y, -Z), so it flips z even without a turn. Together with the y flip in
    // placeCorner that makes two mirrorings, which cancel: with positive scales the quads keep
    // their winding.
    return {r.yaw.c * X + r.yaw.s * Z, Y, r.yaw.s * X - r.yaw.c * Z};
}

// The box turns about its own origin first and only then moves to its pivot; swapping the two
// would swing it around the model's origin instead. Model y grows downward, so it is subtracted:
// with pivot 0, yOffset 0 and scale 1, a corner at y 8 lands half a block below the entity's
// origin.
Float3 placeCorner(Float3 p, const ModelBox& box, const EntityTransform& t, const BoxTurns& r) {
    p = turnInBox(p, r);
    const float X = (p.x + box.pivot.x) / 16 * t.scaleX;
    const float Z = (p.z + box.pivot.z) / 16 * t.scaleZ;
    const float Y = t.yOffset - (p.y + box.pivot.y) / 16 * t.scaleY;
    const Float3 q = turnInEntity(X, Y, Z, r);
    return {t.x + q.x, t.y + q.y, t.z + q.z};
}

// A direction takes no pivot, offset or position. It is divided by the scale where points are
// multiplied, which keeps it at right angles to its face under an uneven scale, and y is negated
// as in placeCorner. The scales must not be 0.
Float3 turnNormal(Float3 n, const EntityTransform& t, const BoxTurns& r) {
    n = turnInBox(n, r);
    return normalised(turnInEntity(n.x / t.scaleX, -n.y / t.scaleY, n.z / t.scaleZ, r));
}

// The normal, turned by the lighting matrix, against each light.
struct LightDots {
    float first = 0, second = 0;
};
// Normalised again after the matrix, which need not be a pure rotation; without that its scale
// would leak into the brightness.
LightDots lightDots(const ModelLighting& lighting, Float3 n) {
    const auto& m = lighting.matrix;
    const Float3 turned =
        normalised({m[0][0] * n.x + m[0][1] * n.y + m[0][2] * n.z, m[1][0] * n.x + m[1][1] * n.y + m[1][2] * n.z,
                    m[2][0] * n.x + m[2][1] * n.y + m[2][2] * n.z});
    return {dot(turned, kModelLight1), dot(turned, kModelLight2)};
}
// The sum can pass 1, so shadeColor has to cap the result. A normal along +x meets only the first
// light: 0.4 + 0.6 * 0.1617 is about 0.497.
float shadeOf(LightDots d) { return 0.4f + 0.6f * lit(d.first) + 0.6f * lit(d.second); }

// The shades of a box's six faces in modelBoxFaces' order. Every step from
// a normal to its dot products is odd (products, sums, quotients, rounded to
// nearest), so the opposite face's dots are the same numbers negated, up to
// the sign of a zero, which lights nothing either way: three turns serve six
// faces.
std::array<float, 6> boxFaceShades(const ModelBox& box, const EntityTransform& t, const BoxTurns& r,
                                   const ModelLighting& lighting) {
    // Must match the sign modelBoxFaces gives face 0, or a mirrored box would have its two x
    // sides' shades exchanged.
    const float n = box.mirror ? -1.0f : 1.0f;
    const LightDots x = lightDots(lighting, turnNormal({n, 0, 0}, t, r));
    const LightDots y = lightDots(lighting, turnNormal({0, 1, 0}, t, r));
    const LightDots z = lightDots(lighting, turnNormal({0, 0, 1}, t, r));
    const auto away = [](LightDots d) { return LightDots{-d.first, -d.second}; };
    return {shadeOf(x), shadeOf(away(x)), shadeOf(away(y)), shadeOf(y), shadeOf(away(z)), shadeOf(z)};
}
} // namespace

float modelFaceShade(const ModelLighting& lighting, Float3 n) { return shadeOf(lightDots(lighting, n)); }

// Alpha passes through unshaded and fractions are cut off. At shade 1.37 a channel of 100 becomes
// 137, while 200 would be 274 and stops at 255.
uint32_t shadeColor(uint32_t color, float shade) {
    auto channel = [&](int shift) -> uint32_t {
        const float v = float((color >> shift) & 0xFF) * shade;
        // Written as a negated comparison so that not a number takes this branch too; converting
        // it or a too large value to an integer would be undefined.
        if (!(v < 255.0f)) return 255; // and not a number
        return uint32_t(v);
    };
    return (color & 0xFF000000u) | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// The texture is a cross unfolded from (u, v): the y faces lie in a row sz texels high, and the
// four sides in a strip below it. A box of 8 x 8 x 8 at (0, 0) has its front at texels 8 to 16
// both across and down, and its back at 24 to 32 across. The texture size must not be 0.
std::array<ModelBoxFace, 6> modelBoxFaces(const ModelBox& box, float tw, float th) {
    const float x0 = box.origin.x - box.inflate, x1 = box.origin.x + box.size.x + box.inflate;
    const float y0 = box.origin.y - box.inflate, y1 = box.origin.y + box.size.y + box.inflate;
    const float z0 = box.origin.z - box.inflate, z1 = box.origin.z + box.size.z + box.inflate;
    // Mirroring exchanges the x bounds, so each x side takes the other's texels and the remaining
    // faces are flipped across. The normal's sign follows.
    const float xa = box.mirror ? x0 : x1, xb = box.mirror ? x1 : x0, n = box.mirror ? -1.0f : 1.0f;
    // The plain size, without the inflation: an inflated box stretches the same texels over a
    // larger surface.
    const float sx = box.size.x, sy = box.size.y, sz = box.size.z, tu = box.u, tv = box.v;
    struct Layout {
        std::array<Float3, 4> corners;
        float u0, u1, v0, v1;
        Float3 normal;
    };
    const std::array<Layout, 6> faces{{
        {{{{xa, y0, z1}, {xa, y0, z0}, {xa, y1, z0}, {xa, y1, z1}}},
         tu + sz + sx,
         tu + 2 * sz + sx,
         tv + sz,
         tv + sz + sy,
         {n, 0, 0}},
        {{{{xb, y0, z0}, {xb, y0, z1}, {xb, y1, z1}, {xb, y1, z0}}}, tu, tu + sz, tv + sz, tv + sz + sy, {-n, 0, 0}},
        {{{{xa, y0, z1}, {xb, y0, z1}, {xb, y0, z0}, {xa, y0, z0}}}, tu + sz, tu + sz + sx, tv, tv + sz, {0, -1, 0}},
        {{{{xa, y1, z0}, {xb, y1, z0}, {xb, y1, z1}, {xa, y1, z1}}},
         tu + sz + sx,
         tu + sz + 2 * sx,
         tv,
         tv + sz,
         {0, 1, 0}},
        {{{{xa, y0, z0}, {xb, y0, z0}, {xb, y1, z0}, {xa, y1, z0}}},
         tu + sz,
         tu + sz + sx,
         tv + sz,
         tv + sz + sy,
         {0, 0, -1}},
        {{{{xb, y0, z1}, {xa, y0, z1}, {xa, y1, z1}, {xb, y1, z1}}},
         tu + 2 * sz + sx,
         tu + 2 * sz + 2 * sx,
         tv + sz,
         tv + sz + sy,
         {0, 0, 1}},
    }};
    std::array<ModelBoxFace, 6> out;
    for (size_t f = 0; f < 6; ++f) {
        const Layout& l = faces[f];
        const float uMin = l.u0 / tw, uMax = l.u1 / tw, vMin = l.v0 / th, vMax = l.v1 / th;
        const std::array<Float2, 4> uvs{{{uMax, vMin}, {uMin, vMin}, {uMin, vMax}, {uMax, vMax}}};
        for (size_t i = 0; i < 4; ++i) {
            // Mirrored, the outline runs the other way; each corner keeps its uv.
            const size_t k = box.mirror ? 3 - i : i;
            out[f].corners[i] = l.corners[k];
            out[f].uvs[i] = uvs[k];
        }
        out[f].normal = l.normal;
    }
    return out;
}

// Finds the sines anew on each call, which suits a few points; emitModelBox shares one set among
// its corners.
Float3 modelBoxPoint(const ModelBox& box, const EntityTransform& transform, Float3 point) {
    return placeCorner(point, box, transform, boxTurns(box, transform));
}

Float3 modelBoxNormal(const ModelBox& box, const EntityTransform& transform, Float3 direction) {
    return turnNormal(direction, transform, boxTurns(box, transform));
}

namespace {

// Adds up to six quads. With hiding null, or its eye or opacity unset, no face is left out.
void emitModelBox(MeshBuilder& builder, const ModelBox& box, float textureWidth, float textureHeight,
                  const EntityTransform& transform, const ModelLighting& lighting, const ModelBatch* hiding) {
    const BoxTurns turns = boxTurns(box, transform);
    // Each of the eight corners is shared by three faces: placed once. The
    // bounds are found as modelBoxFaces finds them, so a face corner equals
    // one of them exactly.
    const std::array<float, 2> xs{box.origin.x - box.inflate, box.origin.x + box.size.x + box.inflate};
    const std::array<float, 2> ys{box.origin.y - box.inflate, box.origin.y + box.size.y + box.inflate};
    const std::array<float, 2> zs{box.origin.z - box.inflate, box.origin.z + box.size.z + box.inflate};
    std::array<Float3, 8> placed;
    for (size_t i = 0; i < 8; ++i)
        placed[i] = placeCorner({xs[i & 1], ys[(i >> 1) & 1], zs[(i >> 2) & 1]}, box, transform, turns);
    const std::array<float, 6> shades = boxFaceShades(box, transform, turns, lighting);
    const std::array<ModelBoxFace, 6> faces = modelBoxFaces(box, textureWidth, textureHeight);
    std::array<std::array<Float3, 4>, 6> corners;
    for (size_t f = 0; f < 6; ++f)
        for (size_t i = 0; i < 4; ++i) {
            // The comparisons are exact and each gives one bit of the index: the corner (x1, y0,
            // z1) is 1 + 0 + 4 = 5. In a box without thickness both bounds are equal and the upper
            // one is taken, which was placed at the same spot.
            const Float3 c = faces[f].corners[i];
            corners[f][i] = placed[size_t(c.x == xs[1]) | size_t(c.y == ys[1]) << 1 | size_t(c.z == zs[1]) << 2];
        }
    std::array<bool, 6> hidden{};
    // The base colour must be fully opaque as well, since the far faces would show through a
    // translucent box.
    if (hiding != nullptr && hiding->eye != nullptr && hiding->opacity != nullptr && (lighting.color >> 24) == 0xFF) {
        const std::array<bool, 6> sides = sidesHiddenByBox(placed, hiding->eye->eye);
        for (size_t f = 0; f < 6; ++f) {
            // Faces 0 and 1 are the x sides, in an order the mirror turns round.
            const Float3 c = faces[f].corners[0];
            // One corner is enough, as the four corners of a face share the coordinate along its
            // axis. The sides are read in pairs, lower bound first: face 0 of an unmirrored box
            // lies at x1 and so reads entry 1.
            const bool far = f < 2 ? c.x == xs[1] : f < 4 ? c.y == ys[1] : c.z == zs[1];
            hidden[f] = sides[(f / 2) * 2 + (far ? 1 : 0)];
        }
        // Only an opaque face hides what lies behind it.
        for (size_t f = 0; f < 6; ++f)
            if (!hidden[f] && !hiding->opacity->opaque(faces[f].uvs)) {
                // One visible face with a hole brings all six back, because any of the hidden ones
                // might be seen through it.
                hidden = {};
                break;
            }
    }
    for (size_t f = 0; f < 6; ++f) {
        if (hidden[f]) continue;
        // The four corners share one colour, so the face is shaded flat.
        const uint32_t c = shadeColor(lighting.color, shades[f]);
        addQuad(builder, corners[f], faces[f].uvs, {c, c, c, c});
    }
}

} // namespace

void renderModelBox(ModelBatch& batch, const ModelBox& box, float textureWidth, float textureHeight,
                    const EntityTransform& transform, const ModelLighting& lighting) {
    emitModelBox(batch.builder, box, textureWidth, textureHeight, transform, lighting, &batch);
}

void renderModelBox(MeshBuilder& builder, const ModelBox& box, float textureWidth, float textureHeight,
                    const EntityTransform& transform, const ModelLighting& lighting) {
    emitModelBox(builder, box, textureWidth, textureHeight, transform, lighting, nullptr);
}

// A null eye is accepted and leaves the batch drawing whole boxes. The opacity is kept as a
// pointer into textures, not copied.
void hideBoxFacesFrom(ModelBatch& batch, const FacingEye* eye, const TextureSet& textures, TextureId texture) {
    if (!isModelSkin(texture)) return;
    batch.eye = eye;
    batch.opacity = &textures.opacity[size_t(texture)];
}

} // namespace quarrow
