// Named limits of the world's extent. Whatever enters from a file, a tool's
// command line, a peer or a dimension change is held to them, so the
// block and chunk arithmetic on 32-bit coordinates everywhere behind them
// (a chunk's corner, a vein's box, a search square around a point) stays far
// from overflow.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarrow {

// Blocks from the origin on every axis: 2^25, which leaves 2^31 - 2^25 of
// head room for every sum of a coordinate and an offset.
inline constexpr int32_t kWorldCoordinateLimit = int32_t{1} << 25;
// The chunks that hold the positions within the limit, on x and z.
inline constexpr int32_t kWorldChunkLimit = kWorldCoordinateLimit >> 4;

constexpr bool chunkInsideWorld(int32_t cx, int32_t cz) {
    return cx >= -kWorldChunkLimit && cx <= kWorldChunkLimit && cz >= -kWorldChunkLimit && cz <= kWorldChunkLimit;
}

// A position within the limit; one that is not a number goes to the origin.
inline double clampToWorld(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, -static_cast<double>(kWorldCoordinateLimit), static_cast<double>(kWorldCoordinateLimit));
}

// A block whose centre lies within the limit.
constexpr int32_t clampBlockToWorld(int32_t v) {
    return std::clamp(v, -kWorldCoordinateLimit, kWorldCoordinateLimit - 1);
}

} // namespace quarrow
