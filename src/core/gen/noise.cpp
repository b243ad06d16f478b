/*
 * Evaluates gradient noise and simplex noise over grids and adds up their octaves into a caller's
 * buffer. A grid sum zeroes the buffer, checks its length against the grid, then walks the octaves
 * in creation order, adding weighted samples in place. For improved noise the sum picks a flat
 * form, a wide form or a scalar form per octave; the simplex sum picks between wide and scalar.
 * Randomness enters only when the octaves are created, so sampling depends on nothing but the
 * octave tables and the grid. The scratch vectors that survive between calls are per thread and
 * are refilled before use.
 */
#include "core/gen/noise.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/gen/gen_wide.h"
#include "core/gen/noise_forms.h"
#include "core/gen/wide_forms.h"
#include "core/log.h"
#include "core/saturate.h"

namespace quarrow {
namespace {

using namespace gen;

// Subtracting one from the smallest int wraps, as the saturated floor of a
// huge negative coordinate must still give some cell.
constexpr int32_t wrappingDecrement(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) - 1u); }

inline double fade(double t) { return fadeOf(t); }

inline double lerp(double t, double a, double b) { return lerpOf(t, a, b); }

// The low four bits of the hash pick the gradient. The flat form passes y = 0, so the y
// coefficient adds only a zero there.
inline double grad(int32_t h, double x, double y, double z) {
    const Gradient3d& g = kGradients3d[h & 15];
    return g.x * x + g.y * y + g.z * z;
}

// The product of the counts is never formed, so huge counts cannot wrap it.
void requireOutLength(std::span<double> out, uint64_t a, uint64_t b, uint64_t c) {
    // Leaving here on a zero count also keeps the divisions below from dividing by zero.
    if (a == 0 || b == 0 || c == 0) return;
    const uint64_t room = out.size();
    // Dividing the room step by step is the same test as a * b * c <= room. For 425 entries and a
    // 5 x 5 x 17 grid: 5 <= 425, 5 <= 85 and 17 <= 17, so it just fits.
    QUARROW_CHECK(a <= room && b <= room / a && c <= room / a / b, "noise output shorter than its grid");
}

// Grid indices fit the output, so they convert through the signed type,
// which is one instruction where the unsigned one is not.
inline double gridCoord(uint64_t i) { return static_cast<double>(static_cast<int64_t>(i)); }

// An axis coordinate split into its masked cell, fraction and fade.
struct AxisSample {
    // In 0..255, so cell + 1 is still a valid index into the 512-entry permutation.
    int32_t cell;
    double frac;
    double faded;
};

// Masking makes the noise repeat every 256 cells, on the negative side too. For v = -0.25 the
// floor is -1, the cell 255, the fraction 0.75 and the fade about 0.896.
inline AxisSample sampleAxis(double v) {
    int32_t f = noiseFloor(v);
    double frac = v - static_cast<double>(f);
    return {f & 255, frac, fade(frac)};
}

// No index needs a mask: a permutation entry and a cell are each at most 255, so a hash is at most
// 510 and its neighbour at +1 is 511, the last entry.
inline CornerHashes cornerHashes(const std::array<int32_t, 512>& p, int32_t x, int32_t y, int32_t z) {
    return gen::cornerHashes(p.data(), x, y, z);
}

// Two points of a column at once: lanes of a 16-byte vector (SSE2 on
// x86-64, no contraction), each lane the same IEEE operations as the scalar
// form, so the values do not change. The formula is written once for both.
using Pair = double __attribute__((vector_size(16)));

inline void cornerGradientIndices(const std::array<int32_t, 512>& p, const CornerHashes& h, uint8_t (&out)[8]) {
    cornerGradients(p.data(), h.aa, h.ab, h.ba, h.bb, out);
}

inline double blend3d(const std::array<int32_t, 512>& p, const CornerHashes& h, const AxisSample& sx,
                      const AxisSample& sy, const AxisSample& sz) {
    double g[8][3];
    uint8_t indices[8];
    cornerGradientIndices(p, h, indices);
    for (int c = 0; c < 8; ++c) {
        const Gradient3d& d = kGradients3d[indices[c]];
        g[c][0] = d.x;
        g[c][1] = d.y;
        g[c][2] = d.z;
    }
    return blendCorners(g, sx.frac, sy.frac, sz.frac, sx.faded, sy.faded, sz.faded, 1.0);
}

