// The block mesher: one block (id, metadata, position) becomes textured,
// lit and tinted quads in a MeshBuilder. Every lookup goes through a
// ChunkCache of the 3 x 3 chunks around the meshed column, so a neighbour
// costs no hash lookup; smooth lighting samples each cell once per column
// through a LightCache. The full-cube path (cubes and partial-height cubes)
// lives here; the other shapes have meshers of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "client/render/color_maps.h"
#include "client/render/mesh.h"
#include "core/types.h"

namespace quarrow {

struct Chunk;
struct World;

// One byte per cell of the meshed column and a ring of one cell around it,
// y from -1 to 128: the light value, plus kOccluder when the block there
// darkens smooth lighting; kUnsampled until first asked.
struct LightCache {
    static constexpr int kSide = 18;
    static constexpr int kHeight = 130;
    static constexpr size_t kBytes = size_t{kSide} * kSide * kHeight; // 42,120
    static constexpr uint8_t kUnsampled = 255;
    static constexpr uint8_t kOccluder = 16;

    std::array<uint8_t, kBytes> bytes;

    void reset() { bytes.fill(kUnsampled); }
};

struct ChunkCache {
    // Asked for chunks outside the nine. The column mesher never reaches
    // past them, so a cache used off the main thread has none.
    World* world = nullptr;
    std::array<const Chunk*, 9> chunks{}; // (baseChunkX + dx, baseChunkZ + dz) at dz * 3 + dx
    LightCache* lightCache = nullptr;     // covers the chunk (baseChunkX + 1, baseChunkZ + 1)
    int32_t baseChunkX = 0;
    int32_t baseChunkZ = 0;
    std::array<float, 16> brightness{};
    uint8_t skyDarkening = 0; // 0..15
};

struct MeshSettings {
    bool ao = false; // smooth lighting
    bool fancyGraphics = false;
    bool anaglyph3d = false;
    uint8_t overrideTile = 0; // every face takes it while overrideTileOn
    bool overrideTileOn = false;
    bool drawAllFaces = false; // no face culling
};

// The six faces: 0 bottom, 1 top, 2 -z, 3 +z, 4 -x, 5 +x.
struct FaceInfo {
    float shade;
    std::array<int32_t, 3> normal;
    std::array<std::array<float, 3>, 4> corners;
    uint8_t slot;  // the face's tile among a block row's six
    uint8_t uAxis; // 0 x, 1 y, 2 z
    uint8_t vAxis;
    bool bottom;
};
extern const std::array<FaceInfo, 6> kFaceTable;

// The nine chunks around (chunkX, chunkZ) through the world's lookup, the
// brightness table and the sky darkening; no light cache.
ChunkCache buildChunkCache(World& world, int32_t chunkX, int32_t chunkZ);

// Appends the block's quads. localPos is the block's origin in the builder's
// frame (inside a chunk column: x, y, z within it); temperature and humidity
// are its column's climate.
void meshBlock(MeshBuilder& builder, const ChunkCache& cache, uint8_t id, uint8_t metadata, BlockPos worldPos,
               Float3 localPos, const ColorMaps& maps, double temperature, double humidity,
               const MeshSettings& settings);

// Lookups: outside y 0..127 and in a chunk not held, air with no light.
uint8_t cachedBlockId(const ChunkCache& cache, BlockPos pos);
uint8_t cachedMetadata(const ChunkCache& cache, BlockPos pos);
// Sky light less the darkening, or block light, the larger; 0 below the
// world, 15 less the darkening above it.
uint8_t rawLightAt(const ChunkCache& cache, BlockPos pos);
// As rawLightAt, but slabs and stairs take the brightest of the cells above
// and beside them, so they are not black inside.
uint8_t renderLightAt(const ChunkCache& cache, BlockPos pos);

struct LightSample {
    uint8_t light = 0;
    bool occluder = false;
};
LightSample lightSample(const ChunkCache& cache, BlockPos pos);

// The four corner brightnesses of the face of the block at pos, each cell
// at least minimumLight.
std::array<float, 4> smoothFaceLight(const ChunkCache& cache, int face, BlockPos pos, uint8_t minimumLight);

bool shouldDrawFace(bool fancyGraphics, bool drawAllFaces, const ChunkCache& cache, uint8_t id, BlockPos neighbourPos,
                    int face);

// The opaque-cube flag of every id, packed: the mesher's loops ask it for
// each neighbour, and the registry's rows are wide.
const std::array<bool, 256>& opaqueCubeFlags();
inline bool opaqueCube(uint8_t id) { return opaqueCubeFlags()[id]; }

// Every terrain tile a cube that hides its neighbours' faces (an opaque
// cube) can be drawn with, sorted, in every metadata and setting.
std::span<const uint8_t> opaqueCubeTiles();

// The colour scaled by the light factor, as a vertex colour word (alpha 255).
uint32_t shadeColor(float factor, Rgb color);

// Red and cyan glasses see every colour through this mix.
Rgb anaglyphMix(Rgb color);

} // namespace quarrow
