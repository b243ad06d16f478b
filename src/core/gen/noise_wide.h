// The octave sums eight points at a time, for processors with AVX-512 (F,
// DQ, BW, VL and VBMI). Each lane performs the scalar form's operations in the
// scalar order, with no fused multiply-add, so every value is the same bit
// for bit; noise.cpp picks the form. Only plain pointers and numbers cross
// this boundary: noise_wide.cpp is built for AVX-512 and shares no inline
// function with the rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarrow::wide {

// Whether this build holds the wide form (x86-64 built with the AVX-512 flags).
extern const bool kBuilt;

// True when the wide form is built and the processor and the system run
// AVX-512 code; checked in code built for the baseline processor.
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

} // namespace quarrow::wide
