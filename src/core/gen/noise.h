// Octave noise: sums of improved-noise octaves on a 3D (or one-cell-high 2D)
// grid, and sums of 2D simplex octaves for climate. The draws that create an
// octave and the order of every floating-point operation decide the world a
// seed gives, so both are fixed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/random.h"
#include "core/types.h"

namespace quarrow {

struct NoiseOctave {
    double xOffset = 0;
    double yOffset = 0; // the simplex octaves use it for z
    double zOffset = 0;
    // A shuffle of 0..255, repeated in entries 256..511 so hashes need no mask.
    std::array<int32_t, 512> permutation{};
};

// Octave 0 is the first created. The octaves never change once created, so
// copies of a set (a copied generator) share one storage.
struct OctaveNoise {
    std::shared_ptr<const NoiseOctave[]> octaves;
    size_t count = 0;

    std::span<const NoiseOctave> view() const { return {octaves.get(), count}; }
};

// Draws three offsets and a shuffle per octave, octave 0 first; the random
// advances in place. The simplex sets of the climate are made the same way.
OctaveNoise initOctaveNoise(GameRandom& random, size_t count);

struct GridSize {
    uint64_t x = 1, y = 1, z = 1;
};

// The points a sum is sampled at: point (ix, iy, iz) of size lies at
// ((ix + start.x) * scale.x, ...), in noise space.
struct NoiseGrid {
    Vec3 start;
    GridSize size;
    Vec3 scale{1, 1, 1};
};

// The grid sums below take a wide form where the processor has it
// (wide_forms.h), with the same bits.

// Fills out (zeroed first, whole length) with the octave sum on the grid,
// index (ix * size.z + iz) * size.y + iy. A grid one point high uses the 2D
// form and ignores the y start, scale and offset.
void perlinOctaves3d(const OctaveNoise& noise, std::span<double> out, const NoiseGrid& grid);

// As perlinOctaves3d, sampling only the cells whose entry in needed is
// non-zero (needed is at least as long as out); the others stay 0. Sampled
// cells get exactly the values of the full grid.
void perlinOctaves3dWhere(const OctaveNoise& noise, std::span<double> out, std::span<const uint8_t> needed,
                          const NoiseGrid& grid);

// Fills out (zeroed first, whole length) with the simplex octave sum on the
// grid's x and z (its y is not used), index ix * size.z + iz.
void simplexOctaves2d(const OctaveNoise& noise, std::span<double> out, const NoiseGrid& grid, double frequencyFactor);

// One octave's improved noise at a point, and one 2D simplex value; exposed
// for tests of the primitives.
double improvedNoise3d(const NoiseOctave& octave, double x, double y, double z);
double simplexNoise2d(const NoiseOctave& octave, double xin, double zin);

// The floors of the two primitives, both saturating on the 32-bit range.
int32_t noiseFloor(double v);
int32_t simplexFloor(double v);

} // namespace quarrow
