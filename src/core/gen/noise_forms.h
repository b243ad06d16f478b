// The formulas of improved and simplex noise, written once for a scalar and
// for vectors of lanes: noise.cpp runs them on doubles and pairs, and
// gen_wide.cpp on eight lanes. A lane performs the scalar operations in
// the scalar order, so both forms give the same bits.
//
// Everything here has internal linkage on purpose: gen_wide.cpp is built
// for AVX-512, and an inline function shared with the rest of the program
// could let the linker keep its AVX-512 copy for every caller.
#pragma once

#include <cstdint>

namespace quarrow::gen {
namespace {

// The gradient of hash h is (+-u) + (+-v) with u and v picked from x, y, z.
// As coefficients it runs without branches; the term picked by neither adds
// a zero, which leaves every sum bit for bit as the picked form gives it.
struct Gradient3d {
    double x, y, z;
};
constexpr Gradient3d kGradients3d[16] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, // u = x, v = y
    {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, // u = x, v = z
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, // u = y, v = z
    {1, 1, 0}, {0, -1, 1}, {-1, 1, 0}, {0, -1, -1}, // 12 and 14 take v = x
};

// The twelve directions of the 2D simplex corners.
constexpr int32_t kSimplexGradients[12][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0},
                                              {1, 0}, {-1, 0}, {0, 1},  {0, -1},  {0, 1}, {0, -1}};

constexpr double kSkew = 0.36602540378443865;   // (sqrt(3) - 1) / 2
constexpr double kUnskew = 0.2113248654051871;  // (3 - sqrt(3)) / 6
constexpr double kUnskew2 = 0.4226497308103742; // 2 * kUnskew

template <typename T> inline T fadeOf(T t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

template <typename T> inline T lerpOf(T t, T a, T b) { return a + t * (b - a); }

template <typename T> inline T gradDot(const T (&g)[3], T x, T y, T z) { return g[0] * x + g[1] * y + g[2] * z; }

// Corners in the order AA, BA, AB, BB, then the same four one z further.
template <typename T> inline T blendCorners(const T (&g)[8][3], T x, T y, T z, T fx, T fy, T fz, T one) {
    T x1 = x - one, y1 = y - one, z1 = z - one;
    return lerpOf(fz,
                  lerpOf(fy, lerpOf(fx, gradDot(g[0], x, y, z), gradDot(g[1], x1, y, z)),
                         lerpOf(fx, gradDot(g[2], x, y1, z), gradDot(g[3], x1, y1, z))),
                  lerpOf(fy, lerpOf(fx, gradDot(g[4], x, y, z1), gradDot(g[5], x1, y, z1)),
                         lerpOf(fx, gradDot(g[6], x, y1, z1), gradDot(g[7], x1, y1, z1))));
}

// The eight corner gradients of the cell whose corner hashes (AA, AB, BA, BB)
// are given, in blendCorners order, as indices into kGradients3d.
inline void cornerGradients(const int32_t* p, int32_t aa, int32_t ab, int32_t ba, int32_t bb, uint8_t (&out)[8]) {
    const int32_t hashes[8] = {aa, ba, ab, bb, aa + 1, ba + 1, ab + 1, bb + 1};
    for (int c = 0; c < 8; ++c) out[c] = static_cast<uint8_t>(p[hashes[c]] & 15);
}

// The corner hashes of cell (x, y, z) of a permutation repeated in its upper half.
struct CornerHashes {
    int32_t aa, ab, ba, bb;
};
inline CornerHashes cornerHashes(const int32_t* p, int32_t x, int32_t y, int32_t z) {
    int32_t a = p[x] + y;
    int32_t b = p[x + 1] + y;
    return {p[a] + z, p[a + 1] + z, p[b] + z, p[b + 1] + z};
}

// One simplex corner's share; zeroWhereNegative(t, v) gives 0 where t < 0
// and v elsewhere (a branch for a scalar, a select for lanes).
template <typename T, typename Select> inline T simplexCorner(T gx, T gy, T x, T y, Select&& zeroWhereNegative) {
    T t = 0.5 - x * x - y * y;
    T tt = t * t;
    return zeroWhereNegative(t, tt * tt * (gx * x + gy * y));
}

// The three corners' gradient indices of a simplex cell, from its masked
// coordinates and the step (i1, j1) towards the middle corner.
inline void simplexCornerGradients(const int32_t* p, int32_t ii, int32_t jj, int32_t i1, int32_t j1,
                                   int32_t (&out)[3]) {
    out[0] = p[ii + p[jj]] % 12;
    out[1] = p[ii + i1 + p[jj + j1]] % 12;
    out[2] = p[ii + 1 + p[jj + 1]] % 12;
}

} // namespace
} // namespace quarrow::gen