// Both points share x and z and differ in y. They may lie in different y cells, hence a set of
// corner hashes for each lane.
inline Pair blend3dPair(const std::array<int32_t, 512>& p, const CornerHashes& h0, const CornerHashes& h1,
                        const AxisSample& sx, const AxisSample& sy0, const AxisSample& sy1, const AxisSample& sz) {
    Pair g[8][3];
    uint8_t first[8], second[8];
    cornerGradientIndices(p, h0, first);
    cornerGradientIndices(p, h1, second);
    for (int c = 0; c < 8; ++c) {
        const Gradient3d& a = kGradients3d[first[c]];
        const Gradient3d& b = kGradients3d[second[c]];
        g[c][0] = Pair{a.x, b.x};
        g[c][1] = Pair{a.y, b.y};
        g[c][2] = Pair{a.z, b.z};
    }
    return blendCorners(g, Pair{sx.frac, sx.frac}, Pair{sy0.frac, sy1.frac}, Pair{sz.frac, sz.frac},
                        Pair{sx.faded, sx.faded}, Pair{sy0.faded, sy1.faded}, Pair{sz.faded, sz.faded}, Pair{1.0, 1.0});
}

// The hashes depend on the cell only and are kept while y stays in it; the
// gradients are taken afresh at every point, so every value equals a full
// evaluation.
struct YCell {
    // Masked cells are never negative, so -1 matches none and the first lookup computes the
    // hashes.
    int32_t cell = -1;
    CornerHashes hashes{};

    // Only the y cell is compared, so one YCell serves a single x and z. The returned reference
    // shows the latest cell: a later call may overwrite what it refers to.
    const CornerHashes& at(const std::array<int32_t, 512>& p, const AxisSample& sx, const AxisSample& sy,
                           const AxisSample& sz) {
        if (sy.cell != cell) {
            cell = sy.cell;
            hashes = cornerHashes(p, sx.cell, sy.cell, sz.cell);
        }
        return hashes;
    }
};

// needed, when given, marks the cells to sample; the others are skipped.
void addOctave3d(const NoiseOctave& octave, double* out, const uint8_t* needed, double startX, double startY,
                 double startZ, uint64_t sizeX, uint64_t sizeY, uint64_t sizeZ, double stepX, double stepY,
                 double stepZ, double weight) {
    const std::array<int32_t, 512> p = octave.permutation; // local copy next to the loop
    auto sampleY = [&](uint64_t iy) { return sampleAxis((gridCoord(iy) + startY) * stepY + octave.yOffset); };
    // Runs on through the x, z, y order without a reset. A skipped point must advance it just as a
    // sampled one does, or every later value lands in the wrong place.
    size_t index = 0;
    for (uint64_t ix = 0; ix < sizeX; ++ix) {
        AxisSample sx = sampleAxis((gridCoord(ix) + startX) * stepX + octave.xOffset);
        for (uint64_t iz = 0; iz < sizeZ; ++iz) {
            AxisSample sz = sampleAxis((gridCoord(iz) + startZ) * stepZ + octave.zOffset);
            // A fresh cache for each column, because the stored hashes also depend on the x and z
            // cells.
            YCell ycell;
            uint64_t iy = 0;
            // Takes the column two points at a time. With sizeY = 17 the pairs start at 0, 2, ...
            // 14, and point 16 is left for the single form below.
            for (; iy + 1 < sizeY; iy += 2) {
                if (needed != nullptr && needed[index] == 0 && needed[index + 1] == 0) {
                    index += 2;
                    continue;
                }
                AxisSample sy0 = sampleY(iy), sy1 = sampleY(iy + 1);
                // Copied by value: the next lookup may replace the cached hashes when the second
                // point lies in another y cell.
                CornerHashes h0 = ycell.at(p, sx, sy0, sz);
                CornerHashes h1 = ycell.at(p, sx, sy1, sz);
                Pair v = blend3dPair(p, h0, h1, sx, sy0, sy1, sz) * Pair{weight, weight};
                // A pair is sampled whole; a lane that is not needed is not kept.
                if (needed == nullptr || needed[index] != 0) out[index] += v[0];
                if (needed == nullptr || needed[index + 1] != 0) out[index + 1] += v[1];
                index += 2;
            }
            // Reached with a point left over only when sizeY is odd.
            if (iy < sizeY && needed != nullptr && needed[index] == 0) {
                ++index;
            } else if (iy < sizeY) {
                AxisSample sy = sampleY(iy);
                out[index++] += blend3d(p, ycell.at(p, sx, sy, sz), sx, sy, sz) * weight;
            }
        }
    }
}

