#include "client/render/back_faces.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace quarrow {

namespace {

// The sine of the angle between the triangle's plane and the line to the
// eye below which it counts as edge-on. A triangle that steep shows a sliver
// at most, whose side the driver's rounding may see either way.
constexpr double kEdgeOnSine = 1.0 / 64;

struct D3 {
    double x, y, z;
};
D3 d3(Float3 v) { return {v.x, v.y, v.z}; }
D3 minus(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Float3 positionOf(const Vertex& v) { return {v.x, v.y, v.z}; }

} // namespace

FacingEye facingEyeOf(const Mat4& view) {
    // The eye is the point the view takes to the origin: solve L p = -t for
    // the view's linear part L and translation t, by Cramer's rule.
    const D3 c0{view.at(0, 0), view.at(1, 0), view.at(2, 0)};
    const D3 c1{view.at(0, 1), view.at(1, 1), view.at(2, 1)};
    const D3 c2{view.at(0, 2), view.at(1, 2), view.at(2, 2)};
    const D3 t{-double(view.at(0, 3)), -double(view.at(1, 3)), -double(view.at(2, 3))};
    const double det = dot(c0, cross(c1, c2));
    if (!(std::fabs(det) > 1e-12)) return {{}, false};
    const auto solve = [&](D3 a, D3 b, D3 c) { return static_cast<float>(dot(a, cross(b, c)) / det); };
    return {{solve(t, c1, c2), solve(c0, t, c2), solve(c0, c1, t)}, det < 0};
}

bool facesAway(Float3 a, Float3 b, Float3 c, const FacingEye& eye) {
    const D3 pa = d3(a);
    const D3 n = cross(minus(d3(b), pa), minus(d3(c), pa));
    const D3 toEye = minus(d3(eye.eye), pa);
    double side = dot(n, toEye);
    if (eye.mirrored) side = -side;
    if (side >= 0) return false;
    // |side| = |n| |toEye| sin(angle to the plane): compare squares.
    const double limit = kEdgeOnSine * kEdgeOnSine * dot(n, n) * dot(toEye, toEye);
    return side * side > limit;
}

void keepFacingTriangles(const MeshBuilder& in, const FacingEye& eye, MeshBuilder& out) {
    out.clear();
    out.vertices.reserve(in.vertices.size());
    out.indices.reserve(in.indices.size());
    constexpr uint32_t kUnused = std::numeric_limits<uint32_t>::max();
    std::pmr::vector<uint32_t> placed(in.vertices.size(), kUnused, out.indices.get_allocator());
    const auto place = [&](uint32_t i) {
        if (placed[i] == kUnused) {
            placed[i] = static_cast<uint32_t>(out.vertices.size());
            out.vertices.push_back(in.vertices[i]);
        }
        out.indices.push_back(placed[i]);
    };
    for (size_t t = 0; t + 2 < in.indices.size(); t += 3) {
        const uint32_t i0 = in.indices[t], i1 = in.indices[t + 1], i2 = in.indices[t + 2];
        if (facesAway(positionOf(in.vertices[i0]), positionOf(in.vertices[i1]), positionOf(in.vertices[i2]), eye))
            continue;
        place(i0);
        place(i1);
        place(i2);
    }
}

} // namespace quarrow
