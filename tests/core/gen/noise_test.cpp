/*
 * Checks how noise octaves are drawn from a random and how the 3D and simplex grids sample them.
 * Most tests build octaves with makeNoise, fill a vector through a grid function and compare it
 * with a second way to the same numbers: a sum taken point by point, an unmasked grid or the
 * scalar form. These comparisons are exact, so the order of floating point operations counts as
 * part of the behaviour. The choice between wide and scalar form is a setting that outlives a
 * single call, so the test that switches it puts the old value back.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/gen/noise.h"
#include "core/gen/wide_forms.h"

namespace quarrow {
namespace {

OctaveNoise makeNoise(int64_t seed, size_t count) {
    GameRandom r(seed);
    return initOctaveNoise(r, count);
}

bool sameOctave(const NoiseOctave& a, const NoiseOctave& b) {
    return a.xOffset == b.xOffset && a.yOffset == b.yOffset && a.zOffset == b.zOffset && a.permutation == b.permutation;
}

TEST(Noise, OctaveIsAShuffleRepeatedInItsUpperHalf) {
    OctaveNoise n = makeNoise(99, 2);
    for (const NoiseOctave& o : n.view()) {
        // With 256 entries and each of the 256 counters ending at one, the lower half must be a
        // permutation of 0 to 255. The repeated upper half lets an index sum of up to 511 be
        // looked up without wrapping.
        std::vector<int> seen(256, 0);
        for (int i = 0; i < 256; ++i) {
            ++seen[static_cast<size_t>(o.permutation[static_cast<size_t>(i)])];
            EXPECT_EQ(o.permutation[static_cast<size_t>(i)], o.permutation[static_cast<size_t>(i + 256)]);
        }
        for (int c : seen) EXPECT_EQ(c, 1);
        for (double off : {o.xOffset, o.yOffset, o.zOffset}) {
            EXPECT_GE(off, 0.0);
            EXPECT_LT(off, 256.0);
        }
    }
}

TEST(Noise, TwoInitsInARowEqualOneOfTwiceTheCount) {
    GameRandom r(-42);
    // Both calls draw from the same random, so their order matters: first must match octaves 0 to
    // 2 of the six and second octaves 3 to 5.
    OctaveNoise first = initOctaveNoise(r, 3);
    OctaveNoise second = initOctaveNoise(r, 3);
    OctaveNoise both = makeNoise(-42, 6);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(sameOctave(first.view()[i], both.view()[i]));
        EXPECT_TRUE(sameOctave(second.view()[i], both.view()[i + 3]));
        // Rules out a random that stands still, which would let the two comparisons above pass
        // with six equal octaves.
        EXPECT_FALSE(sameOctave(first.view()[i], second.view()[i]));
    }
    // The random goes on after the octaves: both roads leave it in one state.
    GameRandom single(-42);
    (void)initOctaveNoise(single, 6);
    EXPECT_EQ(single.state, r.state);
}

TEST(Noise, ZeroOctavesOrAZeroCountFillZeros) {
    OctaveNoise none = makeNoise(1, 0);
    OctaveNoise some = makeNoise(1, 4);
    struct Case {
        const OctaveNoise* noise;
        uint64_t x, y, z;
    };
    const Case cases[] = {{&none, 3, 4, 5}, {&some, 0, 4, 5}, {&some, 3, 0, 5},
                          {&some, 3, 4, 0}, {&none, 3, 1, 5}, {&some, 0, 1, 5}};
    for (const Case& c : cases) {
        // Filled with 7 so that a zero proves a write. The whole buffer has to be cleared, not
        // just the grid: the first case covers 3 * 4 * 5 = 60 cells, and the 20 behind them must
        // be zero too.
        std::vector<double> out(80, 7.0);
        perlinOctaves3d(*c.noise, out, {.start{1.5, 2.5, 3.5}, .size{c.x, c.y, c.z}, .scale{0.3, 0.3, 0.3}});
        for (double v : out) EXPECT_EQ(v, 0.0);
    }
    for (auto [noise, x, z] : {std::tuple{&none, 4, 4}, {&some, 0, 4}, {&some, 4, 0}}) {
        // As above, the buffer is larger than the grid: the first case has 4 * 1 * 4 = 16 cells,
        // and all 20 must come out zero.
        std::vector<double> out(20, 7.0);
        const GridSize size{static_cast<uint64_t>(x), 1, static_cast<uint64_t>(z)};
        simplexOctaves2d(*noise, out, {.start{1, 0, 2}, .size = size, .scale{0.1, 1, 0.1}}, 0.5);
        for (double v : out) EXPECT_EQ(v, 0.0);
    }
}

TEST(Noise, WholeNumberPointContributesZero) {
    OctaveNoise n = makeNoise(7, 3);
    // At a lattice point the distance to the only corner with any weight is zero, and so is its
    // gradient product. The points go in without the octave offset, which would move them off the
    // lattice; 255 to 257 step across the end of the 256 entry table.
    const double points[][3] = {{0, 0, 0}, {1, 2, 3}, {-5, 17, -300}, {255, 256, 257}, {-1, -1, -1}};
    for (const NoiseOctave& o : n.view()) {
        for (const auto& p : points) EXPECT_EQ(improvedNoise3d(o, p[0], p[1], p[2]), 0.0);
        EXPECT_NE(improvedNoise3d(o, 0.5, 0.25, 0.75), 0.0);
    }
}

TEST(Noise, OneCellHighGridIgnoresYStartScaleAndOffset) {
    OctaveNoise n = makeNoise(5, 4);
    std::vector<double> a(12), b(12);
    perlinOctaves3d(n, a, {.start{-3.25, 0, 9.5}, .size{3, 1, 4}, .scale{0.7, 1, 0.3}});
    // Differs from the call above only in the y start, 1234.5 for 0, and the y scale, 99.1 for 1.
    // A height of 1 makes the grid two dimensional, so neither may reach the result.
    perlinOctaves3d(n, b, {.start{-3.25, 1234.5, 9.5}, .size{3, 1, 4}, .scale{0.7, 99.1, 0.3}});
    EXPECT_EQ(a, b);
    // Two grids of nothing but zeros would be equal as well, so at least one value has to differ
    // from zero.
    bool anyNonZero = false;
    for (double v : a) anyNonZero |= v != 0.0;
    EXPECT_TRUE(anyNonZero);
}

// The 3D grid, index (ix * sizeZ + iz) * sizeY + iy, equals octave sums taken
// point by point: octave n at 1/2^n of the frequency, weighted 2^n.
TEST(Noise, GridMatchesPointwiseOctaveSum) {
    OctaveNoise n = makeNoise(11, 3);
    // Three different sizes, so that swapped axes land in the wrong cell. The cell ix = 1, iz = 1,
    // iy = 2, for instance, is at index (1 * 2 + 1) * 5 + 2 = 17.
    const uint64_t sx = 3, sy = 5, sz = 2;
    std::vector<double> out(sx * sy * sz);
    perlinOctaves3d(n, out, {.start{-2, 0.3, 4}, .size{sx, sy, sz}, .scale{1.7, 0.45, 0.9}});
    for (uint64_t ix = 0; ix < sx; ++ix) {
        for (uint64_t iz = 0; iz < sz; ++iz) {
            for (uint64_t iy = 0; iy < sy; ++iy) {
                double sum = 0, f = 1;
                for (const NoiseOctave& o : n.view()) {
                    // The scale is multiplied by f first and the position by that product. Another
                    // grouping could round differently in the last bit and fail the exact
                    // comparison below.
                    double x = (static_cast<double>(ix) + -2) * (1.7 * f) + o.xOffset;
                    double y = (static_cast<double>(iy) + 0.3) * (0.45 * f) + o.yOffset;
                    double z = (static_cast<double>(iz) + 4) * (0.9 * f) + o.zOffset;
                    // The third octave has f = 0.25, so it is sampled at a quarter of the
                    // frequency and weighted 4.
                    sum += improvedNoise3d(o, x, y, z) * (1 / f);
                    f *= 0.5;
                }
                EXPECT_EQ(out[(ix * sz + iz) * sy + iy], sum);
            }
        }
    }
}

TEST(Noise, FloorRules) {
    struct Case {
        double v;
        int32_t noise, simplex;
    };
    // The two rules part at zero and at negative whole numbers. noiseFloor is the ordinary floor,
    // while simplexFloor truncates and then takes one off for anything not above zero, so 0.0
    // gives -1 and -2.0 gives -3. A plain cast of 1e300 or NaN to int is undefined in C++, hence
    // the fixed results of the largest int and 0.
    const Case cases[] = {
        {0.0, 0, -1},
        {-2.0, -2, -3},
        {2.0, 2, 2},
        {0.5, 0, 0},
        {-0.5, -1, -1},
        {-1e-300, -1, -1},
        {1e300, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(noiseFloor(c.v), c.noise) << c.v;
        EXPECT_EQ(simplexFloor(c.v), c.simplex) << c.v;
    }
}

TEST(Noise, CoordinatesBeyondTheIntRangeStillGiveFiniteValues) {
    OctaveNoise n = makeNoise(3, 1);
    const NoiseOctave& o = n.view()[0];
    // All four lie outside the int range, which ends at 2147483647, so the floors saturate and no
    // longer sit next to the coordinate. That is why only finiteness is asked for, not a range.
    for (double v : {3e9, -3e9, 1e12, -1e12}) {
        EXPECT_TRUE(std::isfinite(improvedNoise3d(o, v, 0.5, v)));
        EXPECT_TRUE(std::isfinite(simplexNoise2d(o, v, -v)));
    }
}

TEST(Noise, SimplexStaysWithinItsRangeAndOctavesWeighUp) {
    OctaveNoise n = makeNoise(8, 1);
    double lo = 0, hi = 0;
    for (int i = 0; i < 4000; ++i) {
        double v = simplexNoise2d(n.view()[0], i * 0.173, i * -0.091 + 3);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, -1.0);
    EXPECT_LE(hi, 1.0);
    // The samples must also spread out, since a function stuck at zero would satisfy the two
    // bounds above.
    EXPECT_LT(lo, -0.5);
    EXPECT_GT(hi, 0.5);
    // One octave at factor 1: out = 0.55 * simplex at the offset point.
    std::vector<double> out(1);
    simplexOctaves2d(n, out, {.start{2, 0, 3}, .size{1, 1, 1}, .scale{1.5, 1, 1.5}}, 0.5);
    const NoiseOctave& o = n.view()[0];
    // The scale of 1.5 arrives as a factor of 1.0, because the simplex grid divides it by 1.5. The
    // second axis runs along z but takes the octave's yOffset.
    EXPECT_EQ(out[0], 0.55 * simplexNoise2d(o, 2 * 1.0 + o.xOffset, o.yOffset + 1.0 * 3));
}

TEST(Noise, MaskedGridSamplesOnlyTheMarkedCellsWithTheFullValues) {
    OctaveNoise n = makeNoise(13, 5);
    struct Case {
        uint64_t x, y, z;
    };
    // A 3D grid with an odd height, one with an even height, and a 2D grid.
    for (Case k : {Case{3, 17, 2}, Case{2, 16, 3}, Case{4, 1, 5}}) {
        size_t cells = k.x * k.y * k.z;
        // The 9 shows that unmarked cells are overwritten with zero rather than left as they were.
        std::vector<double> full(cells), masked(cells, 9.0);
        std::vector<uint8_t> needed(cells);
        // Marks 0, 1, 3, 6, 8, 9 and so on, which gives both lone cells and neighbours along a
        // column.
        for (size_t i = 0; i < cells; ++i) needed[i] = (i % 3 == 0) || (i % 7 == 1);
        perlinOctaves3d(n, full, {.start{-7.25, 2, 40.5}, .size{k.x, k.y, k.z}, .scale{3.1, 0.77, 0.41}});
        perlinOctaves3dWhere(n, masked, needed,
                             {.start{-7.25, 2, 40.5}, .size{k.x, k.y, k.z}, .scale{3.1, 0.77, 0.41}});
        for (size_t i = 0; i < cells; ++i) EXPECT_EQ(masked[i], needed[i] ? full[i] : 0.0) << i;
    }
}

// The wide form (where the processor has it) against the scalar one, bit
// for bit, so that a zero's sign is compared too: grids as terrain uses
// them, odd sizes that leave partial vectors, the largest wide grid, masks,
// and coordinates beyond the int range, where the floors saturate.
TEST(Noise, WideFormGivesTheScalarBits) {
    // The call hands back the setting that held before it. So was is the value to restore, and the
    // second call tells whether the first one took effect.
    const bool was = useWideForms(true);
    if (!useWideForms(true)) GTEST_SKIP() << "no wide form on this processor";
    auto bits = [](const std::vector<double>& v) {
        std::vector<uint64_t> out;
        for (double d : v) out.push_back(std::bit_cast<uint64_t>(d));
        return out;
    };
    // Runs the same fill under each form and returns the bit patterns. It leaves the scalar form
    // switched on, so the setting has to be restored once the comparisons are over.
    auto both = [&](auto&& fill) {
        std::vector<double> wide, scalar;
        useWideForms(true);
        fill(wide);
        useWideForms(false);
        fill(scalar);
        return std::pair{bits(wide), bits(scalar)};
    };
    OctaveNoise n = makeNoise(21, 16);
    struct Grid {
        Vec3 start;
        GridSize size;
        Vec3 scale;
        bool masked;
    };
    // The last grid passes through both kinds of floor: its x begins near -3.4e10 in octave 0, far
    // below the int range, but near -1.05e6 in octave 15, where the scale is divided by 32768.
    const Grid grids[] = {
        {{-8, 0, 12}, {5, 17, 5}, {684.412, 684.412, 684.412}, true},
        {{40, 0, -4}, {5, 17, 5}, {8.55515, 4.277575, 8.55515}, false},
        {{-32, 48, 0}, {16, 16, 1}, {0.03125, 0.03125, 1}, false},
        {{0.5, -3, 7}, {3, 5, 2}, {1.7, 0.45, 0.9}, true},
        {{1, 2, 3}, {16, 32, 2}, {0.3, 0.2, 0.1}, false},
        {{3e9, -3e9, 1e12}, {4, 9, 3}, {1.5, 2.5, 0.5}, false},
        {{-2147483600.0, 0, 2147483600.0}, {4, 12, 4}, {16, 16, 16}, true},
    };
    for (const Grid& g : grids) {
        const size_t cells = g.size.x * g.size.y * g.size.z;
        std::vector<uint8_t> needed(cells);
        for (size_t i = 0; i < cells; ++i) needed[i] = (i % 5 != 0) && (i % 11 != 3);
        auto [wide, scalar] = both([&](std::vector<double>& out) {
            out.assign(cells, 0.0);
            const NoiseGrid grid{g.start, g.size, g.scale};
            if (g.masked) {
                perlinOctaves3dWhere(n, out, needed, grid);
            } else {
                perlinOctaves3d(n, out, grid);
            }
        });
        EXPECT_EQ(wide, scalar) << g.size.x << "x" << g.size.y << "x" << g.size.z << " at " << g.start.x;
    }
    OctaveNoise simplex = makeNoise(22, 4);
    struct Plane {
        Vec3 start;
        uint64_t x, z;
        double scale;
    };
    // A start of -1e10 at scale 1.0 is still about -6.7e9 after the division by 1.5, so the
    // simplex floors saturate there too.
    const Plane planes[] = {
        {{-4096, 0, 816}, 16, 16, 0.025}, {{7, 0, -9}, 1, 1, 0.05}, {{100, 0, 100}, 3, 13, 0.25},
        {{-1e10, 0, 1e10}, 2, 9, 1.0},    {{0, 0, 0}, 5, 8, 1.5},
    };
    for (const Plane& p : planes) {
        auto [wide, scalar] = both([&](std::vector<double>& out) {
            out.assign(p.x * p.z, 0.0);
            simplexOctaves2d(simplex, out, {.start = p.start, .size{p.x, 1, p.z}, .scale{p.scale, 1, p.scale}}, 0.5);
        });
        EXPECT_EQ(wide, scalar) << p.x << "x" << p.z << " at " << p.start.x;
    }
    // Without this, the tests that run later in the same process would stay on the scalar form.
    useWideForms(was);
}

} // namespace
} // namespace quarrow