// Hashes x and z alone, with no y cell in the chain, so its values are not those of a 3D grid's
// layer. The x hashes are looked up once per row and reused along z.
void addOctave2d(const NoiseOctave& octave, double* out, const uint8_t* needed, double startX, double startZ,
                 uint64_t sizeX, uint64_t sizeZ, double stepX, double stepZ, double weight) {
    const std::array<int32_t, 512> p = octave.permutation;
    size_t index = 0;
    for (uint64_t ix = 0; ix < sizeX; ++ix) {
        AxisSample sx = sampleAxis((gridCoord(ix) + startX) * stepX + octave.xOffset);
        double x = sx.frac;
        int32_t a = p[sx.cell];
        int32_t b = p[sx.cell + 1];
        for (uint64_t iz = 0; iz < sizeZ; ++iz) {
            if (needed != nullptr && needed[index] == 0) {
                ++index;
                continue;
            }
            AxisSample sz = sampleAxis((gridCoord(iz) + startZ) * stepZ + octave.zOffset);
            double z = sz.frac;
            int32_t aa = p[a] + sz.cell;
            int32_t ba = p[b] + sz.cell;
            // Blends along x first, then along z. Another order would round differently and change
            // the terrain of a seed.
            double v = lerp(sz.faded, lerp(sx.faded, grad(p[aa], x, 0, z), grad(p[ba], x - 1, 0, z)),
                            lerp(sx.faded, grad(p[aa + 1], x, 0, z - 1), grad(p[ba + 1], x - 1, 0, z - 1)));
            out[index++] += v * weight;
        }
    }
}

// The cut at t < 0 is needed because t is raised to the fourth power, which would turn a negative
// t into a positive share again. For x = 0.8, y = 0, t is -0.14 and the corner gives 0.
inline double corner(int32_t gradient, double x, double y) {
    const int32_t* g = kSimplexGradients[gradient];
    return simplexCorner(static_cast<double>(g[0]), static_cast<double>(g[1]), x, y,
                         [](double t, double v) { return t < 0 ? 0.0 : v; });
}

} // namespace

int32_t noiseFloor(double v) {
    int32_t t = saturatingCast<int32_t>(v);
    return static_cast<double>(t) > v ? wrappingDecrement(t) : t;
}

// Unlike noiseFloor, whole numbers at or below zero also step down: 0.0 gives -1 and -2.0 gives
// -3. Such a point is then measured from the cell below, so swapping the two floors would change
// which corners are summed.
int32_t simplexFloor(double v) {
    int32_t t = saturatingCast<int32_t>(v);
    return v <= 0 ? wrappingDecrement(t) : t;
}

// Each octave takes three nextDouble calls and then 256 nextInt calls. Adding, dropping or
// reordering one shifts all later draws from the same random.
OctaveNoise initOctaveNoise(GameRandom& random, size_t count) {
    auto octaves = std::make_shared<NoiseOctave[]>(count);
    for (size_t n = 0; n < count; ++n) {
        NoiseOctave& o = octaves[n];
        o.xOffset = random.nextDouble() * 256.0;
        o.yOffset = random.nextDouble() * 256.0;
        o.zOffset = random.nextDouble() * 256.0;
        for (int32_t i = 0; i < 256; ++i) o.permutation[static_cast<size_t>(i)] = i;
        for (int32_t j = 0; j < 256; ++j) {
            int32_t k = j + random.nextInt(256 - j); // j = 255 still draws nextInt(1)
            std::swap(o.permutation[static_cast<size_t>(j)], o.permutation[static_cast<size_t>(k)]);
            // Entry j is final after its own swap, since later steps touch only higher indices, so
            // its copy in the upper half can be written at once.
            o.permutation[static_cast<size_t>(j + 256)] = o.permutation[static_cast<size_t>(j)];
        }
    }
    return OctaveNoise{std::move(octaves), count};
}

