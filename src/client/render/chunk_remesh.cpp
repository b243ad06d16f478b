// Re-meshing: the dirty set's walk, the column mesher's loop over the
// blocks, the upload of a column's two meshes, and the marks of the render
// hook.
#include <algorithm>

#include "client/app/app_state.h"
#include "client/render/chunk_meshes.h"
#include "client/render/column_mesh_pool.h"
#include "client/render/gl_procs.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/chunk.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr uint64_t kDisplayRateBudgetNs = 8'333'333;                       // half a 60 Hz frame
constexpr uint64_t kFortyRateBudgetNs = 16'666'667 + kDisplayRateBudgetNs; // what a 40 Hz frame leaves

// Blocks that give no quad when all six neighbours are opaque cubes: opaque
// cubes drawn by the cube path whose faces that rule alone decides (the
// double slab always draws its top).
const std::array<bool, 256>& hiddenWhenWalledIn() {
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (int id = 0; id < 256; ++id) {
            const BlockInfo& row = blockInfo(static_cast<uint8_t>(id));
            t[static_cast<size_t>(id)] = row.opaqueCube && row.renderType == RenderType::Cube &&
                                         !isLiquidMaterial(row.material) && id != block::kDoubleSlab;
        }
        return t;
    }();
    return table;
}

// The chunk's own cells directly, the cells across its sides through the cache.
bool walledIn(const ChunkCache& cache, const Chunk& chunk, int x, int y, int z) {
    if (y == 0 || y == kWorldHeight - 1) return false;
    const int index = blockIndex(x, y, z);
    if (!opaqueCube(chunk.blockAt(index - 1)) || !opaqueCube(chunk.blockAt(index + 1))) return false;
    const int32_t wx = chunk.cx * 16 + x, wz = chunk.cz * 16 + z;
    const auto opaque = [&](int dx, int dz) {
        const int nx = x + dx, nz = z + dz;
        if (nx >= 0 && nx < 16 && nz >= 0 && nz < 16) return opaqueCube(chunk.blockAt(blockIndex(nx, y, nz)));
        return opaqueCube(cachedBlockId(cache, {wx + dx, y, wz + dz}));
    };
    return opaque(-1, 0) && opaque(1, 0) && opaque(0, -1) && opaque(0, 1);
}

void deleteEntryMeshes(ChunkMeshEntry& entry) {
    deleteMesh(entry.opaque);
    deleteMesh(entry.translucent);
}

void deleteEntry(ChunkMeshEntry& entry) {
    deleteEntryMeshes(entry);
    if (entry.query != 0) gl().DeleteQueries(1, &entry.query);
    entry.query = 0;
}

} // namespace

MarkedColumns columnsOfChange(BlockPos pos) {
    const int32_t cx = pos.x >> 4, cz = pos.z >> 4;
    const int32_t lx = pos.x & 15, lz = pos.z & 15;
    MarkedColumns marked;
    const auto put = [&](int32_t x, int32_t z) { marked.keys[marked.count++] = chunkKey(x, z); };
    put(cx, cz);
    const int32_t nx = lx == 0 ? cx - 1 : lx == 15 ? cx + 1 : cx;
    const int32_t nz = lz == 0 ? cz - 1 : lz == 15 ? cz + 1 : cz;
    if (nx != cx) put(nx, cz);
    if (nz != cz) put(cx, nz);
    if (nx != cx && nz != cz) put(nx, nz);
    return marked;
}

std::vector<DirtyColumn> dirtyColumnsByDistance(const ChunkRenderState& state, double playerX, double playerZ) {
    std::vector<DirtyColumn> list;
    list.reserve(state.dirtyChunks.size());
    for (ChunkKey key : state.dirtyChunks) {
        const double dx = 16.0 * (chunkKeyX(key) + 0.5) - playerX;
        const double dz = 16.0 * (chunkKeyZ(key) + 0.5) - playerZ;
        list.push_back({dx * dx + dz * dz, key});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const DirtyColumn& a, const DirtyColumn& b) { return a.squaredDistance < b.squaredDistance; });
    return list;
}

std::optional<uint64_t> remeshDeadline(uint8_t fpsLimit, uint64_t frameStartNs) {
    switch (fpsLimit) {
    case 0: return std::nullopt;
    case 1: return frameStartNs + kDisplayRateBudgetNs;
    default: return frameStartNs + kFortyRateBudgetNs;
    }
}

