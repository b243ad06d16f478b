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

// A box whose volume is below this share of the product of its edges'
// lengths counts as flat: two of its sides (nearly) coincide.
constexpr double kFlatShare = 1.0 / 64;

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

std::array<bool, 6> sidesHiddenByBox(const std::array<Float3, 8>& corners, Float3 eye) {
    const D3 origin = d3(corners[0]);
    const std::array<D3, 3> edge{minus(d3(corners[1]), origin), minus(d3(corners[2]), origin),
                                 minus(d3(corners[4]), origin)};
    // Each axis's sides share the normal across the other two edges; all
    // three meet their own edge in the box's volume.
    const std::array<D3, 3> normal{cross(edge[1], edge[2]), cross(edge[2], edge[0]), cross(edge[0], edge[1])};
    const double volume = dot(normal[0], edge[0]);
    const double lengths = dot(edge[0], edge[0]) * dot(edge[1], edge[1]) * dot(edge[2], edge[2]);
    if (!(volume * volume > kFlatShare * kFlatShare * lengths)) return {}; // and not a number
    const double sign = volume > 0 ? 1 : -1;
    const D3 toEye = minus(d3(eye), origin);
    const D3 fromCentre{toEye.x - (edge[0].x + edge[1].x + edge[2].x) / 2,
                        toEye.y - (edge[0].y + edge[1].y + edge[2].y) / 2,
                        toEye.z - (edge[0].z + edge[1].z + edge[2].z) / 2};
    const double reach = dot(fromCentre, fromCentre);
    std::array<bool, 6> hidden{};
    bool outside = false;
    for (size_t a = 0; a < 3; ++a) {
        // How far, along the normal, the eye lies beyond each side: the near
        // side's plane holds the origin, the far one's the origin plus the edge.
        const double near = sign * dot(normal[a], toEye);
        const std::array<double, 2> beyond{-near, near - sign * volume};
        const double edgeOn = kEdgeOnSine * kEdgeOnSine * dot(normal[a], normal[a]) * reach;
        for (size_t s = 0; s < 2; ++s) {
            if (!(beyond[s] * beyond[s] > edgeOn)) continue;
            if (beyond[s] > 0) outside = true;
            else hidden[2 * a + s] = true;
        }
    }
    return outside ? hidden : std::array<bool, 6>{};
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
