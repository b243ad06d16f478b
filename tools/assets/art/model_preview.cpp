// A small software renderer for the contact sheets: it draws a skin on the
// boxes of its model (unwrapped as the game unwraps them), turned to show
// the front and one side, so that a face painted on the wrong rectangle
// shows at once. Only the contact sheets use it.
#include "model_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quarrow::art {

namespace {

// Draws box models into a square image with an orthographic camera and a depth buffer. renderModel
// measures the boxes, builds a Camera that fits them, then hands each box to drawBox, which places
// its six faces, lights them and passes two triangles per face to triangle. All of them share one
// Raster, so faces hide each other across boxes and layers. Opaque layers must come before blended
// ones, because only opaque fragments write depth.
struct Vec3 {
    float x, y, z;
};

// Turns a point about the box's own origin, x first, then y, then z, and only then adds the pivot
// (px, py, pz). Swapping any of these steps moves boxes that have more than one angle. Sixteen
// model units make one block, so y = -8 with no pivot ends at 0.5 blocks up.
Vec3 rotateBox(const PreviewBox& b, Vec3 p) {
    if (b.rx != 0) {
        const float c = std::cos(b.rx), s = std::sin(b.rx);
        p = {p.x, p.y * c - p.z * s, p.z * c + p.y * s};
    }
    if (b.ry != 0) {
        const float c = std::cos(b.ry), s = std::sin(b.ry);
        p = {p.x * c + p.z * s, p.y, p.z * c - p.x * s};
    }
    if (b.rz != 0) {
        const float c = std::cos(b.rz), s = std::sin(b.rz);
        p = {p.x * c - p.y * s, p.y * c + p.x * s, p.z};
    }
    // Model units to blocks, y up, the model's front (-z) toward +z.
    return {(p.x + b.px) / 16.0f, -(p.y + b.py) / 16.0f, -(p.z + b.pz) / 16.0f};
}

// Angles are in radians and scale is pixels per block; (cx, cy) is the pixel where the world
// origin lands.
struct Camera {
    float yaw, pitch, scale, cx, cy;

