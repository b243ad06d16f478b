// Plain value types shared by every subsystem: block positions, vectors,
// boxes, chunk keys and the dimension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quarrow {

inline constexpr int kWorldHeight = 128;

enum class Dimension : uint8_t { Overworld, Nether };

// Files and the wire carry a dimension as a signed code, 0 the overworld and
// -1 the nether; any other code reads as the overworld.
constexpr int8_t dimensionCode(Dimension dimension) {
    switch (dimension) {
    case Dimension::Overworld: return 0;
    case Dimension::Nether: return -1;
    }
    return 0;
}
constexpr Dimension dimensionFromCode(int32_t code) { return code == -1 ? Dimension::Nether : Dimension::Overworld; }

struct BlockPos {
    int32_t x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const BlockPos&, const BlockPos&) = default;
    constexpr BlockPos offset(int dx, int dy, int dz) const { return {x + dx, y + dy, z + dz}; }
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

// Axis-aligned box.
struct Box {
    double minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
    friend constexpr bool operator==(const Box&, const Box&) = default;
    // Strict overlap: boxes that only touch do not intersect.
    constexpr bool intersects(const Box& o) const {
        return o.maxX > minX && o.minX < maxX && o.maxY > minY && o.minY < maxY && o.maxZ > minZ && o.minZ < maxZ;
    }
};

// Chunk coordinate of a block coordinate: arithmetic shift, so block -1 lies in chunk -1.
constexpr int32_t chunkCoord(int32_t block) { return block >> 4; }

// Chunk z's bit pattern in the high 32 bits, chunk x's in the low 32 bits.
using ChunkKey = uint64_t;
constexpr ChunkKey chunkKey(int32_t cx, int32_t cz) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cz)) << 32) | static_cast<uint32_t>(cx);
}
constexpr int32_t chunkKeyX(ChunkKey key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }
constexpr int32_t chunkKeyZ(ChunkKey key) { return static_cast<int32_t>(static_cast<uint32_t>(key >> 32)); }

// Face and direction codes: 0 y-1, 1 y+1, 2 z-1, 3 z+1, 4 x-1, 5 x+1.
enum class Face : uint8_t { Bottom = 0, Top = 1, North = 2, South = 3, West = 4, East = 5 };
inline constexpr int kFaceDx[6] = {0, 0, 0, 0, -1, 1};
inline constexpr int kFaceDy[6] = {-1, 1, 0, 0, 0, 0};
inline constexpr int kFaceDz[6] = {0, 0, -1, 1, 0, 0};
constexpr BlockPos faceNeighbor(BlockPos p, int face) {
    return {p.x + kFaceDx[face], p.y + kFaceDy[face], p.z + kFaceDz[face]};
}

constexpr BlockPos operator+(BlockPos a, BlockPos b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr BlockPos operator-(BlockPos a, BlockPos b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr BlockPos below(BlockPos p) { return p.offset(0, -1, 0); }
constexpr BlockPos above(BlockPos p) { return p.offset(0, 1, 0); }

constexpr Vec3 blockCentre(BlockPos p) { return {p.x + 0.5, p.y + 0.5, p.z + 0.5}; }
constexpr double squaredDistance(Vec3 a, Vec3 b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The unit step of a facing code; codes above 5 (the metadata of a facing
// block may hold 6 and 7) count as 5, x+1.
constexpr BlockPos facingStep(uint8_t facing) {
    const int f = facing > 5 ? 5 : facing;
    return {kFaceDx[f], kFaceDy[f], kFaceDz[f]};
}

struct BlockPosHash {
    size_t operator()(const BlockPos& p) const noexcept {
        uint64_t h = static_cast<uint32_t>(p.x) * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<uint64_t>(static_cast<uint32_t>(p.z)) * 0xC2B2AE3D27D4EB4Full) + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(static_cast<uint32_t>(p.y)) * 0x165667B19E3779F9ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

} // namespace quarrow

template <> struct std::hash<quarrow::BlockPos> : quarrow::BlockPosHash {};