// Adds no octave offsets: the coordinates are used as given, whereas the grid sums add the offsets
// before sampling.
double improvedNoise3d(const NoiseOctave& octave, double x, double y, double z) {
    AxisSample sx = sampleAxis(x), sy = sampleAxis(y), sz = sampleAxis(z);
    return blend3d(octave.permutation, cornerHashes(octave.permutation, sx.cell, sy.cell, sz.cell), sx, sy, sz);
}

// Skews the point to find its square cell, unskews that cell's corner, and sums the shares of the
// three corners of the triangle holding the point. The caller has already added the octave's
// offsets.
double simplexNoise2d(const NoiseOctave& octave, double xin, double zin) {
    const auto& p = octave.permutation;
    double s = (xin + zin) * kSkew;
    int32_t i = simplexFloor(xin + s);
    int32_t j = simplexFloor(zin + s);
    // Added as unsigned so that two saturated cells wrap instead of overflowing a signed int.
    int32_t ij = static_cast<int32_t>(static_cast<uint32_t>(i) + static_cast<uint32_t>(j));
    double t = static_cast<double>(ij) * kUnskew;
    double x0 = xin - (static_cast<double>(i) - t);
    double y0 = zin - (static_cast<double>(j) - t);
    // Chooses the triangle of the cell: x0 = 0.3, y0 = 0.1 steps along x first, giving (1, 0). A
    // tie steps along the second axis.
    int32_t i1 = x0 > y0 ? 1 : 0;
    int32_t j1 = x0 > y0 ? 0 : 1;
    // Each unit step to another corner shifts both coordinates by kUnskew; the far corner is two
    // steps away and so uses kUnskew2.
    double x1 = x0 - static_cast<double>(i1) + kUnskew;
    double y1 = y0 - static_cast<double>(j1) + kUnskew;
    double x2 = x0 - 1.0 + kUnskew2;
    double y2 = y0 - 1.0 + kUnskew2;
    int32_t g[3];
    simplexCornerGradients(p.data(), i & 255, j & 255, i1, j1, g);
    return 70.0 * (corner(g[0], x0, y0) + corner(g[1], x1, y1) + corner(g[2], x2, y2));
}

namespace {

// One axis of a grid sampled for one octave, kept per thread between calls.
struct AxisTable {
    std::vector<int32_t> cell;
    std::vector<double> frac, faded;

    // The returned pointers refer to this table's vectors and hold only until its next sample
    // call, so each axis needs its own table.
    wide::AxisSamples sample(uint64_t count, double start, double step, double offset) {
        cell.resize(count);
        frac.resize(count);
        faded.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
            const AxisSample s = sampleAxis((gridCoord(i) + start) * step + offset);
            cell[i] = s.cell;
            frac[i] = s.frac;
            faded[i] = s.faded;
        }
        return {cell.data(), frac.data(), faded.data(), count};
    }
};

void addOctave3dWide(const NoiseOctave& octave, double* out, const uint8_t* needed, const NoiseGrid& grid, double f) {
    thread_local AxisTable xs, ys, zs;
    // The step is formed as scale * f before use, as in the scalar call, so both forms round
    // alike.
    const wide::AxisSamples x = xs.sample(grid.size.x, grid.start.x, grid.scale.x * f, octave.xOffset);
    const wide::AxisSamples y = ys.sample(grid.size.y, grid.start.y, grid.scale.y * f, octave.yOffset);
    const wide::AxisSamples z = zs.sample(grid.size.z, grid.start.z, grid.scale.z * f, octave.zOffset);
    wide::addOctave3d(octave.permutation.data(), x, y, z, 1.0 / f, out, needed);
}

