// The terrain's GPU meshes, one opaque and one translucent mesh per chunk
// column, and the dirty set through which block changes reach them. Every
// frame the dirty columns are re-meshed nearest first within a budget that
// keeps near changes immediate and spreads distant work over frames; the
// opaque meshes are drawn after frustum culling and, with the advanced
// option, occlusion queries against their boxes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "client/render/block_mesher.h"
#include "client/render/chunk_layout.h"
#include "client/render/matrix.h"
#include "client/render/mesh.h"
#include "core/types.h"

namespace quarrow {

class Clock;
class ColumnMeshPool;
struct AppState;
struct Chunk;
struct ShaderProgram;
struct World;

struct ChunkMeshEntry {
    Mesh opaque; // column-local positions: x and z 0..16, y 0..128
    Mesh translucent;
    uint32_t query = 0; // GL query object, made at the entry's first occlusion query
    bool visible = true;
    bool queryPending = false;
    // Whether a section holding translucent quads was in sight at the last
    // opaque draw: the translucent pass leaves the column out when none was.
    bool translucentInSight = true;
    uint8_t translucentSections = 0; // bit s: section s holds translucent quads
    ChunkMeshLayout layout;          // of the opaque mesh
};

// A column's meshes on their way to the GPU.
struct ColumnBuild {
    MeshBuilder opaque;
    MeshBuilder translucent;
    std::vector<uint8_t> opaqueSections; // the section of each opaque quad's block
    uint8_t translucentSections = 0;     // bit s: a block of section s gave translucent quads
    ChunkMeshLayout layout;              // once laid out
};

struct ColumnMeshPoolDeleter {
    void operator()(ColumnMeshPool* pool) const noexcept;
};

struct ChunkRenderState {
    ChunkRenderState() { chunkMeshes.max_load_factor(0.8f); }

    std::unordered_map<ChunkKey, ChunkMeshEntry> chunkMeshes; // each column meshed at least once
    std::unordered_set<ChunkKey> dirtyChunks;
    // Reused for every column, so their capacity is kept between columns.
    ColumnBuild build;
    std::unique_ptr<LightCache> lightCache;
    // Meshes the columns the re-mesh step comes to next on worker threads,
    // from copies of their chunks, between steps too; made at its first use.
    std::unique_ptr<ColumnMeshPool, ColumnMeshPoolDeleter> pool;
    uint64_t indicesDrawn = 0;            // by the last opaque draw, for the figures
    uint32_t rangesDrawn = 0;             // index ranges of the last opaque draw
    uint64_t translucentIndicesDrawn = 0; // by the last translucent draw
};

// Within 16 blocks of the player, measured to the column's centre, a column
// is always rebuilt in the frame it is dirty.
inline constexpr double kNearColumnSquaredDistance = 256.0;
// Farther columns: at most this many a frame without a frame limit...
inline constexpr uint32_t kFarRebuildsWithoutDeadline = 2;
// ...and none from this list index on, with one.
inline constexpr size_t kFarRebuildIndexLimit = 64;

struct DirtyColumn {
    double squaredDistance = 0; // horizontally, from the player to the column's centre
    ChunkKey key = 0;
};

// The dirty set, nearest first; equal distances keep the set's order.
std::vector<DirtyColumn> dirtyColumnsByDistance(const ChunkRenderState& state, double playerX, double playerZ);

// When far rebuilds stop in a frame that started at frameStartNs: none
// without a frame limit (a count bounds them instead).
std::optional<uint64_t> remeshDeadline(uint8_t fpsLimit, uint64_t frameStartNs);

// One frame's walk over the dirty set: each column it comes to leaves the
// set and, when loaded, is passed to rebuild. Columns it does not come to
// stay dirty. The number rebuilt.
uint32_t rebuildDirtyColumns(ChunkRenderState& state, World& world, double playerX, double playerZ,
                             std::optional<uint64_t> deadlineNs, Clock& clock,
                             const std::function<void(Chunk&)>& rebuild);

// Meshes a loaded column into the two builders, emptied first: every block
// that is not air and not walled in by opaque cubes, the translucent-pass
// blocks into the translucent builder. The cache is the column's
// (buildChunkCache); with smooth lighting the light cache is reset and used.
void meshChunkColumn(ColumnBuild& out, const ChunkCache& cache, const Chunk& chunk, const ColorMaps& maps,
                     const MeshSettings& settings, LightCache* lightCache);
// Orders the opaque quads by section and face group and finds the
// sections' links (on any thread).
void layOutColumn(ColumnBuild& build, const Chunk& chunk);
// Replaces the entry's meshes with the laid-out build's.
void uploadColumn(ChunkMeshEntry& entry, const ColumnBuild& build);

// The re-mesh step of the scene frame: frees the meshes of columns no longer
// loaded, rebuilds dirty columns within the frame's budget and adds their
// number to the frame's chunk updates.
void remeshDirtyChunks(AppState& app);
// Meshes one loaded column and replaces its two GPU meshes.
void remeshChunkColumn(AppState& app, const Chunk& chunk);

// The meshes of columns that are not loaded any more, with their queries.
void freeUnloadedChunkMeshes(ChunkRenderState& state, const World& world);
// Every mesh and query, the map, the set and the builders' memory.
void freeChunkMeshes(ChunkRenderState& state);

// Planes (a, b, c, d) with the inside where a x + b y + c z + d >= 0, in the
// eye-relative frame of the matrix they are taken from.
using FrustumPlanes = std::array<std::array<float, 4>, 6>;
FrustumPlanes extractFrustumPlanes(const Mat4& sceneMatrix);
bool boxInFrustum(const FrustumPlanes& planes, Float3 boxMin, Float3 boxMax);

// Draws the opaque meshes with the world state in place; the number drawn.
// Of each column only the sections a line of sight can reach and the faces
// that can turn toward the eye go to the GPU, and with fogCutoff none of the
// sections wholly past it (where only the clear colour would show). Sets
// each column's translucentInSight by the same rules for the translucent pass.
uint32_t drawOpaqueChunks(AppState& app, const FrustumPlanes& frustum, Vec3 eye,
                          std::optional<float> fogCutoff = std::nullopt);

// A visible column's translucent mesh on its way to the GPU, far to near.
struct TranslucentChunkDraw {
    double squaredDistance = 0; // horizontally, from the camera to the column's centre
    Float3 offset;              // the column's origin less the camera
    Mesh mesh;
};

// The visible columns with translucent faces in sight whose column box lies
// in the frustum, farthest first; equal distances keep the map's order.
std::pmr::vector<TranslucentChunkDraw> translucentDrawList(const ChunkRenderState& state, const FrustumPlanes& frustum,
                                                           Vec3 camera, std::pmr::memory_resource* memory);
// The translucent meshes blended far to near over what is drawn, with depth
// writes on; one draw a column. Leaves face culling off; the number drawn.
uint32_t drawTranslucentChunks(AppState& app, const FrustumPlanes& frustum, Vec3 camera);

// The column of a changed block and those across the edges it lies on (the
// diagonal one at a corner), in the order they are marked.
struct MarkedColumns {
    std::array<ChunkKey, 4> keys{};
    size_t count = 0;
};
MarkedColumns columnsOfChange(BlockPos pos);

// The render hook's two operations: a changed block marks its column, and
// the columns across the edges it lies on, when they are loaded (a change in
// a column not loaded marks nothing: the column is marked when it loads); a change of
// the sky's darkening marks every column meshed so far.
void markBlockForRemesh(ChunkRenderState& state, const World& world, BlockPos pos);
void markAllChunksForRemesh(ChunkRenderState& state);

} // namespace quarrow