uint32_t rebuildDirtyColumns(ChunkRenderState& state, World& world, double playerX, double playerZ,
                             std::optional<uint64_t> deadlineNs, Clock& clock,
                             const std::function<void(Chunk&)>& rebuild) {
    if (state.dirtyChunks.empty()) return 0;
    const std::vector<DirtyColumn> list = dirtyColumnsByDistance(state, playerX, playerZ);
    uint32_t farRebuilds = 0, rebuilt = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].squaredDistance > kNearColumnSquaredDistance) {
            if (i == kFarRebuildIndexLimit) break;
            if (farRebuilds >= kFarRebuildsWithoutDeadline && (!deadlineNs || clock.nowNs() >= *deadlineNs)) break;
            ++farRebuilds;
        }
        const ChunkKey key = list[i].key;
        state.dirtyChunks.erase(key);
        Chunk* chunk = getChunk(world, chunkKeyX(key), chunkKeyZ(key));
        if (chunk == nullptr) continue; // not loaded: marked again when it loads
        rebuild(*chunk);
        ++rebuilt;
    }
    return rebuilt;
}

void meshChunkColumn(ColumnBuild& out, const ChunkCache& columnCache, const Chunk& chunk, const ColorMaps& maps,
                     const MeshSettings& settings, LightCache* lightCache) {
    out.opaque.clear();
    out.translucent.clear();
    out.opaqueSections.clear();
    out.translucentSections = 0;
    ChunkCache cache = columnCache;
    cache.lightCache = nullptr;
    if (settings.ao && lightCache != nullptr) {
        lightCache->reset();
        cache.lightCache = lightCache;
    }
    const std::array<bool, 256>& hidden = hiddenWhenWalledIn();
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            const auto column = static_cast<size_t>(columnIndex(x, z));
            const double temperature = chunk.temperature[column], humidity = chunk.humidity[column];
            const int32_t wx = chunk.cx * 16 + x, wz = chunk.cz * 16 + z;
            for (int y = 0; y < kWorldHeight; ++y) {
                const int index = blockIndex(x, y, z);
                const uint8_t id = chunk.blockAt(index);
                if (id == 0) continue;
                if (hidden[id] && walledIn(cache, chunk, x, y, z)) continue;
                const bool translucent = blockInfo(id).translucentPass;
                MeshBuilder& builder = translucent ? out.translucent : out.opaque;
                const size_t before = builder.vertices.size();
                meshBlock(builder, cache, id, chunk.metadataAt(index), {wx, y, wz},
                          {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}, maps, temperature,
                          humidity, settings);
                if (!translucent) {
                    out.opaqueSections.resize(out.opaque.vertices.size() / 4, static_cast<uint8_t>(y / kSectionHeight));
                } else if (builder.vertices.size() != before) {
                    out.translucentSections |= static_cast<uint8_t>(1u << (y / kSectionHeight));
                }
            }
        }
    }
}

void layOutColumn(ColumnBuild& build, const Chunk& chunk) {
    layOutQuads(build.opaque, build.opaqueSections, build.layout);
    build.layout.links = sectionLinks(chunk);
}

void uploadColumn(ChunkMeshEntry& entry, const ColumnBuild& build) {
    deleteEntryMeshes(entry);
    entry.layout = build.layout;
    entry.translucentSections = build.translucentSections;
    entry.opaque = uploadMesh(build.opaque);
    entry.translucent = uploadMesh(build.translucent);
}

namespace {

MeshSettings meshSettings(const Options& options) {
    return {.ao = options.ao, .fancyGraphics = options.fancyGraphics, .anaglyph3d = options.anaglyph3d};
}

// How many of the walk's next columns are kept asked of the workers, so
// that they go on meshing through the rest of the frame: two frames' worth
// of the walk with a frame limit.
constexpr size_t kColumnsAsked = 2 * kFarRebuildIndexLimit;
// Chunk copies kept between steps for the jobs to come, about 87 KiB each:
// the chunks around the asked columns and the next ones.
constexpr size_t kCopiesKept = 320;

// The walk's next loaded columns, asked of the pool as they are now, and
// the requests of every other column cancelled.
void askAhead(AppState& app, ColumnMeshPool& pool, const MeshSettings& settings) {
    ChunkRenderState& state = app.chunkRender;
    const Vec3 player = app.player->base.pos;
    const std::vector<DirtyColumn> list = dirtyColumnsByDistance(state, player.x, player.z);
    size_t near = 0;
    while (near < list.size() && list[near].squaredDistance <= kNearColumnSquaredDistance) ++near;
    const size_t ahead = std::min(list.size(), std::max(near + kFarRebuildsWithoutDeadline, kColumnsAsked));
    std::unordered_set<ChunkKey> asked;
    asked.reserve(ahead);
    for (size_t i = 0; i < ahead; ++i) {
        const ChunkKey key = list[i].key;
        const Chunk* chunk = getChunk(app.world, chunkKeyX(key), chunkKeyZ(key));
        if (chunk == nullptr) continue;
        const ChunkCache live = buildChunkCache(app.world, chunk->cx, chunk->cz);
        const ColumnStamp stamp = columnStamp(live, settings);
        asked.insert(key);
        if (pool.askedAs(key, stamp)) continue;
        pool.request(key, stamp, pool.copiedJob(live, app.colorMaps, settings));
    }
    pool.keepOnly(asked);
}

} // namespace

