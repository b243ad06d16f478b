// Both dimensions shape their terrain from a 5 x 17 x 5 density field, one
// value per corner of cells 4 blocks wide and 8 high; the blocks inside a
// cell come from running sums between its corners, in this exact order of
// additions (the sums, not a fresh lerp, decide which cells turn solid).
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "core/world/chunk.h"

namespace quarrow::gen {

inline constexpr int kDensityColumns = 5; // density columns per axis
inline constexpr int kDensityLevels = 17; // density levels per column
inline constexpr int kDensityCells = kDensityColumns * kDensityLevels * kDensityColumns;

using DensityField = std::array<double, kDensityCells>;

// Fills cell (a, e, b) of the chunk: solid where the value is above 0,
// open(x, y, z) elsewhere. The choice is a select, not a branch: the sign
// flips at every surface and cave wall, where a branch guesses wrong.
template <typename Open>
inline void fillDensityCell(Chunk& chunk, const DensityField& density, int a, int e, int b, uint8_t solid,
                            Open&& open) {
    auto at = [&](int col, int level) { return density[static_cast<size_t>(col * kDensityLevels + level)]; };
    const std::span<uint8_t, kChunkBlocks> cells = chunk.blocks.writable();
    int c00 = a * kDensityColumns + e, c01 = a * kDensityColumns + e + 1;
    int c10 = (a + 1) * kDensityColumns + e, c11 = (a + 1) * kDensityColumns + e + 1;
    double v00 = at(c00, b), v01 = at(c01, b), v10 = at(c10, b), v11 = at(c11, b);
    double s00 = (at(c00, b + 1) - v00) * 0.125, s01 = (at(c01, b + 1) - v01) * 0.125;
    double s10 = (at(c10, b + 1) - v10) * 0.125, s11 = (at(c11, b + 1) - v11) * 0.125;
    for (int layer = 0; layer < 8; ++layer) {
        int y = b * 8 + layer;
        double edgeLow = v00, edgeHigh = v01;
        double stepLow = (v10 - v00) * 0.25, stepHigh = (v11 - v01) * 0.25;
        for (int xs = 0; xs < 4; ++xs) {
            int x = a * 4 + xs;
            double value = edgeLow;
            double stepZ = (edgeHigh - edgeLow) * 0.25;
            for (int zs = 0; zs < 4; ++zs) {
                int z = e * 4 + zs;
                const uint8_t openId = open(x, y, z);
                cells[static_cast<size_t>(blockIndex(x, y, z))] = value > 0 ? solid : openId;
                value += stepZ;
            }
            edgeLow += stepLow;
            edgeHigh += stepHigh;
        }
        v00 += s00;
        v01 += s01;
        v10 += s10;
        v11 += s11;
    }
}

} // namespace quarrow::gen