void sampleOctaves(const OctaveNoise& noise, std::span<double> out, const uint8_t* needed, const NoiseGrid& grid) {
    const auto [startX, startY, startZ] = grid.start;
    const auto [sizeX, sizeY, sizeZ] = grid.size;
    const auto [scaleX, scaleY, scaleZ] = grid.scale;
    // Comes before the early return so an empty grid still leaves zeros, and because the octaves
    // add to what is there.
    std::fill(out.begin(), out.end(), 0.0);
    if (sizeX == 0 || sizeY == 0 || sizeZ == 0) return;
    requireOutLength(out, sizeX, sizeY, sizeZ);
    // The total is a limit of its own: 5 x 17 x 5 = 425 points pass, while 16 x 32 x 16 = 8192
    // meets every axis limit and still goes to the scalar form.
    const bool useWide = wideFormsOn() && sizeX <= wide::kMaxAxisXZ && sizeY <= wide::kMaxAxisY &&
                         sizeZ <= wide::kMaxAxisXZ && sizeX * sizeY * sizeZ <= wide::kMaxPoints;
    double f = 1.0;
    for (const NoiseOctave& octave : noise.view()) {
        // Tested ahead of the wide form, which samples in 3D and would give a flat grid other
        // values.
        if (sizeY == 1) {
            addOctave2d(octave, out.data(), needed, startX, startZ, sizeX, sizeZ, scaleX * f, scaleZ * f, 1.0 / f);
        } else if (useWide) {
            addOctave3dWide(octave, out.data(), needed, grid, f);
        } else {
            addOctave3d(octave, out.data(), needed, startX, startY, startZ, sizeX, sizeY, sizeZ, scaleX * f, scaleY * f,
                        scaleZ * f, 1.0 / f);
        }
        // Later octaves are broader and stronger: the fourth is sampled with f = 0.125 and
        // weighted by 8.
        f *= 0.5;
    }
}

} // namespace

void perlinOctaves3d(const OctaveNoise& noise, std::span<double> out, const NoiseGrid& grid) {
    sampleOctaves(noise, out, nullptr, grid);
}

void perlinOctaves3dWhere(const OctaveNoise& noise, std::span<double> out, std::span<const uint8_t> needed,
                          const NoiseGrid& grid) {
    // The mask is read at the same index as the output, so it must cover it.
    QUARROW_CHECK(needed.size() >= out.size(), "noise cell mask shorter than its output");
    sampleOctaves(noise, out, needed.data(), grid);
}

void simplexOctaves2d(const OctaveNoise& noise, std::span<double> out, const NoiseGrid& grid, double frequencyFactor) {
    const double startX = grid.start.x, startZ = grid.start.z;
    const uint64_t countX = grid.size.x, countZ = grid.size.z;
    const double scaleX = grid.scale.x, scaleZ = grid.scale.z;
    std::fill(out.begin(), out.end(), 0.0);
    if (noise.count == 0 || countX == 0 || countZ == 0) return;
    requireOutLength(out, countX, countZ, 1);
    double sx = scaleX / 1.5;
    double sz = scaleZ / 1.5;
    double f = 1.0;
    double g = 1.0;
    const bool useWide = wideFormsOn();
    thread_local std::vector<double> xin, zin;
    for (const NoiseOctave& octave : noise.view()) {
        // The amplitude doubles per octave (0.55, 1.1, 2.2), whatever frequencyFactor does to the
        // frequency.
        double amplitude = 0.55 / g;
        if (useWide) {
            xin.resize(countX);
            zin.resize(countZ);
            // Written with the same grouping as the scalar loop below, f * sx first; the two must
            // change together to keep equal bits.
            for (uint64_t i = 0; i < countX; ++i) xin[i] = (gridCoord(i) + startX) * (f * sx) + octave.xOffset;
            for (uint64_t k = 0; k < countZ; ++k) zin[k] = octave.yOffset + (f * sz) * (gridCoord(k) + startZ);
            wide::addSimplexOctave(octave.permutation.data(), xin.data(), countX, zin.data(), countZ, amplitude,
                                   out.data());
            // The continue skips the updates at the end of the loop, so both factors are advanced
            // here as well.
            f *= frequencyFactor;
            g *= 0.5;
            continue;
        }
        size_t index = 0;
        for (uint64_t i = 0; i < countX; ++i) {
            // These scalars hide the vectors of the same names, which only the wide branch uses.
            double xin = (gridCoord(i) + startX) * (f * sx) + octave.xOffset;
            for (uint64_t k = 0; k < countZ; ++k) {
                double zin = octave.yOffset + (f * sz) * (gridCoord(k) + startZ);
                out[index++] += amplitude * simplexNoise2d(octave, xin, zin);
            }
        }
        f *= frequencyFactor;
        g *= 0.5;
    }
}

} // namespace quarrow