void remeshChunkColumn(AppState& app, const Chunk& chunk) {
    ChunkRenderState& state = app.chunkRender;
    const MeshSettings settings = meshSettings(app.options);
    if (settings.ao && !state.lightCache) state.lightCache = std::make_unique<LightCache>();
    meshChunkColumn(state.build, buildChunkCache(app.world, chunk.cx, chunk.cz), chunk, app.colorMaps, settings,
                    state.lightCache.get());
    layOutColumn(state.build, chunk);
    uploadColumn(state.chunkMeshes[chunkKey(chunk.cx, chunk.cz)], state.build);
}

void remeshDirtyChunks(AppState& app) {
    ChunkRenderState& state = app.chunkRender;
    freeUnloadedChunkMeshes(state, app.world);
    if (state.dirtyChunks.empty()) {
        // Nothing is left to mesh: the pool lets go of what it kept for more.
        if (state.pool) {
            state.pool->keepOnly({});
            state.pool->dropSpares();
        }
        return;
    }
    if (!state.pool) state.pool.reset(new ColumnMeshPool(columnMeshThreads()));
    ColumnMeshPool& pool = *state.pool;
    const MeshSettings settings = meshSettings(app.options);
    askAhead(app, pool, settings);
    const std::optional<uint64_t> deadline = remeshDeadline(app.options.fpsLimit, app.frameStartNs);
    const Vec3 player = app.player->base.pos;
    app.fps.chunkUpdates +=
        rebuildDirtyColumns(state, app.world, player.x, player.z, deadline, *app.clock, [&](Chunk& chunk) {
            const ChunkKey key = chunkKey(chunk.cx, chunk.cz);
            const ColumnStamp now = columnStamp(buildChunkCache(app.world, chunk.cx, chunk.cz), settings);
            if (std::optional<ColumnBuild> made = pool.takeIf(key, now)) {
                uploadColumn(state.chunkMeshes[key], *made);
                pool.giveBack(std::move(*made));
            } else {
                remeshChunkColumn(app, chunk);
            }
        });
    // The workers read only their copies: they go on with the next frame's
    // columns while this one is drawn and the world ticks. Asked after the
    // walk, the copies for them take nothing of its budget.
    askAhead(app, pool, settings);
    pool.dropUnusedCopies(kCopiesKept);
}

void freeUnloadedChunkMeshes(ChunkRenderState& state, const World& world) {
    for (auto it = state.chunkMeshes.begin(); it != state.chunkMeshes.end();) {
        if (world.chunks.contains(it->first)) {
            ++it;
            continue;
        }
        deleteEntry(it->second);
        it = state.chunkMeshes.erase(it);
    }
}

void freeChunkMeshes(ChunkRenderState& state) {
    for (auto& [key, entry] : state.chunkMeshes) deleteEntry(entry);
    state.chunkMeshes = {};
    state.chunkMeshes.max_load_factor(0.8f);
    state.dirtyChunks = {};
    state.build = ColumnBuild();
    state.lightCache.reset();
    state.pool.reset();
}

void markBlockForRemesh(ChunkRenderState& state, const World& world, BlockPos pos) {
    const MarkedColumns marked = columnsOfChange(pos);
    if (!world.chunks.contains(marked.keys[0])) return;
    for (size_t i = 0; i < marked.count; ++i) {
        if (world.chunks.contains(marked.keys[i])) state.dirtyChunks.insert(marked.keys[i]);
    }
}

void markAllChunksForRemesh(ChunkRenderState& state) {
    for (const auto& item : state.chunkMeshes) state.dirtyChunks.insert(item.first);
}

} // namespace quarrow