    // Yaw turns about the vertical axis first, then pitch tips the result. The returned x and y
    // are pixels with y down, while z is a depth in blocks that grows toward the viewer. A
    // positive pitch looks down from above, as higher points come out nearer.
    Vec3 view(Vec3 p) const {
        const float cy1 = std::cos(yaw), sy1 = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
        const float x = p.x * cy1 + p.z * sy1, z = p.z * cy1 - p.x * sy1;
        const float y = p.y * cp - z * sp, d = z * cp + p.y * sp;
        return {cx + x * scale, cy - y * scale, d};
    }
};

struct Raster {
    Canvas& out;
    // One value per pixel of out, row by row, so it must hold width times height entries.
    std::vector<float> depth;
};

// One textured, shaded triangle; later (nearer) fragments win.
void triangle(Raster& r, const std::array<Vec3, 3>& v, const std::array<std::pair<float, float>, 3>& uv,
              const Canvas& tex, float light, bool blended) {
    // Twice the signed area. Dividing the weights by it keeps them positive inside for either
    // winding, so faces turned away are drawn too and the depth test hides them. Edge-on triangles
    // are dropped before that division.
    const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    if (std::abs(area) < 1e-6f) return;
    const int x0 = std::max(0, int(std::floor(std::min({v[0].x, v[1].x, v[2].x}))));
    const int x1 = std::min(r.out.width() - 1, int(std::ceil(std::max({v[0].x, v[1].x, v[2].x}))));
    const int y0 = std::max(0, int(std::floor(std::min({v[0].y, v[1].y, v[2].y}))));
    const int y1 = std::min(r.out.height() - 1, int(std::ceil(std::max({v[0].y, v[1].y, v[2].y}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float w0 = ((v[1].x - px) * (v[2].y - py) - (v[2].x - px) * (v[1].y - py)) / area;
            const float w1 = ((v[2].x - px) * (v[0].y - py) - (v[0].x - px) * (v[2].y - py)) / area;
            const float w2 = 1.0f - w0 - w1;
            // The small tolerance keeps rounding from opening a gap along the diagonal shared by a
            // face's two triangles.
            if (w0 < -1e-4f || w1 < -1e-4f || w2 < -1e-4f) continue;
            const float d = w0 * v[0].z + w1 * v[1].z + w2 * v[2].z;
            float& best = r.depth[size_t(y) * size_t(r.out.width()) + size_t(x)];
            // An equal depth passes, so a coplanar layer drawn later still shows.
            if (d < best) continue;
            const float u = w0 * uv[0].first + w1 * uv[1].first + w2 * uv[2].first;
            const float t = w0 * uv[0].second + w1 * uv[1].second + w2 * uv[2].second;
            // A coordinate can reach the texture's far edge, such as u = 64 on a 64 wide texture,
            // which the clamp brings back to 63.
            const Rgba texel = tex.at(std::clamp(int(u), 0, tex.width() - 1), std::clamp(int(t), 0, tex.height() - 1));
            // Nearly clear texels, under about a tenth opaque, leave before depth is written, so
            // whatever lies behind a hole stays visible.
            if (texel.a < 26) continue;
            const Rgba lit = withAlpha(shade(texel, light), texel.a);
            // Blended fragments are tested against depth but leave it unchanged, so they don't
            // hide one another and mix in drawing order.
            if (blended) {
                r.out.blend(x, y, lit);
            } else {
                r.out.set(x, y, withAlpha(lit, 255));
                best = d;
            }
        }
}

// Inflate grows the box on all sides, but the texture rectangles use the plain sizes, so the same
// texels stretch over the larger face.
void drawBox(Raster& r, const Camera& cam, const PreviewBox& b, const Canvas& tex, bool blended) {
    const float x0 = b.ox - b.inflate, x1 = b.ox + b.sx + b.inflate, y0 = b.oy - b.inflate,
                y1 = b.oy + b.sy + b.inflate;
    const float z0 = b.oz - b.inflate, z1 = b.oz + b.sz + b.inflate;
    // Mirroring swaps the two x ends while the rectangles stay put, which flips each picture and
    // exchanges the side faces.
    const float xa = b.mirror ? x0 : x1, xb = b.mirror ? x1 : x0;
    const float tu = b.tu, tv = b.tv, sx = b.sx, sy = b.sy, sz = b.sz;
    struct FaceDef {
        Vec3 a, b, c, d;
        float u0, u1, v0, v1;
    };
    // Corners a, b, c, d take (u1, v0), (u0, v0), (u0, v1), (u1, v1). For an 8 by 8 by 8 box at tu
    // = tv = 0, the front is u 8 to 16, v 8 to 16, the back starts at u 24, and the top is u 8 to
    // 16, v 0 to 8.
    const FaceDef faces[6] = {
        {{xa, y0, z1}, {xa, y0, z0}, {xa, y1, z0}, {xa, y1, z1}, tu + sz + sx, tu + 2 * sz + sx, tv + sz, tv + sz + sy},
        {{xb, y0, z0}, {xb, y0, z1}, {xb, y1, z1}, {xb, y1, z0}, tu, tu + sz, tv + sz, tv + sz + sy},
        {{xa, y0, z1}, {xb, y0, z1}, {xb, y0, z0}, {xa, y0, z0}, tu + sz, tu + sz + sx, tv, tv + sz},
        {{xa, y1, z0}, {xb, y1, z0}, {xb, y1, z1}, {xa, y1, z1}, tu + sz + sx, tu + sz + 2 * sx, tv, tv + sz},
        {{xa, y0, z0}, {xb, y0, z0}, {xb, y1, z0}, {xa, y1, z0}, tu + sz, tu + sz + sx, tv + sz, tv + sz + sy},
        {{xb, y0, z1},
         {xa, y0, z1},
         {xa, y1, z1},
         {xb, y1, z1},
         tu + 2 * sz + sx,
         tu + 2 * sz + 2 * sx,
         tv + sz,
         tv + sz + sy},
    };
    // Both are unit vectors from above, on opposite sides. An unrotated front face gets 0.4 + 0.6
    // * 0.566, about 0.74, a top face is capped at 1 and a bottom face keeps 0.4. Normals are
    // taken before the camera turns, so yaw doesn't change the shading.
    const Vec3 lightA{0.16169041f, 0.80845207f, -0.5659165f}, lightB{-0.16169041f, 0.80845207f, 0.5659165f};
    for (const FaceDef& f : faces) {
        const Vec3 wa = rotateBox(b, f.a), wb = rotateBox(b, f.b), wc = rotateBox(b, f.c), wd = rotateBox(b, f.d);
        // The outward normal: from the box's centre through the face's centre.
        const Vec3 mid = rotateBox(b, {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f});
        Vec3 n{(wa.x + wc.x) * 0.5f - mid.x, (wa.y + wc.y) * 0.5f - mid.y, (wa.z + wc.z) * 0.5f - mid.z};
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // On a box with no thickness a face's centre can match the box's centre, leaving no
        // direction to normalise.
        if (len > 0) n = {n.x / len, n.y / len, n.z / len};
        auto dot = [](Vec3 a, Vec3 c) { return a.x * c.x + a.y * c.y + a.z * c.z; };
        const float light =
            std::min(1.0f, 0.4f + 0.6f * (std::max(0.0f, dot(n, lightA)) + std::max(0.0f, dot(n, lightB))));
        const std::array<Vec3, 4> p = {cam.view(wa), cam.view(wb), cam.view(wc), cam.view(wd)};
        const std::array<std::pair<float, float>, 4> uv = {std::pair{f.u1, f.v0}, std::pair{f.u0, f.v0},
                                                           std::pair{f.u0, f.v1}, std::pair{f.u1, f.v1}};
        triangle(r, {p[0], p[1], p[2]}, {uv[0], uv[1], uv[2]}, tex, light, blended);
        triangle(r, {p[0], p[2], p[3]}, {uv[0], uv[2], uv[3]}, tex, light, blended);
    }
}

} // namespace

// Each layer's texture is dereferenced for every box drawn, so it must stay valid throughout the
// call.
Canvas renderModel(const std::vector<PreviewLayer>& layers, int size, float yawDegrees) {
    Canvas out(size, size);
    Raster r{out, std::vector<float>(size_t(size) * size_t(size), -std::numeric_limits<float>::infinity())};
    // Fit the model: find its extent from the first layer's boxes.
    float minY = 1e9f, maxY = -1e9f, maxR = 0;
    for (const PreviewLayer& l : layers)
        for (const PreviewBox& b : l.boxes)
            for (float cx : {b.ox, b.ox + b.sx})
                for (float cy : {b.oy, b.oy + b.sy})
                    for (float cz : {b.oz, b.oz + b.sz}) {
                        const Vec3 w = rotateBox(b, {cx, cy, cz});
                        minY = std::min(minY, w.y);
                        maxY = std::max(maxY, w.y);
                        // The distance from the vertical axis doesn't depend on yaw, so the model
                        // keeps one scale at every angle.
                        maxR = std::max(maxR, std::sqrt(w.x * w.x + w.z * w.z));
                    }
    // The margin also leaves room for inflate, which the measured corners omit. A model 2 blocks
    // tall and narrower than that gives 2.3, so a 230 pixel image has 100 pixels per block.
    const float extent = std::max(maxY - minY, 2.0f * maxR) * 1.15f;
    const Camera cam{yawDegrees * 0.017453292f, 0.35f, float(size) / extent, float(size) * 0.5f,
                     float(size) * 0.5f + (minY + maxY) * 0.5f * float(size) / extent};
    for (const bool blendedPass : {false, true})
        for (const PreviewLayer& l : layers)
            if (l.blended == blendedPass)
                for (const PreviewBox& b : l.boxes) drawBox(r, cam, b, *l.texture, l.blended);
    return out;
}

} // namespace quarrow::art
