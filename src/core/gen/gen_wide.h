// The wide forms of generation (wide_forms.h): the octave sums eight points
// at a time and the ore veins a column at a time. Each lane performs the
// scalar form's operations in the scalar order, with no fused multiply-add,
// so every value is the same bit for bit; the callers pick the form. Only
// plain pointers and numbers cross this boundary: gen_wide.cpp is built for
// AVX-512 and shares no inline function with the rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarrow::wide {

// Whether this build holds the wide form (x86-64 built with the AVX-512 flags).
extern const bool kBuilt;

// True when the wide form is built and the processor and the system run
// AVX-512 code (wide_forms.cpp, built for the baseline processor).
bool supported();

// One axis of a grid as one octave samples it: per grid index the masked
// cell, the fraction within it and the fraction's fade.
struct AxisSamples {
    const int32_t* cell = nullptr;
    const double* frac = nullptr;
    const double* faded = nullptr;
    uint64_t count = 0;
};

// The largest 3D grid the wide form takes: along x and z, along y, and
// points in all. Larger grids stay on the scalar form.
inline constexpr uint64_t kMaxAxisXZ = 16;
inline constexpr uint64_t kMaxAxisY = 32;
inline constexpr uint64_t kMaxPoints = 1024;

// out[(ix * z.count + iz) * y.count + iy] += weight * noise, for every point
// whose needed entry is non-zero (every point when needed is null).
// permutation holds 512 entries.
void addOctave3d(const int32_t* permutation, const AxisSamples& x, const AxisSamples& y, const AxisSamples& z,
                 double weight, double* out, const uint8_t* needed);

// out[i * countZ + k] += amplitude * simplex(xin[i], zin[k]).
void addSimplexOctave(const int32_t* permutation, const double* xin, uint64_t countX, const double* zin,
                      uint64_t countZ, double amplitude, double* out);

// The blobs of one ore vein, carved in order: every cell of a blob's box
// whose sum (x term + y term) + z term stays below 1, a term being
// ((coordinate + 0.5 - centre) / h) squared, and that holds `replaced`
// takes `newId`. The box runs from floor(centre - h) to floor(centre + h)
// along each axis, y clipped to the world. Callers keep every h below
// kMaxBlobHalfSize and the vein within the 3 x 3 chunks from (chunkX,
// chunkZ): blocks[i][k] is the block array of chunk (chunkX + i, chunkZ + k),
// null when it is not held, and modified[i][k] its changed flag.
inline constexpr double kMaxBlobHalfSize = 7.0; // boxes of at most 16 cells a side
struct Blob {
    double cx = 0, cy = 0, cz = 0, h = 0;
};
struct VeinChunks {
    int32_t chunkX = 0, chunkZ = 0;
    uint8_t* blocks[3][3] = {};
    bool* modified[3][3] = {};
};
void carveVein(const Blob* blobs, size_t count, const VeinChunks& chunks, uint8_t replaced, uint8_t newId);

// Whether one of the n game-random states after start (n at most 256) is at
// or above from: state k is (multipliers[k] * start + addends[k]) masked to 48
// bits, eight of them at a time.
bool anyStateFrom(uint64_t start, const uint64_t* multipliers, const uint64_t* addends, int n, uint64_t from);

} // namespace quarrow::wide
